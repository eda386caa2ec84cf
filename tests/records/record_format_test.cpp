#include "records/record_format.h"
#include "records/record_geometry.h"
#include "support/listing_order.h"
#include "support/temp_cwd.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(RecordFormat, SequenceStringsRecordLinesAndImageNames)
{
    const std::pair<int, const char *> sequences[] = {
        {1, "001"}, {7, "007"}, {42, "042"}, {999, "999"}, {1000, "1000"}, {12345, "12345"}};
    for (const auto &[number, text] : sequences)
        EXPECT_EQ(sequence_string(number), text) << number;

    EXPECT_EQ(make_record_line("005", "R-Click", ""), "005\tR-Click\t");
    EXPECT_EQ(make_image_name("007", QDateTime(QDate(2025, 3, 14), QTime(9, 30, 5))),
              "007_20250314093005.png");
    EXPECT_EQ(make_image_name("1000", QDateTime(QDate(2025, 12, 1), QTime(23, 0, 0))),
              "1000_20251201230000.png");
}

TEST(RecordFormat, SplitRecordLineFillsMissingFields)
{
    struct Case
    {
        QString line;
        QString seq, action, caption;
    };
    const Case cases[] = {
        {"003\tL-Click\tOK", "003", "L-Click", "OK"},
        {"003\tL-Click\t", "003", "L-Click", ""},
        {"004\tL-Click", "004", "L-Click", ""},
        {"005", "005", "", ""},
        {"006\tR-Click\ta b\textra", "006", "R-Click", "a b"},
    };
    for (const Case &c : cases) {
        const RecordFields f = split_record_line(c.line);
        EXPECT_EQ(f.seq, c.seq) << c.line.toStdString();
        EXPECT_EQ(f.action, c.action) << c.line.toStdString();
        EXPECT_EQ(f.caption, c.caption) << c.line.toStdString();
    }
}

TEST(ListItemText, FormatsWithThreeBlanks)
{
    EXPECT_EQ(format_list_item_text("005", "R-Click", ""), "005   R-Click   ");
    EXPECT_EQ(format_list_item_text("012", "L-Click", "ファイル (F)"),
              QStringLiteral("012   L-Click   ファイル (F)"));
}

TEST(ListItemText, ParsesByCuttingAtThreeBlanks)
{
    struct Case
    {
        QString text;
        std::optional<QString> seq, action;
        QString caption;
    };
    const std::optional<QString> none;
    const Case cases[] = {
        {"005   R-Click   ", "005", "R-Click", ""},
        {"001   L-Click   OK", "001", "L-Click", "OK"},
        {"001   L-Click   a   b   c", "001", "L-Click", "a b c"},
        // Four blanks leave one at the start of the next piece, which trimming removes.
        {"001   L-Click   a    b", "001", "L-Click", "a b"},
        {"001    L-Click   x", "001", "L-Click", "x"},
        // Six blanks leave an empty piece, which is dropped.
        {"001      L-Click", "001", "L-Click", ""},
        {"001   L-Click   a      b", "001", "L-Click", "a b"},
        {QStringLiteral("003   (不明の操作)   "), "003", QStringLiteral("(不明の操作)"), ""},
        {"  001   L-Click  ", "001", "L-Click", ""},
        {"001 L-Click x", none, none, ""},
        {"001   ", none, none, ""},
        {"", none, none, ""},
    };
    for (const Case &c : cases) {
        const ListItemParts parts = parse_list_item_text(c.text);
        EXPECT_EQ(parts.seq, c.seq) << '"' << c.text.toStdString() << '"';
        EXPECT_EQ(parts.action, c.action) << '"' << c.text.toStdString() << '"';
        EXPECT_EQ(parts.caption, c.caption) << '"' << c.text.toStdString() << '"';
    }
}

TEST(Recognisers, RecordImageNames)
{
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"007_20250314093005.png", "007"},
        {"003_1.png", "003"},
        {"000_0.png", "000"},
        {"003_.png", std::nullopt},
        {"3_20250101.png", std::nullopt},
        {"03_20250101.png", std::nullopt},
        {"003_20250101.PNG", std::nullopt},
        {"1000_20240101090000.png", "1000"},
        {"12345_1.png", "12345"},
        {"0010_1.png", "0010"},
        {"007_shot.png", std::nullopt},
        {"007_2024a.png", std::nullopt},
        {"x007_1.png", std::nullopt},
        {"007_1.png.bak", std::nullopt},
        {"007_1.png\n", std::nullopt},
        {"007-1.png", std::nullopt},
        {QStringLiteral("００７_1.png"), std::nullopt},
    };
    for (const auto &[name, seq] : cases)
        EXPECT_EQ(match_record_image_name(name), seq) << name.toStdString();
}

TEST(Recognisers, RecordNumbers)
{
    const std::pair<QString, std::optional<qint64>> cases[] = {
        {"001", 1},
        {"1000", 1000},
        {"0010", 10},
        {"9223372036854775806", 9223372036854775806},
        // No number would follow it.
        {"9223372036854775807", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"01", std::nullopt},
        {"12a", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[seq, number] : cases)
        EXPECT_EQ(record_number(seq), number) << seq.toStdString();
}

TEST(Recognisers, RecordLines)
{
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"001\tL-Click\tOK", "001"},
        {"001\tR-Click\t", "001"},
        {QStringLiteral("999\t(不明の操作)"), "999"},
        {"1000\tL-Click\tOK", "1000"},
        {"12345\tR-Click\t", "12345"},
        {"0001\tL-Click", "0001"},
        {"1000 L-Click\tOK", std::nullopt},
        {"100a\tL-Click", std::nullopt},
        {"01\tL-Click\tOK", std::nullopt},
        {"001 L-Click", std::nullopt},
        {" 001\tL-Click", std::nullopt},
        {"001", std::nullopt},
        {"abc\tL-Click", std::nullopt},
    };
    for (const auto &[line, seq] : cases)
        EXPECT_EQ(match_record_line(line), seq) << line.toStdString();
}

TEST(ImageLookup, FindsTheFirstListedNameOfTheNumber)
{
    TempWorkingDirectory cwd;
    EXPECT_EQ(get_image_path_by_seq("001"), std::nullopt) << "no history folder";

    QDir().mkpath("history");
    for (const char *name :
         {"012_20250101090000.png", "012_20250102090000.png", "0123_20250101090000.png",
          "013_x.PNG", "014_1.png.bak", "015_1.png", "1000_20250101090000.png"})
        TempWorkingDirectory::write(QStringLiteral("history/") + name, "x");

    QString first_012;
    for (const QString &name : listing_order("history")) {
        if (name.startsWith("012_")) {
            first_012 = name;
            break;
        }
    }
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"012", "history/" + first_012},
        {"0123", "history/0123_20250101090000.png"},
        {"013", std::nullopt},
        {"014", std::nullopt},
        {"015", "history/015_1.png"},
        {"01", std::nullopt},
        {"1000", "history/1000_20250101090000.png"},
        {"016", std::nullopt},
    };
    for (const auto &[seq, path] : cases)
        EXPECT_EQ(get_image_path_by_seq(seq), path) << seq.toStdString();
}

TEST(RecordFormat, RemovesOnlyTheBlanksBesideJapaneseCharacters)
{
    const std::pair<QString, QString> cases[] = {
        // Every kind of white space counts, and a run between Latin words becomes one space.
        {QStringLiteral(" a b\u3000c\td\u00a0e\u2003f "), QStringLiteral("a b c d e f")},
        {QStringLiteral("ファイル(F)"), QStringLiteral("ファイル(F)")},
        {QStringLiteral("Page 2"), QStringLiteral("Page 2")},
        {QStringLiteral("Save  As"), QStringLiteral("Save As")},
        {QStringLiteral("Find and Replace"), QStringLiteral("Find and Replace")},
        // OCR's blanks between Japanese characters, and beside them on one side only.
        {QStringLiteral("保 存 す る"), QStringLiteral("保存する")},
        {QStringLiteral("名前 を 付けて 保存 (A)"), QStringLiteral("名前を付けて保存(A)")},
        {QStringLiteral("ファイル\u3000 Edit"), QStringLiteral("ファイルEdit")},
        {QStringLiteral("OK 、 Cancel"), QStringLiteral("OK、Cancel")},
        // Full-width forms, half-width katakana and a kanji beyond the first plane.
        {QStringLiteral("ＡＢ Ｃ"), QStringLiteral("ＡＢＣ")},
        {QStringLiteral("ｶﾀ ｶﾅ"), QStringLiteral("ｶﾀｶﾅ")},
        {QStringLiteral("\U00020B9F 田"), QStringLiteral("\U00020B9F田")},
        // Hangul and accented Latin are not among them.
        {QStringLiteral("한 글"), QStringLiteral("한 글")},
        {QStringLiteral("café  au lait"), QStringLiteral("café au lait")},
        {QStringLiteral(" \u3000 "), QString()},
        {QString(), QString()},
    };
    for (const auto &[text, cleaned] : cases)
        EXPECT_EQ(remove_unneeded_spaces(text), cleaned) << text.toStdString();
}

TEST(RecordGeometry, ZoomTruncatesTowardZero)
{
    const std::tuple<QSize, int, QSize> cases[] = {
        {{301, 101}, 50, {150, 50}},   {{301, 101}, 400, {1204, 404}},
        {{301, 101}, 100, {301, 101}}, {{301, 101}, 150, {451, 151}},
        {{1, 1}, 50, {0, 0}},          {{1920, 1080}, 70, {1344, 756}},
    };
    for (const auto &[size, slider, expected] : cases)
        EXPECT_EQ(zoomed_size(size, slider / 100.0), expected) << slider;
}

TEST(RecordGeometry, ThumbnailSizesFollowTheViewport)
{
    // The whole thumbnail (its height plus 26) and the row's margins (10) fit the viewport.
    const std::pair<int, int> viewports[] = {{100, 64},  {66, 30},   {50, 30},   {67, 31},
                                             {235, 199}, {236, 200}, {400, 200}, {0, 30}};
    for (const auto &[viewport, height] : viewports)
        EXPECT_EQ(thumbnail_height_for_viewport(viewport), height) << viewport;

    const std::pair<int, QSize> widgets[] = {
        {60, {88, 86}}, {30, {49, 56}}, {200, {270, 226}}, {35, {55, 61}}, {120, {166, 146}}};
    for (const auto &[hint, size] : widgets) {
        EXPECT_EQ(thumbnail_widget_size(hint), size) << hint;
        EXPECT_EQ(thumbnail_image_box(hint), size - QSize(10, 26)) << hint;
    }
}

} // namespace
