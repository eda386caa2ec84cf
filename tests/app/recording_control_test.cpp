#include "app/app_state.h"
#include "app/main_window.h"
#include "fakes/fake_platform.h"
#include "platform/facilities.h"
#include "support/temp_cwd.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Captures land here instead of in a capture worker.
class CaptureCounter : public QObject
{
    Q_OBJECT
public:
    QList<QPoint> clicks;
    QStringList operations;
public Q_SLOTS:
    void trigger_ocr_task(const QImage &, int, int, int, int, int cx, int cy, const QString &op)
    {
        clicks.append({cx, cy});
        operations.append(op);
    }
};

struct Recorder
{
    TempWorkingDirectory cwd;
    AppState state;
    Facilities facilities = Facilities::absent();
    std::shared_ptr<FakeInputHooks> hooks = std::make_shared<FakeInputHooks>();
    std::shared_ptr<FakeCursorPosition> cursor = std::make_shared<FakeCursorPosition>();
    std::shared_ptr<FakeScreenGrabber> grabber = std::make_shared<FakeScreenGrabber>();
    std::shared_ptr<FakeWindowSystem> windows = std::make_shared<FakeWindowSystem>();
    std::unique_ptr<MainWindow> window;
    CaptureCounter counter;

    explicit Recorder(bool with_hooks = true)
    {
        facilities.has_input_hooks = with_hooks;
        facilities.input_hooks = hooks;
        facilities.has_cursor_position = true;
        facilities.cursor_position = cursor;
        facilities.has_screen_grabber = true;
        grabber->image = QImage(1920, 1080, QImage::Format_RGB32);
        facilities.screen_grabber = grabber;
        facilities.has_window_system = true;
        facilities.window_system = windows;
        window = std::make_unique<MainWindow>(state, facilities);
    }

    // After the main window has set itself as the receiver, captures go to the counter.
    void redirect_captures(NativeWindow own_window)
    {
        window->mouse_tracker.set_receiver(&counter, own_window);
    }
};

void expect_stopped_look(MainWindow &w)
{
    EXPECT_EQ(w.btn_toggle->text(), QStringLiteral("開始"));
    EXPECT_TRUE(w.btn_toggle->styleSheet().startsWith(
        "QPushButton { background-color: #27ae60; color: white;"));
    EXPECT_TRUE(w.btn_settings->isEnabled());
    EXPECT_EQ(w.lbl_global_status->text(), QStringLiteral("【停止中】[開始]ボタンを押してください"));
    EXPECT_EQ(w.lbl_global_status->styleSheet(), "color: #444444; font-weight: bold;");
    EXPECT_EQ(w.lbl_status_state->text(), QStringLiteral(" ⏸ 停止中 "));
    EXPECT_EQ(w.lbl_status_state->styleSheet(),
              "background-color: silver; color: black; font-weight: bold;");
}

TEST(RecordingControl, StartAndStopSwitchLooksAndHooks)
{
    Recorder r;
    MainWindow &w = *r.window;
    w.btn_toggle->click();
    EXPECT_TRUE(r.state.is_running);
    EXPECT_EQ(w.btn_toggle->text(), QStringLiteral("停止"));
    EXPECT_EQ(w.btn_toggle->styleSheet(),
              "QPushButton { background-color: #c0392b; color: white; font-size: 12px; "
              "font-weight: bold; border-radius: 3px; border: 1px solid #962d22; } "
              "QPushButton:hover { background-color: #962d22; }");
    EXPECT_FALSE(w.btn_settings->isEnabled());
    EXPECT_EQ(w.lbl_global_status->text(), QStringLiteral("【動作中】操作を記録中..."));
    EXPECT_EQ(w.lbl_global_status->styleSheet(), "color: #27ae60; font-weight: bold;");
    EXPECT_EQ(w.lbl_status_state->text(), QStringLiteral(" ⏺ 記録中 "));
    EXPECT_EQ(w.lbl_status_state->styleSheet(),
              "background-color: #e74c3c; color: white; font-weight: bold;");
    ASSERT_EQ(r.hooks->mouse_hooks.size(), 1u);
    ASSERT_EQ(r.hooks->keyboard_hooks.size(), 1u);
    EXPECT_TRUE(r.hooks->mouse_hooks[0]->running);
    EXPECT_TRUE(r.hooks->keyboard_hooks[0]->running);

    w.btn_toggle->click();
    EXPECT_FALSE(r.state.is_running);
    expect_stopped_look(w);
    EXPECT_FALSE(r.hooks->mouse_hooks[0]->running);
    EXPECT_FALSE(r.hooks->keyboard_hooks[0]->running);

    w.btn_toggle->click(); // a second start makes new hooks
    ASSERT_EQ(r.hooks->mouse_hooks.size(), 2u);
    EXPECT_TRUE(r.hooks->mouse_hooks[1]->running);
    EXPECT_EQ(r.hooks->mouse_hooks[1]->starts, 1);
}

TEST(RecordingControl, WithoutHooksTheStatesStillSwitch)
{
    Recorder r(false);
    r.window->btn_toggle->click();
    EXPECT_TRUE(r.state.is_running);
    EXPECT_EQ(r.window->btn_toggle->text(), QStringLiteral("停止"));
    EXPECT_TRUE(r.hooks->mouse_hooks.empty());
    r.window->btn_toggle->click();
    expect_stopped_look(*r.window);
}

TEST(RecordingControl, HookClicksAndF8BecomeCaptures)
{
    Recorder r;
    r.windows->windows = {{5, QRect(0, 0, 400, 300)}}; // the main window
    r.window->btn_toggle->click();
    r.redirect_captures(5);
    FakeInputHooks::MouseHook &mouse = *r.hooks->mouse_hooks[0];
    FakeInputHooks::KeyboardHook &keyboard = *r.hooks->keyboard_hooks[0];

    mouse.on_click(800, 600, MouseButton::Right, true);
    mouse.on_click(800, 600, MouseButton::Right, false);
    r.cursor->position = QPoint(900, 500);
    keyboard.on_key(Key::F8);
    keyboard.on_key(Key::Other);
    r.cursor->position = QPoint(100, 100); // over the main window
    keyboard.on_key(Key::F8);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.counter.clicks, (QList<QPoint>{{800, 600}, {900, 500}}));
    EXPECT_EQ(r.counter.operations, (QStringList{"R-Click", "L-Click"}));

    r.window->btn_toggle->click();
    r.cursor->position = QPoint(900, 500);
    keyboard.on_key(Key::F8); // stopped
    QCoreApplication::processEvents();
    EXPECT_EQ(r.counter.clicks.size(), 2);
}

TEST(RecordingControl, F8NeedsTheCursorPosition)
{
    Recorder r;
    r.facilities.has_cursor_position = false;
    r.cursor->position = QPoint(900, 500);
    r.window->btn_toggle->click();
    r.redirect_captures(5);
    r.hooks->keyboard_hooks[0]->on_key(Key::F8);
    r.hooks->mouse_hooks[0]->on_click(10, 10, MouseButton::Left, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.counter.clicks, QList<QPoint>{QPoint(10, 10)});
}

} // namespace

#include "recording_control_test.moc"
