#include "capture/cursor_compositor.h"
#include "core/diagnostics.h"
#include "fakes/fake_cursor_source.h"
#include "platform/xcursor/xcursor_source.h"
#include "support/qt_print.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

constexpr int W = 40;
constexpr int H = 30;

QImage screen_region()
{
    QImage image(W, H, QImage::Format_RGB888);
    image.fill(QColor(100, 110, 120));
    return image;
}

// A 4x3 cursor with a different colour in every pixel, all opaque.
QImage marked_cursor()
{
    QImage cursor(4, 3, QImage::Format_RGBA8888);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            cursor.setPixelColor(x, y, QColor(20 + x * 50, 30 + y * 60, 200, 255));
    return cursor;
}

FakeCursorSource source_with(QImage arrow)
{
    FakeCursorSource source;
    source.arrow = std::move(arrow);
    return source;
}

// The region's pixels that differ from the untouched region.
QSet<std::pair<int, int>> changed_pixels(const QImage &result)
{
    QSet<std::pair<int, int>> changed;
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x)
            if (result.pixelColor(x, y) != QColor(100, 110, 120))
                changed.insert({x, y});
    return changed;
}

TEST(CursorCompositor, NoArrowGivesTheInputUnchangedAndSilent)
{
    FakeCursorSource source;
    const QImage region = screen_region();
    ScopedDiagnosticCapture capture;
    const QImage result = draw_cursor_on_image(region, 5, 5, 0, 0, source);
    EXPECT_EQ(result.format(), QImage::Format_RGB888);
    EXPECT_EQ(result.cacheKey(), region.cacheKey());
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST(CursorCompositor, UnreadableArrowPrintsAndGivesTheInput)
{
    FakeCursorSource source;
    source.fails = true;
    const QImage region = screen_region();
    ScopedDiagnosticCapture capture;
    const QImage result = draw_cursor_on_image(region, 5, 5, 0, 0, source);
    EXPECT_EQ(result.cacheKey(), region.cacheKey());
    EXPECT_EQ(capture.lines(), QStringList{"マウスカーソル合成エラー: cursor unreadable"});
}

// Local position = click - start; the strict bounds decide whether anything is drawn.
TEST(CursorCompositor, PlacementAndVisibilityBounds)
{
    struct Case
    {
        int local_x;
        int local_y;
        int drawn_columns; // 0: the input comes back unchanged
        int drawn_rows;
    };
    const Case cases[] = {
        {0, 0, 4, 3},     {-4, 0, 0, 0},  {-3, 0, 1, 3},        {W, 0, 0, 0},
        {W - 1, 0, 1, 3}, {0, -3, 0, 0},  {0, -2, 4, 1},        {0, H, 0, 0},
        {0, H - 1, 4, 1}, {-3, -2, 1, 1}, {W - 1, H - 1, 1, 1}, {17, 11, 4, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.local_x) + "," + std::to_string(c.local_y));
        FakeCursorSource source = source_with(marked_cursor());
        const QImage region = screen_region();
        // Screen coordinates: the region starts at (500, 300).
        const QImage result =
            draw_cursor_on_image(region, 500 + c.local_x, 300 + c.local_y, 500, 300, source, 1.0);
        if (c.drawn_columns == 0) {
            EXPECT_EQ(result.cacheKey(), region.cacheKey());
            continue;
        }
        ASSERT_EQ(result.format(), QImage::Format_RGBA8888);
        EXPECT_EQ(changed_pixels(result).size(), c.drawn_columns * c.drawn_rows);
        const QImage cursor = marked_cursor();
        for (int y = std::max(0, c.local_y); y < std::min(H, c.local_y + 3); ++y)
            for (int x = std::max(0, c.local_x); x < std::min(W, c.local_x + 4); ++x)
                EXPECT_EQ(result.pixelColor(x, y), cursor.pixelColor(x - c.local_x, y - c.local_y));
        EXPECT_EQ(region.format(), QImage::Format_RGB888);
        EXPECT_TRUE(changed_pixels(region).isEmpty());
    }
}

TEST(CursorCompositor, ResultIsRgbaEverywhere)
{
    FakeCursorSource source = source_with(marked_cursor());
    const QImage result = draw_cursor_on_image(screen_region(), 2, 2, 0, 0, source, 1.0);
    ASSERT_EQ(result.format(), QImage::Format_RGBA8888);
    EXPECT_EQ(result.pixelColor(W - 1, H - 1), QColor(100, 110, 120, 255));
}

TEST(CursorCompositor, KeyOutAndAlphaMix)
{
    QImage cursor(5, 1, QImage::Format_RGBA8888);
    cursor.setPixelColor(0, 0, QColor(0, 0, 0, 255));  // keyed out
    cursor.setPixelColor(1, 0, QColor(10, 0, 0, 255)); // red reaches 10: painted
    cursor.setPixelColor(2, 0, QColor(9, 9, 9, 200));  // not opaque enough: mixed
    cursor.setPixelColor(3, 0, QColor(101, 111, 121, 128));
    cursor.setPixelColor(4, 0, QColor(255, 255, 255, 0));
    FakeCursorSource source = source_with(cursor);
    const QImage result = draw_cursor_on_image(screen_region(), 0, 0, 0, 0, source, 1.0);
    EXPECT_EQ(result.pixelColor(0, 0), QColor(100, 110, 120, 255));
    EXPECT_EQ(result.pixelColor(1, 0), QColor(10, 0, 0, 255));
    // (image * (255 - m) + cursor * m) / 255, to the nearest integer, for the colours; the
    // picture stays opaque.
    const auto mix = [](int image, int cursor, int m) {
        return int(std::lround((image * (255.0 - m) + cursor * double(m)) / 255.0));
    };
    EXPECT_EQ(result.pixelColor(2, 0),
              QColor(mix(100, 9, 200), mix(110, 9, 200), mix(120, 9, 200), 255));
    // 100.50, 110.50, 120.50: rounding, not truncation.
    EXPECT_EQ(result.pixelColor(3, 0), QColor(101, 111, 121, 255));
    EXPECT_EQ(result.pixelColor(4, 0), QColor(100, 110, 120, 255));
    for (int x = 0; x < result.width(); ++x)
        EXPECT_EQ(result.pixelColor(x, 0).alpha(), 255) << x;
}

TEST(CursorCompositor, ScaledSizes)
{
    const std::pair<int, int> cases[] = {{10, 8}, {22, 8}, {24, 9}, {32, 12}, {48, 19}, {64, 25}};
    for (const auto &[side, scaled] : cases) {
        SCOPED_TRACE(side);
        QImage cursor(side, side, QImage::Format_RGBA8888);
        cursor.fill(QColor(255, 255, 255, 255));
        FakeCursorSource source = source_with(cursor);
        const QImage result =
            draw_cursor_on_image(screen_region().scaled(80, 80), 0, 0, 0, 0, source);
        EXPECT_EQ(changed_pixels(result).size(), scaled * scaled);
        EXPECT_EQ(result.pixelColor(scaled - 1, scaled - 1), QColor(Qt::white));
        EXPECT_EQ(result.pixelColor(scaled, 0), QColor(100, 110, 120));
    }
}

TEST(CursorCompositor, UnitScaleDoesNotResample)
{
    QImage cursor(3, 1, QImage::Format_RGBA8888);
    cursor.setPixelColor(0, 0, QColor(255, 255, 255, 255));
    cursor.setPixelColor(1, 0, QColor(200, 20, 20, 255));
    cursor.setPixelColor(2, 0, QColor(255, 255, 255, 255));
    FakeCursorSource source = source_with(cursor);
    const QImage result = draw_cursor_on_image(screen_region(), 0, 0, 0, 0, source, 1.0);
    EXPECT_EQ(result.pixelColor(1, 0), QColor(200, 20, 20));
    EXPECT_EQ(changed_pixels(result).size(), 3);
}

// The installed theme's arrow, as the program draws it by default.
TEST(CursorCompositor, ThemeArrow)
{
    XcursorSource theme(QByteArray(), 24);
    const std::optional<QImage> arrow = theme.load_arrow();
    ASSERT_TRUE(arrow.has_value()) << "no left_ptr in the default cursor theme";
    EXPECT_EQ(arrow->format(), QImage::Format_RGBA8888);
    EXPECT_EQ(arrow->size(), QSize(24, 24));

    QImage region(60, 60, QImage::Format_RGB888);
    region.fill(QColor(100, 110, 120));
    ScopedDiagnosticCapture capture;
    const QImage result = draw_cursor_on_image(region, 1010, 520, 1000, 500, theme);
    ASSERT_EQ(result.format(), QImage::Format_RGBA8888);
    const QSet<std::pair<int, int>> changed = changed_pixels(result);
    EXPECT_FALSE(changed.isEmpty());
    for (const auto &[x, y] : changed) {
        EXPECT_GE(x, 10);
        EXPECT_LT(x, 10 + 9);
        EXPECT_GE(y, 20);
        EXPECT_LT(y, 20 + 9);
        // The arrow's soft edge leaves no see-through pixel in the capture.
        EXPECT_EQ(result.pixelColor(x, y).alpha(), 255);
    }
    EXPECT_TRUE(capture.lines().isEmpty());
    EXPECT_TRUE(XcursorSource(QByteArrayLiteral("no-such-theme-here"), 24).load_arrow())
        << "an unknown theme falls back to the default one";
}

} // namespace
