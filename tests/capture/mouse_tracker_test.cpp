#include "capture/mouse_tracker.h"
#include "core/diagnostics.h"
#include "fakes/fake_platform.h"
#include "platform/facilities.h"
#include "settings/config_store.h"

#include <QCoreApplication>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

struct Capture
{
    QImage image;
    CaptureRect rect;
    QPoint click;
    QString op;
};

struct Tracker
{
    std::atomic<bool> is_running{true};
    ConfigMap config;
    Facilities facilities = Facilities::absent();
    std::shared_ptr<FakeScreenGrabber> grabber = std::make_shared<FakeScreenGrabber>();
    std::shared_ptr<FakeWindowSystem> windows = std::make_shared<FakeWindowSystem>();
    std::vector<Capture> captures;
    // The threads the requests were handed over on.
    std::vector<Qt::HANDLE> threads;
    bool refuse = false;
    MouseTracker tracker{is_running, config, facilities, [this](CaptureRequest r) {
                             if (refuse)
                                 return false;
                             threads.push_back(QThread::currentThreadId());
                             captures.push_back({r.screenshot,
                                                 {r.start_x, r.start_y, r.end_x, r.end_y},
                                                 {r.click_x, r.click_y},
                                                 r.op_type});
                             return true;
                         }};

    static constexpr NativeWindow MAIN = 7;

    Tracker()
    {
        grabber->image = QImage(1920, 1080, QImage::Format_RGB32);
        grabber->image.fill(Qt::white);
        facilities.screen_grabber = grabber;
        facilities.window_system = windows;
        windows->windows = {
            {70, QRect(200, 150, 300, 200), 0, MAIN}, // a button inside the main window
            {MAIN, QRect(100, 100, 760, 660)},
            {9, QRect(1000, 300, 400, 300)},
            {10, QRect(1800, -20, 400, 300)}, // reaches beyond the screen
        };
        tracker.set_own_window(MAIN);
    }

    std::vector<Capture> click(int x, int y, MouseButton button = MouseButton::Left)
    {
        tracker.handle_click(x, y, button, true);
        return captures;
    }
};

TEST(MouseTracker, RectanglesForEveryTargetMode)
{
    struct Case
    {
        const char *target;
        qint64 width, height;
        QPoint click;
        CaptureRect rect;
    };
    const Case cases[] = {
        {"rect", 80, 30, {1500, 900}, {1460, 885, 1540, 915}},
        {"rect", 81, 31, {1500, 900}, {1460, 885, 1541, 916}},
        {"rect", 80, 30, {10, 5}, {-30, -10, 50, 20}},
        {"desktop", 80, 30, {1500, 900}, {0, 0, 1920, 1080}},
        {"window", 80, 30, {1100, 400}, {1000, 300, 1400, 600}},
        {"window", 80, 30, {1900, 100}, {1800, -20, 2200, 280}},
        {"window", 80, 30, {50, 1000}, {10, 985, 90, 1015}}, // bare desktop
        {"Window", 80, 30, {1100, 400}, {1060, 385, 1140, 415}},
    };
    for (const Case &c : cases) {
        Tracker t;
        t.config.set("target", QString::fromLatin1(c.target));
        t.config.set("width", c.width);
        t.config.set("height", c.height);
        const std::vector<Capture> captures = t.click(c.click.x(), c.click.y());
        ASSERT_EQ(captures.size(), 1u) << c.target;
        EXPECT_EQ(captures[0].rect, c.rect) << c.target << " " << c.click.x();
        EXPECT_EQ(captures[0].click, c.click);
        EXPECT_EQ(captures[0].image.size(), QSize(1920, 1080));
    }
}

TEST(MouseTracker, OperationTypes)
{
    Tracker t;
    t.click(1500, 900, MouseButton::Left);
    t.click(1500, 900, MouseButton::Right);
    t.click(1500, 900, MouseButton::Middle);
    const std::vector<Capture> captures = t.click(1500, 900, MouseButton::Extra);
    ASSERT_EQ(captures.size(), 4u);
    EXPECT_EQ(captures[0].op, "L-Click");
    EXPECT_EQ(captures[1].op, "R-Click");
    EXPECT_EQ(captures[2].op, "R-Click");
    EXPECT_EQ(captures[3].op, "R-Click");
}

TEST(MouseTracker, ClicksThatRecordNothing)
{
    Tracker t;
    t.tracker.handle_click(1500, 900, MouseButton::Left, false); // a release
    t.click(300, 200);                                           // a control of the main window
    t.click(800, 700);                                           // the main window itself
    t.is_running = false;
    t.click(1500, 900);
    EXPECT_TRUE(t.captures.empty());
    EXPECT_EQ(t.grabber->grabs, 0);

    Tracker no_grabber;
    no_grabber.facilities.screen_grabber = Facilities::absent().screen_grabber;
    ScopedDiagnosticCapture capture;
    EXPECT_TRUE(no_grabber.click(1500, 900).empty());
    EXPECT_TRUE(capture.lines().isEmpty());
}

// GNOME Shell names windows with ids of its own, not the toolkit's: a window whose process is
// this one is the program's own.
TEST(MouseTracker, AWindowOfThisProcessIsTheProgramsOwn)
{
    Tracker t;
    t.windows->windows = {{1234, QRect(0, 0, 400, 300), QCoreApplication::applicationPid()},
                          {4321, QRect(400, 0, 400, 300), QCoreApplication::applicationPid() + 1}};
    EXPECT_TRUE(t.click(100, 100).empty());
    EXPECT_EQ(t.click(500, 100).size(), 1u);
}

// The desktop grabbed only what the capture reads, at the press: nothing is grabbed again, and the
// request says where the part lies on the screen.
TEST(MouseTracker, APictureTakenAtThePressIsUsedAsItIs)
{
    Tracker t;
    PressSnapshot snapshot;
    snapshot.image = QImage(120, 40, QImage::Format_RGB32);
    snapshot.image.fill(Qt::green);
    snapshot.origin = QPoint(1440, 880);
    snapshot.screen = QRect(0, 0, 1920, 1080);
    CaptureRequest request;
    MouseTracker tracker{t.is_running, t.config, t.facilities, [&](CaptureRequest r) {
                             request = std::move(r);
                             return true;
                         }};
    tracker.handle_click(1500, 900, MouseButton::Left, true, snapshot);
    EXPECT_EQ(t.grabber->grabs, 0);
    EXPECT_EQ(request.screenshot, snapshot.image);
    EXPECT_EQ(request.offset, QPoint(1440, 880));
    EXPECT_EQ(request.screen_size, QSize(1920, 1080));
    EXPECT_EQ(CaptureRect(request.start_x, request.start_y, request.end_x, request.end_y),
              CaptureRect(1460, 885, 1540, 915));
    EXPECT_EQ(QPoint(request.click_x, request.click_y), QPoint(1500, 900));

    // Without a grabber of its own the program still records what the desktop took.
    t.facilities.screen_grabber = Facilities::absent().screen_grabber;
    request = {};
    tracker.handle_click(10, 10, MouseButton::Left, true, snapshot);
    EXPECT_EQ(request.screenshot, snapshot.image);
}

TEST(MouseTracker, FailuresAreReportedAndTheClickGoesOnOrIsLost)
{
    Tracker t;
    t.windows->fail = true;
    {
        ScopedDiagnosticCapture capture;
        // The own-window test fails: the click counts as elsewhere, even over the main window.
        EXPECT_EQ(t.click(800, 700).size(), 1u);
        ASSERT_EQ(capture.lines().size(), 1);
        EXPECT_EQ(capture.lines()[0],
                  QStringLiteral("ハンドル比較除外処理エラー: window query failed"));
    }
    t.windows->fail = false;
    t.grabber->fail = true;
    ScopedDiagnosticCapture capture;
    EXPECT_EQ(t.click(1500, 900).size(), 1u);
    EXPECT_EQ(capture.lines(), QStringList{QStringLiteral("キャプチャトリガー失敗: grab failed")});
}

TEST(MouseTracker, AHandOverThatFailsIsReportedAndLosesTheClick)
{
    Tracker t;
    t.refuse = true;
    ScopedDiagnosticCapture capture;
    EXPECT_TRUE(t.click(1500, 900).empty());
    EXPECT_EQ(capture.lines(), QStringList{QStringLiteral(
                                   "キャプチャトリガー失敗: trigger_ocr_task を呼び出せません")});
}

TEST(MouseTracker, HandsTheCaptureOverOnTheHookThread)
{
    Tracker t;
    Qt::HANDLE hook_thread = nullptr;
    std::thread hook([&] {
        hook_thread = QThread::currentThreadId();
        t.tracker.handle_click(1500, 900, MouseButton::Left, true);
    });
    hook.join();
    ASSERT_EQ(t.captures.size(), 1u);
    EXPECT_EQ(t.threads.front(), hook_thread) << "the grab and the hand-over happen at the press";
}

} // namespace
