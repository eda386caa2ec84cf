#include "support/qt_print.h"
#include "support/test_world.h"
#include "support/wait.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// A window over fake hooks, a fake screen and window queries; captions fall back to the
// coordinates text, since no reader is installed.
struct Recorder : TestWorld
{
    explicit Recorder(bool with_hooks = true)
    {
        use_fake_input();
        if (!with_hooks)
            facilities.input_hooks = Facilities::absent().input_hooks;
        config().set("capture_cursor", QStringLiteral("False"));
    }
    QPushButton *toggle() { return widget<QPushButton>("btn_toggle"); }

    // The record lines in number order, once every capture has finished.
    QStringList finished_lines(int count)
    {
        process_events_until(
            [&] { return store().size() >= count && session().running_workers().isEmpty(); });
        QStringList lines = stored_lines();
        lines.sort();
        return lines;
    }
};

void expect_stopped_look(Recorder &r)
{
    EXPECT_EQ(r.toggle()->text(), QStringLiteral("開始"));
    EXPECT_TRUE(r.toggle()->styleSheet().startsWith(
        "QPushButton { background-color: #27ae60; color: white;"));
    EXPECT_TRUE(r.widget<QPushButton>("btn_settings")->isEnabled());
    EXPECT_TRUE(r.widget<QPushButton>("btn_settings")->toolTip().isEmpty());
    auto *global_status = r.widget<QLabel>("lbl_global_status");
    EXPECT_EQ(global_status->text(), QStringLiteral("【停止中】[開始]ボタンを押してください"));
    EXPECT_EQ(global_status->styleSheet(), "color: #444444; font-weight: bold;");
    auto *state = r.widget<QLabel>("lbl_status_state");
    EXPECT_EQ(state->text(), QStringLiteral(" ⏸ 停止中 "));
    EXPECT_EQ(state->styleSheet(), "background-color: silver; color: black; font-weight: bold;");
}

TEST(RecordingControl, StartAndStopSwitchLooksAndHooks)
{
    Recorder r;
    r.toggle()->click();
    EXPECT_TRUE(r.session().is_recording());
    EXPECT_EQ(r.toggle()->text(), QStringLiteral("停止"));
    EXPECT_EQ(r.toggle()->styleSheet(),
              "QPushButton { background-color: #c0392b; color: white; font-size: 12px; "
              "font-weight: bold; border-radius: 3px; border: 1px solid #962d22; } "
              "QPushButton:hover { background-color: #962d22; }");
    auto *settings = r.widget<QPushButton>("btn_settings");
    EXPECT_FALSE(settings->isEnabled());
    // Drawn as unavailable, and saying why.
    EXPECT_TRUE(settings->styleSheet().contains("QPushButton:disabled"));
    EXPECT_EQ(settings->toolTip(),
              QStringLiteral("記録中は設定を変更できません。停止してから開いてください。"));
    auto *global_status = r.widget<QLabel>("lbl_global_status");
    EXPECT_EQ(global_status->text(), QStringLiteral("【動作中】操作を記録中..."));
    EXPECT_EQ(global_status->styleSheet(), "color: #27ae60; font-weight: bold;");
    auto *state = r.widget<QLabel>("lbl_status_state");
    EXPECT_EQ(state->text(), QStringLiteral(" ⏺ 記録中 "));
    EXPECT_EQ(state->styleSheet(), "background-color: #e74c3c; color: white; font-weight: bold;");
    ASSERT_EQ(r.hooks->mouse_hooks.size(), 1u);
    ASSERT_EQ(r.hooks->keyboard_hooks.size(), 1u);
    EXPECT_TRUE(r.hooks->mouse_hooks[0]->running);
    EXPECT_TRUE(r.hooks->keyboard_hooks[0]->running);

    r.toggle()->click();
    EXPECT_FALSE(r.session().is_recording());
    expect_stopped_look(r);
    EXPECT_FALSE(r.hooks->mouse_hooks[0]->running);
    EXPECT_FALSE(r.hooks->keyboard_hooks[0]->running);

    r.toggle()->click(); // a second start makes new hooks
    ASSERT_EQ(r.hooks->mouse_hooks.size(), 2u);
    EXPECT_TRUE(r.hooks->mouse_hooks[1]->running);
    EXPECT_EQ(r.hooks->mouse_hooks[1]->starts, 1);
}

TEST(RecordingControl, WithoutHooksTheStatesStillSwitch)
{
    Recorder r(false);
    r.toggle()->click();
    EXPECT_TRUE(r.session().is_recording());
    EXPECT_EQ(r.toggle()->text(), QStringLiteral("停止"));
    EXPECT_TRUE(r.hooks->mouse_hooks.empty());
    r.toggle()->click();
    expect_stopped_look(r);
}

TEST(RecordingControl, HookClicksAndF8BecomeRecords)
{
    Recorder r;
    r.windows->windows = {{5, QRect(0, 0, 400, 300)}}; // the main window
    r.toggle()->click();
    r.session().set_own_window(5);
    FakeInputHooks::MouseHook &mouse = *r.hooks->mouse_hooks[0];
    FakeInputHooks::KeyboardHook &keyboard = *r.hooks->keyboard_hooks[0];

    mouse.on_click(800, 600, MouseButton::Right, true, {});
    mouse.on_click(800, 600, MouseButton::Right, false, {});
    r.cursor->position = QPoint(900, 500);
    keyboard.on_key(Key::F8, {});
    keyboard.on_key(Key::Other, {});
    r.cursor->position = QPoint(100, 100); // over the main window
    keyboard.on_key(Key::F8, {});
    EXPECT_EQ(r.finished_lines(2),
              (QStringList{QStringLiteral("001\tR-Click\t座標(800,600)付近の操作"),
                           QStringLiteral("002\tL-Click\t座標(900,500)付近の操作")}));
    EXPECT_EQ(r.grabber->grabs, 2);

    r.toggle()->click();
    r.cursor->position = QPoint(900, 500);
    keyboard.on_key(Key::F8, {}); // stopped
    mouse.on_click(800, 600, MouseButton::Left, true, {});
    QCoreApplication::processEvents();
    EXPECT_EQ(r.grabber->grabs, 2);
    EXPECT_EQ(r.store().next_number(), 3);
}

TEST(RecordingControl, F8NeedsTheCursorPosition)
{
    Recorder r;
    r.facilities.cursor_position = Facilities::absent().cursor_position;
    r.cursor->position = QPoint(900, 500);
    r.toggle()->click();
    r.hooks->keyboard_hooks[0]->on_key(Key::F8, {});
    r.hooks->mouse_hooks[0]->on_click(10, 10, MouseButton::Left, true, {});
    EXPECT_EQ(r.finished_lines(1),
              QStringList{QStringLiteral("001\tL-Click\t座標(10,10)付近の操作")});
}

// A desktop that grabs at each press itself (GNOME Shell on Wayland): the hooks learn what to
// take around a press, its pictures become the records without a grab of the program's own, and
// F8 is taken where its pointer was.
TEST(RecordingControl, PicturesTheDesktopTookAtThePressBecomeTheRecords)
{
    Recorder r;
    r.windows->windows = {{5, QRect(0, 0, 400, 300)}}; // the main window
    r.config().set("target", QStringLiteral("rect"));
    r.config().set("width", 80);
    r.config().set("height", 30);
    r.toggle()->click();
    r.session().set_own_window(5);
    const PressGrab expected{PressGrab::Target::Box, QRect(-40, -15, 80, 30),
                             QRect(-60, -20, 120, 40)};
    EXPECT_EQ(r.hooks->mouse_hooks[0]->grab, expected);
    EXPECT_EQ(r.hooks->keyboard_hooks[0]->grab, expected);

    // What the desktop took around a press at (500, 400): blue, with the capture box in red.
    PressSnapshot press;
    press.image = QImage(120, 40, QImage::Format_RGB32);
    press.image.fill(Qt::blue);
    for (int y = 5; y < 35; ++y)
        for (int x = 20; x < 100; ++x)
            press.image.setPixel(x, y, qRgb(255, 0, 0));
    press.origin = QPoint(440, 380);
    press.screen = QRect(0, 0, 1920, 1080);
    press.pointer = QPoint(500, 400);
    r.hooks->mouse_hooks[0]->on_click(500, 400, MouseButton::Left, true, press);

    PressSnapshot key = press;
    key.origin = QPoint(640, 280);
    key.pointer = QPoint(700, 300);
    r.cursor->position = QPoint(100, 100); // over the main window: not where F8 was pressed
    r.hooks->keyboard_hooks[0]->on_key(Key::F8, key);

    EXPECT_EQ(r.finished_lines(2),
              (QStringList{QStringLiteral("001\tL-Click\t座標(500,400)付近の操作"),
                           QStringLiteral("002\tL-Click\t座標(700,300)付近の操作")}));
    EXPECT_EQ(r.grabber->grabs, 0);
    const QStringList images = QDir(QStringLiteral("history"))
                                   .entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    ASSERT_EQ(images.size(), 2);
    for (const QString &name : images) {
        const QImage saved(QStringLiteral("history/") + name);
        EXPECT_EQ(saved.size(), QSize(80, 30)) << name.toStdString();
        EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), press.image.copy(20, 5, 80, 30))
            << name.toStdString();
    }
}

// The desktop moves a frame it draws itself: no motion is watched for it.
TEST(RecordingControl, NoMotionIsWatchedWhereTheDesktopMovesTheFrame)
{
    Recorder r;
    r.session().create_overlay();
    r.toggle()->click();
    EXPECT_EQ(r.hooks->motion_hooks.size(), 1u);
    r.toggle()->click();

    const auto frame = std::make_shared<FakeDesktopFrame>();
    r.facilities.frame_window = frame;
    r.toggle()->click();
    EXPECT_EQ(r.hooks->motion_hooks.size(), 1u);
    EXPECT_TRUE(frame->shown);
    r.toggle()->click();
    EXPECT_FALSE(frame->shown);
}

} // namespace
