#include "capture/frame_trail.h"
#include "capture/overlay_window.h"
#include "fakes/fake_platform.h"
#include "platform/facilities.h"
#include "platform/frame_window.h"
#include "settings/configuration.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(OverlayGeometry, FrameAroundTheCaptureBox)
{
    EXPECT_EQ(frame_geometry({500, 400}, 80, 30, 2), QRect(458, 383, 84, 34));
    EXPECT_EQ(frame_geometry({500, 400}, 80, 30, 5), QRect(455, 380, 90, 40));
    EXPECT_EQ(frame_geometry({500, 400}, 81, 31, 1), QRect(459, 384, 83, 33));
    // The inside, line_width in from each edge, is the box a click captures.
    const QRect frame = frame_geometry({500, 400}, 80, 30, 2);
    EXPECT_EQ(frame.adjusted(2, 2, -2, -2), QRect(QPoint(460, 385), QPoint(539, 414)));
}

TEST(OverlayGeometry, RingNeverReachesIntoTheBox)
{
    struct Case
    {
        qint64 line_width;
        int ring;
    };
    const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 3}, {5, 4}, {0, 1}, {-3, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(frame_ring_width(c.line_width), c.ring) << c.line_width;

    const QList<QRect> ring = frame_ring_rects({84, 34}, 2);
    QRegion covered;
    for (const QRect &r : ring)
        covered += r;
    EXPECT_EQ(covered, QRegion(0, 0, 84, 34) - QRegion(2, 2, 80, 30));
}

TEST(OverlayGeometry, Colours)
{
    EXPECT_EQ(frame_colour("blue"), QColor(Qt::blue));
    EXPECT_EQ(frame_colour("black"), QColor(Qt::black));
    EXPECT_EQ(frame_colour("purple"), QColor(Qt::red));
    EXPECT_EQ(frame_colour("Blue"), QColor(Qt::red));
}

struct Overlay
{
    std::atomic<bool> is_running{false};
    Configuration configuration;
    FrameTrail trail;
    Facilities facilities = Facilities::absent();
    std::shared_ptr<FakeCursorPosition> cursor = std::make_shared<FakeCursorPosition>();
    std::unique_ptr<OverlayWindow> window;

    Overlay()
    {
        cursor->position = QPoint(500, 400);
        facilities.cursor_position = cursor;
        window = std::make_unique<OverlayWindow>(is_running, configuration, facilities, trail);
    }
};

TEST(OverlayWindow, ShownOnlyWhileRecordingInRectModeWithTheFrameOn)
{
    Overlay o;
    EXPECT_TRUE(o.window->findChildren<QTimer *>().isEmpty()) << "nothing polls the pointer";
    EXPECT_TRUE(o.window->windowFlags() & Qt::WindowTransparentForInput);
    o.window->update_position();
    EXPECT_FALSE(o.window->isVisible());

    o.is_running = true;
    o.window->update_position();
    EXPECT_TRUE(o.window->isVisible());
    EXPECT_EQ(o.window->placed_rect(), QRect(458, 383, 84, 34));
    EXPECT_EQ(o.window->geometry(), QRect(458, 383, 84, 34));

    o.cursor->position = QPoint(10, 20);
    o.window->update_position();
    EXPECT_EQ(o.window->geometry(), QRect(-32, 3, 84, 34));
    // A motion says where the pointer went; nothing is asked.
    o.window->pointer_moved(QPoint(700, 300));
    EXPECT_EQ(o.window->geometry(), QRect(658, 283, 84, 34));

    const auto hidden_when = [&](auto change) {
        Overlay fresh;
        fresh.is_running = true;
        change(fresh.configuration);
        fresh.window->update_position();
        return !fresh.window->isVisible();
    };
    EXPECT_TRUE(hidden_when([](Configuration &c) { c.show_frame_var = false; }));
    EXPECT_TRUE(
        hidden_when([](Configuration &c) { c.current_config.set("target", QString("window")); }));
    EXPECT_TRUE(
        hidden_when([](Configuration &c) { c.current_config.set("target", QString("desktop")); }));
    EXPECT_TRUE(
        hidden_when([](Configuration &c) { c.current_config.set("target", QString("Rect")); }));
    // Every placement went into the trail.
    EXPECT_EQ(o.trail.recent(frame_clock_ms()).size(), 3);

    o.is_running = false;
    o.window->update_position();
    EXPECT_FALSE(o.window->isVisible());
}

// Where the desktop draws the frame itself (GNOME Shell), it is told once where the frame lies
// around the pointer and follows it alone: this window never shows, and no placement goes into
// the trail, since the desktop keeps its frame out of every grab.
TEST(OverlayWindow, AFrameTheDesktopDrawsIsToldOnceAndFollowsAlone)
{
    Overlay o;
    const auto desktop = std::make_shared<FakeDesktopFrame>();
    o.facilities.frame_window = desktop;
    o.configuration.current_config.set("line_color", QStringLiteral("blue"));
    o.is_running = true;
    o.window->update_position();
    ASSERT_TRUE(desktop->shown);
    EXPECT_EQ(*desktop->shown,
              (FakeDesktopFrame::Shown{QRect(-42, -17, 84, 34), 2, QColor(Qt::blue)}));
    EXPECT_FALSE(o.window->isVisible());
    EXPECT_TRUE(o.trail.recent(frame_clock_ms()).isEmpty());

    o.is_running = false;
    o.window->update_position();
    EXPECT_FALSE(desktop->shown);
    EXPECT_EQ(desktop->shows, 1);
    EXPECT_EQ(desktop->places, 0);
}

} // namespace
