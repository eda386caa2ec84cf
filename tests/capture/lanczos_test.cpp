#include "capture/lanczos.h"

#include <QColor>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

QImage filled(int width, int height, QColor color, QImage::Format format)
{
    QImage image(width, height, format);
    image.fill(color);
    return image;
}

TEST(Lanczos, UniformImagesStayUniformAtEverySize)
{
    const QColor colour(37, 180, 250);
    const std::pair<int, int> sizes[] = {{240, 80}, {60, 20}, {300, 100},
                                         {121, 7},  {1, 1},   {500, 3}};
    for (const auto &[w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const QImage out = lanczos_resize(filled(120, 40, colour, QImage::Format_RGB32), w, h);
        ASSERT_EQ(out.size(), QSize(w, h));
        EXPECT_EQ(out.format(), QImage::Format_RGB888);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(out.pixelColor(x, y), colour) << x << "," << y;
    }
}

TEST(Lanczos, SameSizeKeepsEveryPixel)
{
    QImage in(13, 9, QImage::Format_RGB888);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x)
            in.setPixelColor(x, y, QColor((x * 37) % 256, (y * 91) % 256, (x * y * 13) % 256));
    const QImage out = lanczos_resize(in, 13, 9);
    EXPECT_EQ(out, in);
}

// A step from 50 to 200 enlarged: Lanczos rings past both levels, where a linear or cubic
// B-spline filter would stay between them.
TEST(Lanczos, EnlargedEdgeRings)
{
    QImage in(8, 1, QImage::Format_RGB888);
    for (int x = 0; x < 8; ++x)
        in.setPixelColor(x, 0, x < 4 ? QColor(50, 50, 50) : QColor(200, 200, 200));
    const QImage out = lanczos_resize(in, 32, 1);
    int lowest = 255;
    int highest = 0;
    for (int x = 0; x < 32; ++x) {
        lowest = std::min(lowest, out.pixelColor(x, 0).red());
        highest = std::max(highest, out.pixelColor(x, 0).red());
    }
    EXPECT_LT(lowest, 50);
    EXPECT_GT(highest, 200);
    EXPECT_EQ(out.pixelColor(0, 0).red(), 50);
    EXPECT_EQ(out.pixelColor(31, 0).red(), 200);
}

// Every third column white: a kernel that did not widen when shrinking by 3 would sample only
// the black columns.
TEST(Lanczos, ShrinkingAveragesEverySourcePixel)
{
    QImage in(90, 4, QImage::Format_RGB888);
    for (int x = 0; x < 90; ++x)
        for (int y = 0; y < 4; ++y)
            in.setPixelColor(x, y, x % 3 == 0 ? Qt::white : Qt::black);
    const QImage out = lanczos_resize(in, 30, 4);
    for (int x = 3; x < 27; ++x)
        EXPECT_NEAR(out.pixelColor(x, 1).red(), 85, 2) << x;
}

// Transparent red beside opaque blue: resampled premultiplied, no red reaches the blue side.
TEST(Lanczos, TransparentColourDoesNotBleed)
{
    QImage in(8, 8, QImage::Format_RGBA8888);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            in.setPixelColor(x, y, x < 4 ? QColor(255, 0, 0, 0) : QColor(0, 0, 255, 255));
    const QImage out = lanczos_resize(in, 16, 16);
    EXPECT_EQ(out.format(), QImage::Format_RGBA8888);
    for (int x = 0; x < 16; ++x) {
        const QColor c = out.pixelColor(x, 5);
        if (c.alpha() > 0) {
            EXPECT_LE(c.red(), 1) << x << " alpha " << c.alpha();
        }
    }
    EXPECT_EQ(out.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(out.pixelColor(15, 15), QColor(0, 0, 255, 255));
}

TEST(Lanczos, DegenerateInputGivesANullImage)
{
    const QImage some = filled(4, 4, Qt::white, QImage::Format_RGB32);
    EXPECT_TRUE(lanczos_resize(QImage(), 10, 10).isNull());
    EXPECT_TRUE(lanczos_resize(some, 0, 10).isNull());
    EXPECT_TRUE(lanczos_resize(some, 10, -1).isNull());
}

} // namespace
