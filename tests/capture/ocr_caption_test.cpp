#include "capture/capture_geometry.h"
#include "capture/ocr_caption.h"
#include "capture/ocr_engines.h"
#include "capture/ocr_image.h"
#include "support/qt_print.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

OcrWord word(const char *text, int left, int right, int top, int bottom, float confidence = 90,
             int line = 0)
{
    return {QString::fromUtf8(text), QRect(QPoint(left, top), QPoint(right, bottom)), confidence,
            line};
}

// What the engine found in the 240 x 80 strip around a click at its centre, and the caption.
TEST(OcrCaption, TheSureWordsOfTheTextAtTheClick)
{
    const QPoint click(120, 40);
    const struct
    {
        const char *what;
        QList<OcrWord> words;
        QPoint click;
        const char *caption;
    } cases[] = {
        {"nothing found", {}, click, ""},
        {"only noise",
         {word("_", 100, 110, 30, 50), word("||", 115, 125, 30, 50), word("回", 130, 150, 30, 50)},
         click,
         ""},
        {"only words the engine is unsure of", {word("Cancel", 90, 150, 30, 50, 49)}, click, ""},
        {"a border read as a letter beside the text",
         {word("|", 20, 24, 30, 50, 30), word("Network", 80, 160, 30, 50)},
         click,
         "Network"},
        {"a word the engine is just sure enough of",
         {word("Apply", 90, 150, 30, 50, 50)},
         click,
         "Apply"},
        {"the line at the click, not the one above",
         {word("Email", 80, 130, 2, 18, 95, 0), word("Enable", 60, 118, 32, 50, 90, 1),
          word("logging", 126, 190, 32, 50, 90, 1)},
         click,
         "Enable logging"},
        {"the nearer of two lines around the click",
         {word("Pending", 80, 160, 6, 26, 90, 0), word("Total", 90, 150, 56, 76, 90, 1)},
         QPoint(120, 60),
         "Total"},
        {"neighbours on the line parted by wide gaps",
         {word("File", 10, 40, 30, 50), word("Edit", 100, 135, 30, 50),
          word("View", 190, 225, 30, 50)},
         click,
         "Edit"},
        {"a click in the gap goes to the nearer text",
         {word("OK", 20, 50, 30, 50), word("Cancel", 140, 200, 30, 50)},
         QPoint(100, 40),
         "Cancel"},
        {"the words of one text",
         {word("Show", 60, 100, 30, 50), word("hidden", 108, 160, 30, 50),
          word("files", 168, 200, 30, 50)},
         click,
         "Show hidden files"},
        {"CJK words run together, other words keep a blank",
         {word("保存", 60, 110, 28, 52), word("する", 112, 160, 28, 52),
          word("OK", 166, 190, 28, 52)},
         click,
         "保存する OK"},
        {"a Latin word and CJK words of one text: the wider space between them",
         {word("USB", 42, 89, 32, 51), word("デバ", 114, 146, 28, 54),
          word("イス", 153, 196, 30, 51)},
         click,
         "USB デバイス"},
        {"CJK neighbours parted by a gap wider than their characters, one box too tall",
         {word("ドウ", 2, 46, 27, 53), word("ヘル", 80, 131, 29, 50), word("プ", 137, 161, 10, 69)},
         click,
         "ヘルプ"},
        {"the engine's reading order does not matter",
         {word("files", 168, 200, 30, 50), word("Show", 60, 100, 30, 50),
          word("hidden", 108, 160, 30, 50)},
         click,
         "Show hidden files"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(caption_from_words(c.words, c.click), QString::fromUtf8(c.caption)) << c.what;
}

TEST(OcrCaption, ReadableTextHasALetterOrDigitBesidesBoxShapes)
{
    const struct
    {
        const char *text;
        bool readable;
    } cases[] = {
        {"", false},      {" \u3000", false},  {"_", false},  {"||", false}, {"回", false},
        {"口 ロ", false}, {"—-=", false},      {"a", true},   {"7", true},   {"保存", true},
        {"回転", true},   {"|Network|", true}, {"(V)", true}, {"ネ", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(is_readable_text(QString::fromUtf8(c.text)), c.readable) << c.text;
}

TEST(OcrImage, OtsuSplitsTwoLevelsBetweenThem)
{
    std::array<int, 256> histogram{};
    histogram[40] = 300;
    histogram[200] = 100;
    const int threshold = otsu_threshold(histogram);
    EXPECT_GE(threshold, 40);
    EXPECT_LT(threshold, 200);
    EXPECT_EQ(otsu_threshold({}), 0);
}

// Black text on white whatever the screen showed: dark text on a light window, light text on a
// dark button; what the cut went through and long lines are gone.
TEST(OcrImage, TextBecomesBlackOnWhite)
{
    QImage screen(240, 80, QImage::Format_RGB32);
    screen.fill(qRgb(240, 240, 240));
    QPainter painter(&screen);
    painter.fillRect(0, 0, 12, 80, qRgb(20, 20, 20));     // a dark window, cut by the edge
    painter.fillRect(20, 30, 6, 16, qRgb(30, 30, 30));    // dark text on the light window
    painter.fillRect(60, 16, 120, 48, qRgb(60, 60, 60));  // a dark button
    painter.fillRect(80, 30, 6, 16, qRgb(230, 230, 230)); // its light text
    painter.fillRect(100, 30, 6, 16, qRgb(230, 230, 230));
    painter.fillRect(200, 6, 1, 68, qRgb(120, 120, 120)); // a separator line
    painter.end();

    const QImage text = binarised_text_image(screen);
    ASSERT_EQ(text.format(), QImage::Format_Grayscale8);
    QImage expected(240, 80, QImage::Format_Grayscale8);
    expected.fill(255);
    QPainter ink(&expected);
    for (const QRect &r : {QRect(20, 30, 6, 16), QRect(80, 30, 6, 16), QRect(100, 30, 6, 16)})
        ink.fillRect(r, Qt::black);
    ink.end();
    EXPECT_EQ(text, expected);
    EXPECT_TRUE(binarised_text_image(QImage()).isNull());
}

// A highlighted menu item (a plate with light text) and the open menu under it, whose frame
// touches the plate: with the frame, the plate looked hollow and its text went. Frames thinner
// than 2 * PLATE_OPENING + 1 pixels are not plate; one that thick is.
TEST(OcrImage, TextOnAPlateThatAFrameTouches)
{
    const auto ink_in = [](const QImage &text, const QRect &r) {
        int ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ink += text.pixelColor(x, y) == Qt::black;
        return ink;
    };
    const QRect letter(80, 16, 6, 16);
    for (const int frame : {1, 2 * PLATE_OPENING, 2 * PLATE_OPENING + 1}) {
        QImage screen(240, 80, QImage::Format_RGB32);
        screen.fill(qRgb(240, 240, 240));
        QPainter painter(&screen);
        painter.fillRect(60, 6, 60, 36, qRgb(50, 100, 200));
        painter.fillRect(80, 16, 6, 16, qRgb(235, 235, 235));
        painter.fillRect(96, 16, 6, 16, qRgb(235, 235, 235));
        const QColor grey(120, 120, 120);
        painter.fillRect(60, 42, 150, frame, grey);
        painter.fillRect(60, 42, frame, 38, grey);
        painter.fillRect(210 - frame, 42, frame, 38, grey);
        painter.end();

        const bool thin = frame < 2 * PLATE_OPENING + 1;
        EXPECT_EQ(ink_in(binarised_text_image(screen), letter), thin ? 6 * 16 : 0)
            << frame << " px frame";
        EXPECT_EQ(ink_in(binarised_text_image(screen, 0), letter), 0)
            << frame << " px frame: the plate taken whole";
    }
}

TEST(OcrImage, BandIsTheBoxRowsWidenedAroundTheClick)
{
    const QSize screen(1920, 1080);
    const struct
    {
        const char *what;
        QPoint click;
        QRect band;
    } cases[] = {
        {"away from the edges", {500, 400}, {300, 380, 400, 40}},
        {"near the top-left corner", {10, 5}, {0, 0, 210, 25}},
        {"at the bottom-right corner", {1919, 1079}, {1719, 1059, 201, 21}},
        {"outside the screen", {5000, 400}, {}},
    };
    for (const auto &c : cases) {
        const QRect band = ocr_band_around_click(c.click.x(), c.click.y(), screen);
        EXPECT_EQ(band, c.band) << c.what;
        if (!band.isEmpty()) {
            EXPECT_TRUE(band.contains(ocr_box_around_click(c.click.x(), c.click.y(), screen)))
                << c.what;
        }
    }
}

// A band of 400 x 40 with dark letters 8 x 12 at the given columns, 4 apart as in one word.
QImage band_with_letters(const QList<int> &lefts)
{
    QImage band(400, 40, QImage::Format_RGB32);
    band.fill(qRgb(240, 240, 240));
    QPainter painter(&band);
    for (const int left : lefts)
        painter.fillRect(left, 14, 8, 12, qRgb(20, 20, 20));
    return band;
}

QList<int> letters(int first, int last)
{
    QList<int> lefts;
    for (int left = first; left <= last; left += 12)
        lefts.append(left);
    return lefts;
}

// The strip is the band's columns 140 to 259 (the click at 200); what OCR found there is given in
// the strip image's pixels, twice the band's. Letters 4 apart belong to one text (the gap is
// half the letters' height), 32 apart they do not; the widened strip keeps that gap as paper
// beyond the letters.
TEST(OcrImage, StripWidenedToTakeTheWholeRunAtTheClick)
{
    const QRect box(140, 0, 120, 40);
    const QPoint click(200, 20);
    const QRect cut_run(8, 28, 208, 24); // the letters from 144 to 247 of the band
    const struct
    {
        const char *what;
        QList<int> letters;
        QRect run;
        QRect widened; // in the band; empty: not widened
    } cases[] = {
        {"a word cut on both sides", letters(120, 288), cut_run, {114, 0, 188, 40}},
        {"a word cut on the right", letters(144, 288), cut_run, {140, 0, 162, 40}},
        {"a word inside the strip", letters(168, 228), {56, 28, 128, 24}, {}},
        {"a word ending near the edges", letters(144, 240), cut_run, {}},
        {"a letter on the strip's last column", letters(144, 252), cut_run, {140, 0, 126, 40}},
        {"a neighbour beyond a wide gap", letters(144, 240) + QList<int>{280}, cut_run, {}},
        {"a word up to the band's end", letters(144, 396), cut_run, {140, 0, 258, 40}},
        {"nothing read", letters(120, 288), {}, {}},
        {"a text without a place: one word over the strip", letters(120, 288), {0, 0, 240, 80}, {}},
    };
    for (const auto &c : cases) {
        const QImage band = band_with_letters(c.letters);
        const OcrStrip strip = ocr_strip_in_band(band, box, click);
        ASSERT_EQ(strip.image.size(), QSize(240, 80)) << c.what;
        EXPECT_EQ(strip.click, QPoint(120, 40)) << c.what;
        const std::optional<OcrStrip> wide = widened_strip(strip, c.run);
        ASSERT_EQ(wide.has_value(), !c.widened.isEmpty()) << c.what;
        if (!wide)
            continue;
        EXPECT_EQ(wide->box, band.copy(c.widened)) << c.what;
        EXPECT_EQ(wide->box_in_band, c.widened) << c.what;
        EXPECT_EQ(wide->image, strip_text_image(band.copy(c.widened))) << c.what;
        EXPECT_EQ(wide->click, 2 * (click - c.widened.topLeft())) << c.what;
    }
}

// Answers by the width of the image it reads: the strip, or the strip widened; and by its
// careful and Japanese models.
class StripOrWiderEngine : public OcrEngine
{
public:
    QList<OcrWord> strip_words;
    QList<OcrWord> wide_words;
    QList<OcrWord> careful_words;
    QList<OcrWord> japanese_words;
    QList<QSize> sizes;
    QList<QSize> careful_sizes;
    QList<QSize> japanese_sizes;

    QString recognize(const QImage &) override { return {}; }
    QList<OcrWord> recognize_words(const QImage &image) override
    {
        sizes.append(image.size());
        return image.width() == 240 ? strip_words : wide_words;
    }
    QList<OcrWord> recognize_careful_words(const QImage &image) override
    {
        careful_sizes.append(image.size());
        return careful_words;
    }
    QList<OcrWord> recognize_japanese_words(const QImage &image) override
    {
        japanese_sizes.append(image.size());
        return japanese_words;
    }
};

// A text cut by both edges of the strip is read again on the strip widened to take it, and the
// reading the engine is surer of over the whole text is kept: the first saw 120 of its 188
// columns.
TEST(OcrEngines, ATextCutByTheStripIsReadAgainWidened)
{
    // The letters cut by the strip run on to the band's columns 114 to 301 with the paper
    // beyond them, which OCR reads at 376 x 80.
    const QList<int> cut = letters(120, 288);
    const struct
    {
        const char *what;
        QList<int> letters;
        QList<OcrWord> strip_words;
        QList<OcrWord> wide_words;
        const char *caption;
        QList<QSize> sizes;
    } cases[] = {
        {"the whole text surer",
         cut,
         {word("動保存を有効にす", 8, 215, 28, 51, 90)},
         {word("自動保存を有効にする", 12, 363, 28, 51, 80)},
         "自動保存を有効にする",
         {{240, 80}, {376, 80}}},
        {"the cut text surer",
         cut,
         {word("動保存を有効にす", 8, 215, 28, 51, 95)},
         {word("自動保存を有効にする", 12, 363, 28, 51, 55)},
         "動保存を有効にす",
         {{240, 80}, {376, 80}}},
        {"as sure: the first reading",
         cut,
         {word("動保存を有効にす", 8, 215, 28, 51, 94)},
         {word("自動保存を有効にする", 12, 363, 28, 51, 60)},
         "動保存を有効にす",
         {{240, 80}, {376, 80}}},
        {"nothing in the widened strip",
         cut,
         {word("動保存を有効にす", 8, 215, 28, 51, 90)},
         {},
         "動保存を有効にす",
         {{240, 80}, {376, 80}}},
        {"a text inside the strip is read once",
         letters(168, 228),
         {word("保存", 56, 183, 28, 51, 90)},
         {word("never", 12, 363, 28, 51, 99)},
         "保存",
         {{240, 80}}},
    };
    for (const auto &c : cases) {
        const OcrStrip strip = ocr_strip_in_band(band_with_letters(c.letters),
                                                 QRect(140, 0, 120, 40), QPoint(200, 20));
        StripOrWiderEngine engine;
        engine.strip_words = c.strip_words;
        engine.wide_words = c.wide_words;
        EXPECT_EQ(run_tesseract_strip_ocr(strip, engine), QString::fromUtf8(c.caption)) << c.what;
        EXPECT_EQ(engine.sizes, c.sizes) << c.what;
        EXPECT_TRUE(engine.japanese_sizes.isEmpty()) << c.what;
    }
}

// A reading less sure than SURE_READING is read once more by the Japanese model alone, at three
// times the size of the strip it came from, and the surer of the two kept if it is of the same
// text.
TEST(OcrEngines, AnUnsureReadingIsReadAgainByTheJapaneseModel)
{
    const struct
    {
        const char *what;
        QList<int> letters;
        QList<OcrWord> strip_words;
        QList<OcrWord> wide_words;
        QList<OcrWord> japanese_words;
        const char *caption;
        QList<QSize> japanese_sizes;
    } cases[] = {
        {"sure: read once",
         letters(168, 204),
         {word("大阪", 56, 135, 28, 51, 80)},
         {},
         {word("never", 84, 203, 42, 77, 99)},
         "大阪",
         {}},
        {"unsure, the Japanese reading surer",
         letters(168, 204),
         {word("AR", 56, 135, 28, 51, 72)},
         {},
         {word("大阪", 84, 203, 42, 77, 93)},
         "大阪",
         {{360, 120}}},
        {"unsure, the Japanese reading less sure",
         letters(168, 204),
         {word("File", 56, 135, 28, 51, 66)},
         {},
         {word("File_Edit", 84, 203, 42, 77, 63)},
         "File",
         {{360, 120}}},
        {"unsure, the Japanese model reads the neighbour instead",
         letters(168, 204),
         {word("File", 56, 135, 28, 51, 66)},
         {},
         {word("Edit", 260, 330, 42, 77, 95)},
         "File",
         {{360, 120}}},
        {"nothing read, nothing in Japanese either",
         letters(168, 204),
         {},
         {},
         {},
         "",
         {{360, 120}}},
        {"the widened strip unsure, read in Japanese at its size",
         letters(120, 288),
         {word("動保存を有効にす", 8, 215, 28, 51, 50)},
         {word("自動保存を有効にす", 12, 363, 28, 51, 70)},
         {word("自動保存を有効にする", 18, 544, 42, 77, 90)},
         "自動保存を有効にする",
         {{564, 120}}},
    };
    for (const auto &c : cases) {
        const OcrStrip strip = ocr_strip_in_band(band_with_letters(c.letters),
                                                 QRect(140, 0, 120, 40), QPoint(200, 20));
        StripOrWiderEngine engine;
        engine.strip_words = c.strip_words;
        engine.wide_words = c.wide_words;
        engine.japanese_words = c.japanese_words;
        EXPECT_EQ(run_tesseract_strip_ocr(strip, engine), QString::fromUtf8(c.caption)) << c.what;
        EXPECT_EQ(engine.japanese_sizes, c.japanese_sizes) << c.what;
    }
}

// A quick reading less sure than SURE_QUICK_READING (SURE_QUICK_LATIN_READING without CJK
// characters) is read once more by the careful models, on the strip it came from, and the surer of the two kept; the Japanese model comes after both.
TEST(OcrEngines, AnUnsureQuickReadingIsReadAgainByTheCarefulModels)
{
    const struct
    {
        const char *what;
        QList<int> letters;
        QList<OcrWord> strip_words;
        QList<OcrWord> wide_words;
        QList<OcrWord> careful_words;
        QList<OcrWord> japanese_words;
        const char *caption;
        QList<QSize> careful_sizes;
        QList<QSize> japanese_sizes;
    } cases[] = {
        {"sure: read once",
         letters(168, 204),
         {word("Landscape", 56, 135, 28, 51, 90)},
         {},
         {word("never", 56, 135, 28, 51, 99)},
         {},
         "Landscape",
         {},
         {}},
        {"Latin letters as sure as most English labels are read right: read once",
         letters(168, 204),
         {word("Landscape", 56, 135, 28, 51, 88)},
         {},
         {word("never", 56, 135, 28, 51, 99)},
         {},
         "Landscape",
         {},
         {}},
        {"kana or kanji as sure: read again",
         letters(168, 204),
         {word("横向き", 56, 135, 28, 51, 88)},
         {},
         {word("縦向き", 56, 135, 28, 51, 93)},
         {},
         "縦向き",
         {{240, 80}},
         {}},
        {"unsure, the careful reading surer",
         letters(168, 204),
         {word("e", 30, 40, 34, 45, 72), word("Landscape", 56, 135, 28, 51, 94)},
         {},
         {word("Landscape", 56, 135, 28, 51, 96)},
         {},
         "Landscape",
         {{240, 80}},
         {}},
        {"unsure, the careful reading less sure",
         letters(168, 204),
         {word("全般", 56, 135, 28, 51, 77)},
         {},
         {word("詳", 56, 95, 28, 51, 60)},
         {word("詳", 84, 143, 42, 77, 61)},
         "全般",
         {{240, 80}},
         {{360, 120}}},
        {"the widened strip unsure, read carefully at its size",
         letters(120, 288),
         {word("動保存を有効にす", 8, 215, 28, 51, 50)},
         {word("自動保存を有効にす", 12, 363, 28, 51, 70)},
         {word("自動保存を有効にする", 12, 363, 28, 51, 95)},
         {},
         "自動保存を有効にする",
         {{376, 80}},
         {}},
        {"nothing read by either, read by the Japanese model",
         letters(168, 204),
         {},
         {},
         {},
         {word("東京", 84, 203, 42, 77, 96)},
         "東京",
         {{240, 80}},
         {{360, 120}}},
    };
    for (const auto &c : cases) {
        const OcrStrip strip = ocr_strip_in_band(band_with_letters(c.letters),
                                                 QRect(140, 0, 120, 40), QPoint(200, 20));
        StripOrWiderEngine engine;
        engine.strip_words = c.strip_words;
        engine.wide_words = c.wide_words;
        engine.careful_words = c.careful_words;
        engine.japanese_words = c.japanese_words;
        EXPECT_EQ(run_tesseract_strip_ocr(strip, engine), QString::fromUtf8(c.caption)) << c.what;
        EXPECT_EQ(engine.careful_sizes, c.careful_sizes) << c.what;
        EXPECT_EQ(engine.japanese_sizes, c.japanese_sizes) << c.what;
    }
}

TEST(OcrImage, CheckBoxFramesAreFoundAndTheirMarksLeftOut)
{
    // A light window with a check box (a grey frame, white inside, a dark mark), a dark 口 of
    // the same size (text), and a light-grey square that is no frame (filled alike). The strip
    // cuts the check box's frame, not its mark.
    QImage band(200, 40, QImage::Format_RGB32);
    band.fill(qRgb(239, 239, 239));
    QPainter painter(&band);
    painter.fillRect(40, 13, 14, 14, qRgb(188, 188, 188));
    painter.fillRect(41, 14, 12, 12, qRgb(255, 255, 255));
    painter.fillRect(45, 17, 3, 6, qRgb(10, 10, 10));
    painter.fillRect(80, 13, 14, 14, qRgb(20, 20, 20));
    painter.fillRect(82, 15, 10, 10, qRgb(239, 239, 239));
    painter.fillRect(120, 13, 14, 14, qRgb(188, 188, 188));
    painter.end();

    EXPECT_EQ(check_box_frames(band), QList<QRect>{QRect(40, 13, 14, 14)});
    const OcrStrip strip = ocr_strip_in_band(band, QRect(42, 0, 120, 40), QPoint(102, 20));
    EXPECT_TRUE(check_box_frames(strip.box).isEmpty()) << "a frame cut is no square";
    EXPECT_EQ(strip.check_boxes, QList<QRect>{QRect(-2, 13, 14, 14)});
    const auto ink_in = [](const QImage &image, const QRect &r) {
        int ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ink += image.pixelColor(x, y) == Qt::black;
        return ink;
    };
    const QRect mark(0, 26, 24, 28);
    EXPECT_EQ(ink_in(strip.image, mark), 0) << "the mark in the check box";
    EXPECT_GT(ink_in(strip_text_image(strip.box), mark), 0) << "the mark, check boxes unknown";
    EXPECT_GT(ink_in(strip.image, QRect(76, 26, 28, 28)), 0) << "口";
    EXPECT_TRUE(check_box_frames(QImage()).isEmpty());
}

} // namespace
