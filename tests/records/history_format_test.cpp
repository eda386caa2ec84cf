#include "records/history_format.h"
#include "support/listing_order.h"
#include "support/temp_cwd.h"
#include "support/tmpfs_mount.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

Record record(qint64 number, const QString &operation, const QString &caption,
              const QStringList &extra = {})
{
    Record r;
    r.number = number;
    r.operation = operation;
    r.caption = caption;
    r.extra_fields = extra;
    return r;
}

// Every way a line can be read, and that every record line reads back as it was written.
TEST(HistoryFormat, LinesAreReadAndWrittenByOneRule)
{
    const std::optional<Record> none;
    const std::pair<QString, std::optional<Record>> cases[] = {
        {"001\tL-Click\tOK", record(1, "L-Click", "OK")},
        {"005\tR-Click\t", record(5, "R-Click", "")},
        {QStringLiteral("999\t(不明の操作)\t"), record(999, UNKNOWN_OPERATION, "")},
        {"1000\tL-Click\t四桁", record(1000, "L-Click", QStringLiteral("四桁"))},
        {"12345\tR-Click\t a  b", record(12345, "R-Click", " a  b")},
        // Fields after the caption are kept for the reports; missing fields are empty.
        {"004\tL-Click\ta\tb\tc", record(4, "L-Click", "a", {"b", "c"})},
        {"004\tL-Click", record(4, "L-Click", "")},
        {"004\t", record(4, "", "")},
        // Not record lines: no TAB after the digits, fewer than three digits, more leading
        // zeros than the number's own form, blanks or other characters first.
        {"001", none},
        {"001 L-Click\tOK", none},
        {"01\tL-Click\tOK", none},
        {"0001\tL-Click", none},
        {"0010\tL-Click", none},
        {" 001\tL-Click", none},
        {"100a\tL-Click", none},
        {"abc\tL-Click", none},
        {QStringLiteral("００１\tL-Click"), none},
        {"9223372036854775807\tL-Click", none},
        {"99999999999999999999\tL-Click", none},
        {"", none},
    };
    for (const auto &[line, expected] : cases) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(parse_history_line(line), expected);
        EXPECT_EQ(history_line_number(line.toUtf8()),
                  expected ? std::optional<qint64>(expected->number) : std::nullopt);
        if (expected && line.count(u'\t') >= 2) {
            EXPECT_EQ(format_history_line(*expected), line);
        }
    }
    EXPECT_EQ(format_history_line(record(5, "R-Click", "")), "005\tR-Click\t")
        << "a line always has its three fields";
    EXPECT_EQ(history_fields(record(4, "L-Click", "a", {"b"})),
              (QStringList{"004", "L-Click", "a", "b"}));
    // A damaged line still has its number.
    EXPECT_EQ(history_line_number("012\tL-Click\t\xff\xfe"), 12);
}

TEST(HistoryFormat, ImageNamesAreWrittenAndRecognisedByOneRule)
{
    EXPECT_EQ(record_image_name(7, QDateTime(QDate(2025, 3, 14), QTime(9, 30, 5))),
              "007_20250314093005.png");
    EXPECT_EQ(record_image_name(1000, QDateTime(QDate(2025, 12, 1), QTime(23, 0, 0))),
              "1000_20251201230000.png");

    const QDateTime at(QDate(2025, 3, 14), QTime(9, 30, 5));
    struct Case
    {
        QString name;
        std::optional<qint64> number;
        QDateTime time_stamp;
    };
    const Case cases[] = {
        {"007_20250314093005.png", 7, at},
        {"003_1.png", 3, {}},
        {"000_0.png", 0, {}},
        {"1000_20250314093005.png", 1000, at},
        {"008_20240229235959.png", 8, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))},
        {"009_20250229120000.png", 9, {}},
        {"010_20251301120000.png", 10, {}},
        {"011_20250314246000.png", 11, {}},
        {"12345_1.png", 12345, {}},
        {"003_.png", std::nullopt, {}},
        {"3_20250101.png", std::nullopt, {}},
        {"03_20250101.png", std::nullopt, {}},
        {"0010_1.png", std::nullopt, {}},
        {"003_20250101.PNG", std::nullopt, {}},
        {"007_shot.png", std::nullopt, {}},
        {"007_a&b'c.png", std::nullopt, {}},
        {"007_2024a.png", std::nullopt, {}},
        {"x007_1.png", std::nullopt, {}},
        {"007_1.png.bak", std::nullopt, {}},
        {"007_1.png\n", std::nullopt, {}},
        {"007-1.png", std::nullopt, {}},
        {"005.png", std::nullopt, {}},
        {"005_20250101000000.jpg", std::nullopt, {}},
        {QStringLiteral("００７_1.png"), std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const std::optional<RecordImageFile> image = parse_record_image_name("history", c.name);
        ASSERT_EQ(image.has_value(), c.number.has_value());
        if (!image)
            continue;
        EXPECT_EQ(image->number, *c.number);
        EXPECT_EQ(image->time_stamp, c.time_stamp);
        EXPECT_EQ(image->path, "history/" + c.name);
    }
}

// One scan serves every lookup: the folder's record images in the order the directory lists
// them, duplicates of a number included.
TEST(HistoryFormat, TheScanListsRecordImagesInListingOrder)
{
    TempWorkingDirectory cwd;
    EXPECT_TRUE(scan_record_images("history").isEmpty()) << "no folder";
    QDir().mkpath("history/005_20250101000000.png");
    for (const char *name :
         {"012_20250101090000.png", "012_20250102090000.png", "0123_20250101090000.png",
          "013_x.PNG", "014_1.png.bak", "015_1.png", "1000_20250101090000.png", "history.txt"})
        TempWorkingDirectory::write(QStringLiteral("history/") + name, "x");

    QStringList expected;
    for (const QString &name : listing_order("history")) {
        if (parse_record_image_name("history", name))
            expected.append("history/" + name);
    }
    ASSERT_EQ(expected.size(), 5);
    QStringList scanned;
    for (const RecordImageFile &image : scan_record_images("history"))
        scanned.append(image.path);
    EXPECT_EQ(scanned, expected);
}

TEST(HistoryFormat, AnImageIsWrittenWholeOrNotAtAll)
{
    TempWorkingDirectory cwd;
    QString error;
    EXPECT_TRUE(write_record_image(cwd.file("a.png"), "png bytes", &error));
    EXPECT_EQ(TempWorkingDirectory::read(cwd.file("a.png")), "png bytes");
    EXPECT_FALSE(write_record_image(cwd.file("no/such/dir/a.png"), "x", &error));
    EXPECT_FALSE(error.isEmpty());

    // A file of that name is not the program's to overwrite.
    TempWorkingDirectory::write(cwd.file("taken.png"), "someone's file");
    error.clear();
    EXPECT_FALSE(write_record_image(cwd.file("taken.png"), "png bytes", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(TempWorkingDirectory::read(cwd.file("taken.png")), "someone's file");

    // A full disk, for real: nothing is left cut or empty.
    TmpfsMount disk("64k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure().toStdString();
    EXPECT_FALSE(write_record_image(disk.file("big.png"), QByteArray(100 * 1024, 'x'), &error));
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << error.toStdString();
    ASSERT_TRUE(disk.fill("filler"));
    EXPECT_FALSE(write_record_image(disk.file("small.png"), "x", &error));
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), QStringList{"filler"});
}

} // namespace
