#include "capture/frame_trail.h"
#include "support/qt_print.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr QRgb FRAME_RED = 0xffff0000;

TEST(FrameTrail, KeepsWhatMayStillShow)
{
    FrameTrail trail;
    trail.placed(QRect(0, 0, 84, 34), 2, FRAME_RED, 1000);
    trail.placed(QRect(5, 0, 84, 34), 2, FRAME_RED, 1010);
    trail.hidden(1020);
    EXPECT_EQ(trail.recent(1020).size(), 2);
    EXPECT_EQ(trail.recent(1010 + FrameTrail::LINGER_MS).size(), 2);
    // The first frame left at 1010, the second at 1020.
    EXPECT_EQ(trail.recent(1011 + FrameTrail::LINGER_MS).size(), 1);
    EXPECT_EQ(trail.recent(1021 + FrameTrail::LINGER_MS).size(), 0);
    trail.placed(QRect(9, 9, 84, 34), 2, FRAME_RED, 5000);
    ASSERT_EQ(trail.recent(100000).size(), 1); // still standing, however long
    EXPECT_EQ(trail.recent(100000).first().rect, QRect(9, 9, 84, 34));
}

TEST(FrameTrail, FindsAndRepairsOnlyFramePixelsOnARing)
{
    // A crop at (100, 100) that an old frame at (90, 95) crosses with its right edge.
    QImage crop(80, 30, QImage::Format_RGB32);
    crop.fill(qRgb(200, 200, 200));
    const FramePlacement old_frame{QRect(90, 95, 40, 20), 2, FRAME_RED, 0, 10};
    for (int y = 5; y < 15; ++y)
        for (int x = 28; x < 30; ++x)
            crop.setPixel(x, y, FRAME_RED); // the old frame's right edge: screen x 128 and 129
    crop.setPixel(50, 20, FRAME_RED);       // red content, not on any ring
    const QList<FramePlacement> frames = {old_frame};

    QList<QPoint> stale = frame_pixels_in_crop(crop, QPoint(100, 100), frames);
    std::sort(stale.begin(), stale.end(),
              [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
    // Only the red pixels of the ring: its right edge; its bottom edge in the crop is grey.
    QList<QPoint> expected;
    for (int y = 5; y < 15; ++y)
        for (int x = 28; x < 30; ++x)
            expected.append({x, y});
    EXPECT_EQ(stale, expected);

    QImage fresh(80, 30, QImage::Format_RGB32);
    fresh.fill(qRgb(10, 20, 30));
    fresh.setPixel(29, 14, FRAME_RED); // still red when grabbed again: left as it is
    EXPECT_EQ(repair_frame_pixels(crop, fresh, stale, frames), int(stale.size()) - 1);
    EXPECT_EQ(crop.pixel(28, 5), qRgb(10, 20, 30));
    EXPECT_EQ(crop.pixel(29, 14), FRAME_RED);
    EXPECT_EQ(crop.pixel(50, 20), FRAME_RED);
    EXPECT_EQ(crop.pixel(0, 0), qRgb(200, 200, 200));
}

} // namespace
