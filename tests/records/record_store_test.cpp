#include "records/record_store.h"
#include "support/qt_print.h"
#include "support/test_world.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QStringList keys(const RecordStore &store)
{
    QStringList out;
    for (const auto &item : store.thumbnail_refs().items())
        out.append(item.first);
    return out;
}

TEST(RecordStore, NumbersFollowRequestsAndNeverGoBack)
{
    RecordStore store;
    EXPECT_EQ(store.take_next_sequence(), "001");
    EXPECT_EQ(store.take_next_sequence(), "002");
    store.raise_counter_past(1);
    EXPECT_EQ(store.next_number(), 3) << "only raised, never lowered";
    store.raise_counter_past(998);
    EXPECT_EQ(store.take_next_sequence(), "999");
    EXPECT_EQ(store.take_next_sequence(), "1000");
    store.remove({"999", "1000"});
    EXPECT_EQ(store.next_number(), 1001) << "deleting gives no numbers back";
}

TEST(RecordStore, AddReplaceAndRemoveKeepTheTableOrderAndSaySo)
{
    RecordStore store;
    QSignalSpy added(&store, &RecordStore::record_added);
    QSignalSpy changed(&store, &RecordStore::record_changed);
    QSignalSpy removed(&store, &RecordStore::records_removed);

    store.add("001", test_image(41, 31), "001\tL-Click\t");
    store.add("005", test_image(45, 35), "005\tL-Click\tA");
    store.add("002", test_image(42, 32), "002\tL-Click\t");
    store.add("005", test_image(55, 25), "005\tR-Click\tB");
    EXPECT_EQ(keys(store), (QStringList{"001", "005", "002"})) << "a replaced key keeps its place";
    EXPECT_EQ(store.find("005")->line, "005\tR-Click\tB");
    EXPECT_EQ(store.find("005")->image.size(), QSize(55, 25));
    ASSERT_EQ(added.size(), 4);
    EXPECT_EQ(added[3][0].value<StoredRecord>().seq, "005");

    store.replace_line("002", "002\tL-Click\tnew");
    store.replace_image("001", test_image(10, 10));
    store.replace_line("404", "404\tL-Click\tnone"); // not in the table: nothing
    EXPECT_EQ(keys(store), (QStringList{"001", "005", "002"}));
    EXPECT_EQ(store.find("002")->line, "002\tL-Click\tnew");
    EXPECT_EQ(store.find("002")->image.size(), QSize(42, 32));
    EXPECT_EQ(store.find("001")->image.size(), QSize(10, 10));
    EXPECT_EQ(store.find("001")->line, "001\tL-Click\t");
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(store.lines(),
              (QStringList{"001\tL-Click\t", "005\tR-Click\tB", "002\tL-Click\tnew"}));

    store.remove({"005", "404"});
    EXPECT_EQ(keys(store), (QStringList{"001", "002"}));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][0].toStringList(), (QStringList{"005", "404"}));
}

TEST(RecordStore, RestoredRecordsRaiseTheNumberingAndArriveAtOnce)
{
    RecordStore store;
    QSignalSpy restored(&store, &RecordStore::records_restored);
    store.add_restored({{"003", test_image(3, 3), "003\tL-Click\ta"},
                        {"010", test_image(10, 10), "010\tL-Click\tb"},
                        {"010", test_image(11, 11), "010\tL-Click\tc"}});
    EXPECT_EQ(keys(store), (QStringList{"003", "010"}));
    EXPECT_EQ(store.find("010")->line, "010\tL-Click\tc");
    EXPECT_EQ(store.next_number(), 11);
    ASSERT_EQ(restored.size(), 1);
    EXPECT_EQ(restored[0][0].value<QList<StoredRecord>>().size(), 3);
}

TEST(RecordStore, TheHistoryFileLivesInTheStoresFolder)
{
    RecordStore store(QStringLiteral("/tmp/somewhere"));
    EXPECT_EQ(store.folder(), "/tmp/somewhere");
    EXPECT_EQ(store.history_file().path(), "/tmp/somewhere/history.txt");
}

} // namespace
