#include "records/thumbnail_widget.h"
#include "support/qt_print.h"
#include "support/test_world.h"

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

} // namespace
