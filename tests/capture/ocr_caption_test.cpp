#include "capture/ocr_caption.h"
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

} // namespace
