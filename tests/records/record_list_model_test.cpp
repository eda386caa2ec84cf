#include "records/record_list_model.h"
#include "support/qt_print.h"
#include "support/test_world.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QList<qint64> numbers(const RecordListModel &model)
{
    QList<qint64> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.index(row).data(RecordListModel::NumberRole).toLongLong());
    return out;
}

Record record(qint64 number, const QString &caption, const QString &operation = LEFT_CLICK)
{
    Record r;
    r.number = number;
    r.operation = operation;
    r.caption = caption;
    return r;
}

// The rows are the store's records, highest number first, whatever order they arrive in; each
// row says its text, number and picture, and follows every change the store announces.
TEST(RecordListModel, RowsFollowTheStoreByNumber)
{
    TempWorkingDirectory cwd;
    QDir().mkpath("history");
    RecordStore store;
    RecordListModel model(store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    for (const qint64 number : {32, 18, 22, 1000, 5, 31})
        store.add(record(number, QStringLiteral("c%1").arg(number)), test_image(20, 10));
    EXPECT_EQ(numbers(model), (QList<qint64>{1000, 32, 31, 22, 18, 5}));
    ASSERT_EQ(inserted.size(), 6);
    EXPECT_EQ(inserted[3][1].toInt(), 0) << "1000 went in at the top";
    EXPECT_EQ(inserted[5][1].toInt(), 2) << "31 went in below 1000 and 32";

    const QModelIndex row = model.index(2);
    EXPECT_EQ(row.data().toString(), "031   L-Click   c31");
    EXPECT_EQ(row.data(RecordListModel::NumberRole).toLongLong(), 31);
    EXPECT_EQ(row.data(RecordListModel::ThumbnailRole).value<RecordImage>(), store.picture(31));
    EXPECT_EQ(model.row_of(31), 2);
    EXPECT_EQ(model.row_of(404), -1);
    store.add(record(7, "", RIGHT_CLICK), test_image(20, 10));
    EXPECT_EQ(model.index(model.row_of(7)).data().toString(), "007   R-Click   ")
        << "an empty caption leaves the three blanks";

    // Changes of a record are changes of its row.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    Record edited = *store.find(22);
    edited.caption = "edited";
    ASSERT_FALSE(store.edit_captions({edited}, {}));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), model.row_of(22));
    EXPECT_EQ(model.index(model.row_of(22)).data().toString(), "022   L-Click   edited");
    store.retouch(18, test_image(9, 9), QString());
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[1][2].value<QList<int>>(), QList<int>{RecordListModel::ThumbnailRole});
    EXPECT_EQ(model.index(model.row_of(18))
                  .data(RecordListModel::ThumbnailRole)
                  .value<RecordImage>()
                  .size(),
              QSize(9, 9));

    // Deleted records leave their rows, and only theirs.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    ASSERT_FALSE(store.delete_records({32, 5, 404}));
    EXPECT_EQ(numbers(model), (QList<qint64>{1000, 31, 22, 18, 7}));
    EXPECT_EQ(removed.size(), 2);
}

TEST(RecordListModel, ARestoreReplacesEveryRow)
{
    TempWorkingDirectory cwd;
    QDir().mkpath("history");
    TempWorkingDirectory::write("history/history.txt", "003\tL-Click\tthree\n");
    for (const char *name : {"001_20240101090000.png", "003_20240101090000.png"})
        ASSERT_TRUE(test_image(20, 10).save(QStringLiteral("history/") + name, "PNG"));
    RecordStore store;
    store.add(record(9, "before"), test_image(20, 10));
    RecordListModel model(store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(numbers(model), QList<qint64>{9});
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    EXPECT_EQ(store.restore(true), std::nullopt);
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(numbers(model), (QList<qint64>{3, 1}));
    EXPECT_EQ(model.index(0).data().toString(), "003   L-Click   three");
    EXPECT_EQ(model.index(1).data().toString(), QStringLiteral("001   (不明の操作)   "));
}

} // namespace
