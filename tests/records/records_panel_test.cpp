#include "records/record_format.h"
#include "records/thumbnail_widget.h"
#include "support/qt_print.h"
#include "support/test_world.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordsPanel, FollowsChangedAndRemovedRecords)
{
    TestWorld r;
    r.window();
    r.store().add("001", test_image(41, 31), "001\tL-Click\tone");
    r.store().add("002", test_image(42, 32), "002\tL-Click\ttwo");
    r.store().add("003", test_image(43, 33), "003\tL-Click\tthree");
    r.list().addItem("002   L-Click   a leftover entry of the same number");

    r.store().replace_line("002", "002\tL-Click\tedited");
    EXPECT_EQ(r.strip_pane().thumbnail("002")->history_line, "002\tL-Click\tedited");
    r.store().replace_image("001", test_image(9, 9));
    EXPECT_EQ(r.strip_pane().thumbnail("001")->image.size(), QSize(9, 9));

    r.store().remove({"002", "404"});
    EXPECT_EQ(r.strip_seqs(), (QStringList{"003", "001"}));
    EXPECT_EQ(r.list_texts(), (QStringList{"003   L-Click   three", "001   L-Click   one",
                                           "002   L-Click   a leftover entry of the same number"}))
        << "one list entry per number, the first from the top";
}

// Workers of a burst finish in any order; the list and the strip read highest number first all
// the same, as they do after a restart.
TEST(RecordsPanel, RecordsFinishingOutOfOrderTakeTheirPlaceByNumber)
{
    TestWorld r;
    r.window();
    r.store().add_restored({{"005", test_image(15, 10), "005\tL-Click\tfive"},
                            {"017", test_image(17, 10), "017\tL-Click\tseventeen"}});
    for (const char *seq : {"032", "018", "022", "1000", "019", "031"})
        r.store().add(seq, test_image(20, 10), QStringLiteral("%1\tL-Click\t").arg(seq));

    const QStringList by_number{"1000", "032", "031", "022", "019", "018", "017", "005"};
    // The strip makes restored thumbnails a few milliseconds' worth per turn of the event loop.
    EXPECT_TRUE(process_events_until([&] { return r.strip().size() >= by_number.size(); }));
    EXPECT_EQ(r.strip_seqs(), by_number);
    QStringList listed;
    for (const QString &text : r.list_texts())
        listed.append(parse_list_item_text(text).seq.value_or("?"));
    EXPECT_EQ(listed, by_number);
    // The record that finished last is the one shown, wherever it stands.
    EXPECT_EQ(r.selected_seq(), "031");
}

} // namespace
