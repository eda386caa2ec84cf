#include "capture/frame_beneath.h"
#include "fakes/fake_platform.h"
#include "platform/frame_window.h"
#include "support/qt_print.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

constexpr QRgb RED = 0xffff0000;

// Every pixel different from its neighbours, so that a misplaced pixel shows.
QImage desktop()
{
    QImage image(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 3) % 256));
    return image;
}

void paint_ring(QImage &screen, const QRect &rect, int ring)
{
    for (const QRect &part : frame_ring_rects(rect.size(), ring)) {
        const QRect on_screen = part.translated(rect.topLeft()).intersected(screen.rect());
        for (int y = on_screen.top(); y <= on_screen.bottom(); ++y)
            for (int x = on_screen.left(); x <= on_screen.right(); ++x)
                screen.setPixel(x, y, RED);
    }
}

FramePlacement placement(const QRect &rect, const QList<QImage> &beneath)
{
    return {rect, 2, RED, 0, -1, beneath};
}

// The frame moves by small steps, without the windows beneath repainting what it uncovers: a
// cut of the screen with the old rings and the new one in it comes back as the desktop.
TEST(FrameBeneath, CutOfTheScreenComesBackWithoutAnyRing)
{
    const QImage clean = desktop();
    FakeScreenGrabber grabber;
    grabber.image = clean;
    QList<FramePlacement> trail;
    const QList<QRect> steps = {QRect(100, 100, 84, 34), QRect(103, 101, 84, 34),
                                QRect(101, 104, 84, 34), QRect(-20, 280, 84, 34),
                                // A large frame is taken side by side.
                                QRect(150, 60, 240, 200)};
    for (const QRect &rect : steps) {
        const QList<QImage> beneath = grab_beneath_ring(grabber, rect, 2, trail);
        ASSERT_EQ(beneath.size(), 4);
        // What the ring covers, also where an earlier ring still showed red, is the desktop;
        // off the screen it is black.
        const QList<QRect> parts = frame_ring_rects(rect.size(), 2);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QRect on_screen = parts[i].translated(rect.topLeft());
            QImage expected(on_screen.size(), QImage::Format_RGB32);
            expected.fill(Qt::black);
            for (int y = 0; y < expected.height(); ++y)
                for (int x = 0; x < expected.width(); ++x)
                    if (clean.valid(on_screen.x() + x, on_screen.y() + y))
                        expected.setPixel(x, y, clean.pixel(on_screen.x() + x, on_screen.y() + y));
            EXPECT_EQ(beneath[i], expected) << ::testing::PrintToString(rect) << " part " << i;
        }
        trail.append(placement(rect, beneath));
        paint_ring(grabber.image, rect, 2);
    }

    const QRect strip(80, 95, 120, 40);
    QImage cut = grabber.image.copy(strip);
    cut.setPixel(60, 20, RED); // red of the desktop itself, on no ring
    QImage expected = clean.copy(strip);
    expected.setPixel(60, 20, RED);
    EXPECT_GT(remove_frames(cut, strip.topLeft(), trail), 0);
    EXPECT_EQ(cut, expected);
}

TEST(FrameBeneath, FramesWithoutWhatLayBeneathAreLeftAlone)
{
    QImage screen = desktop();
    const QRect rect(100, 100, 84, 34);
    paint_ring(screen, rect, 2);
    const QRect strip(80, 95, 120, 40);
    QImage cut = screen.copy(strip);
    EXPECT_EQ(remove_frames(cut, strip.topLeft(), {placement(rect, {})}), 0);
    EXPECT_EQ(cut, screen.copy(strip));

    FakeScreenGrabber failing;
    failing.fail = true;
    EXPECT_TRUE(grab_beneath_ring(failing, rect, 2, {}).isEmpty());
}

} // namespace
