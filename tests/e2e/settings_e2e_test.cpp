#include "desktop/atspi_find.h"
#include "e2e/e2e_common.h"
#include "platform/atspi/atspi_backend.h"
#include "platform/x11/x11_window_system.h"

#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The program's elements as a screen reader finds them.
class Program
{
public:
    explicit Program(pid_t pid) : pid(pid) {}
    std::optional<QRect> wait_for(AtspiRole role, const QString &name) const
    {
        return wait_for_showing(pid, role, name, DEADLINE_MS);
    }
    QList<QRect> all(AtspiRole role) const
    {
        const AccessiblePtr app = application_of(pid);
        return app ? find_all_showing(app.get(), role) : QList<QRect>();
    }

private:
    pid_t pid;
};

// Replaces a text field's whole text by typing, as a user does.
bool type_into(const QRect &field, const QString &text)
{
    return click_at(centre(field), 1) &&
           xdotool(
               {QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}) &&
           xdotool({QStringLiteral("type"), text});
}

// The user changes the capture size and switches the frame off in the settings dialog, then
// records one click: the crop has the new size at once, without a restart, and no frame follows
// the pointer.
TEST(Settings, NewValuesTakeEffectAtTheNextCapture)
{
    const std::shared_ptr<WindowSystem> windows = make_x11_window_system();
    ASSERT_TRUE(windows) << "no X display";
    const AtspiProbe atspi = probe_atspi(windows);
    ASSERT_TRUE(atspi.client) << atspi.failure.toStdString();
    Screen screen;
    ASSERT_TRUE(screen.available()) << screen.failure().toStdString();
    FixtureApp fixture({QStringLiteral("--steady")});
    ASSERT_TRUE(fixture.ready());
    TorebinaProcess app({QStringLiteral("capture_cursor = False"),
                         QStringLiteral("win_geometry = 760x560+900+60")});
    ASSERT_TRUE(app.started());
    const std::optional<QRect> start = wait_for_toggle(screen, START_GREEN);
    ASSERT_TRUE(start) << "the main window did not show";
    const Program program(app.process_id());

    const std::optional<QRect> settings =
        program.wait_for(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("設定"));
    ASSERT_TRUE(settings);
    ASSERT_TRUE(click_at(centre(*settings), 1));
    const std::optional<QRect> save =
        program.wait_for(ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("設定を保存"));
    ASSERT_TRUE(save) << "no settings dialog";
    // The dialog's text fields, in order: width, height, thumbnail height.
    const QList<QRect> fields = program.all(ATSPI_ROLE_TEXT);
    ASSERT_GE(fields.size(), 3);
    ASSERT_TRUE(type_into(fields[0], QStringLiteral("120")));
    ASSERT_TRUE(type_into(fields[1], QStringLiteral("50")));
    const std::optional<QRect> frame =
        program.wait_for(ATSPI_ROLE_CHECK_BOX,
                         QStringLiteral("キャプチャ範囲の枠線（赤枠）をデスクトップに描画する"));
    ASSERT_TRUE(frame);
    ASSERT_TRUE(click_at(centre(*frame), 1));
    ASSERT_TRUE(click_at(centre(*save), 1));
    ASSERT_TRUE(program.wait_for(ATSPI_ROLE_LABEL, QStringLiteral("設定を保存し、反映しました。")))
        << "the dialog did not save";

    ASSERT_TRUE(press_toggle(centre(*start)));
    ASSERT_TRUE(wait_for_toggle(screen, STOP_RED)) << "recording did not start";
    const QPoint button = centre(fixture.place(QStringLiteral("button")));
    ASSERT_TRUE(move_pointer(button));
    // Time for the frame to follow the pointer, were it on.
    QThread::msleep(300);
    EXPECT_EQ(
        count_colour(screen.grab(), FRAME_RED, QRect(button - QPoint(80, 40), QSize(160, 80))), 0)
        << "a frame although it is switched off";
    ASSERT_TRUE(click(1));
    ASSERT_TRUE(wait_until([&] { return app.history_images().size() == 1; }, DEADLINE_MS));
    QImage crop;
    ASSERT_TRUE(wait_until(
        [&] {
            crop = QImage(app.history_path(app.history_images().first()));
            return !crop.isNull();
        },
        DEADLINE_MS));
    EXPECT_EQ(crop.size(), QSize(120, 50));
}

} // namespace
