#include "core/diagnostics.h"
#include "fakes/fake_shell_extension.h"
#include "platform/gnome/gnome_backends.h"
#include "platform/gnome/shell_link.h"

#include <QThread>
#include <gtest/gtest.h>
#include <mutex>

// The program's end of the link to its GNOME Shell extension, against a stand-in extension on a
// private session bus (the test runs under dbus-run-session).
namespace {

struct Received
{
    std::mutex mutex;
    std::vector<ShellReport> reports;
    std::vector<Qt::HANDLE> threads;

    ShellLink::ReportHandler handler()
    {
        return [this](const ShellReport &report) {
            const std::lock_guard lock(mutex);
            reports.push_back(report);
            threads.push_back(QThread::currentThreadId());
        };
    }
    size_t count()
    {
        const std::lock_guard lock(mutex);
        return reports.size();
    }
};

bool eventually(const std::function<bool()> &condition)
{
    for (int i = 0; i < 500; ++i) {
        if (condition())
            return true;
        QThread::msleep(10);
    }
    return false;
}

const PressGrab BOX{PressGrab::Target::Box, QRect(-40, -15, 80, 30), QRect(-60, -20, 120, 40)};

TEST(GnomeLink, RegistersWithTheExtensionOrSaysWhyNot)
{
    QString failure;
    EXPECT_FALSE(ShellLink::connect(&failure));
    EXPECT_EQ(failure, "GNOME Shell の拡張機能 (recorder@torebina) が動いていません");
    {
        FakeShellExtension busy(true);
        EXPECT_FALSE(ShellLink::connect(&failure));
        EXPECT_EQ(failure, "GNOME Shell の拡張機能は別のトレビナが使用中です");
    }
    FakeShellExtension extension;
    const std::shared_ptr<ShellLink> link = ShellLink::connect(&failure);
    ASSERT_TRUE(link) << failure.toStdString();
    EXPECT_EQ(link->x_display(), ":7");
    EXPECT_EQ(link->x_authority(), "/run/auth");
    EXPECT_EQ(extension.calls(), QStringList{"Register ()"});
}

TEST(GnomeLink, TheExtensionWatchesWhatTheHooksAskFor)
{
    FakeShellExtension extension;
    QString failure;
    const std::shared_ptr<ShellLink> link = ShellLink::connect(&failure);
    ASSERT_TRUE(link) << failure.toStdString();
    Received received;
    const std::optional<int> presses =
        link->watch(ShellReport::Kind::Press, received.handler(), BOX);
    const PressGrab desktop{PressGrab::Target::Desktop, BOX.box, BOX.strip};
    const std::optional<int> keys =
        link->watch(ShellReport::Kind::Key, received.handler(), desktop);
    ASSERT_TRUE(presses && keys);
    link->unwatch(*presses);
    link->unwatch(*keys);
    EXPECT_EQ(
        extension.calls(),
        (QStringList{"Register ()",
                     "Watch (true, false, 'rect', (-40, -15, 80, 30), (-60, -20, 120, 40))",
                     "Watch (true, true, 'desktop', (-40, -15, 80, 30), (-60, -20, 120, 40))",
                     "Watch (false, true, 'desktop', (-40, -15, 80, 30), (-60, -20, 120, 40))",
                     "Watch (false, false, 'none', (0, 0, 0, 0), (0, 0, 0, 0))"}));
}

// Reports reach the hooks on the link's own thread with their pictures; a stranger's forged
// report reaches nobody; after unwatch returns, nothing more arrives.
TEST(GnomeLink, OnlyTheExtensionsReportsReachTheHooks)
{
    FakeShellExtension extension;
    QString failure;
    const std::shared_ptr<ShellLink> link = ShellLink::connect(&failure);
    ASSERT_TRUE(link) << failure.toStdString();
    Received received;
    const std::optional<int> id = link->watch(ShellReport::Kind::Press, received.handler(), BOX);
    ASSERT_TRUE(id);
    ScopedDiagnosticCapture diagnostics;

    GDBusConnection *stranger = g_dbus_connection_new_for_address_sync(
        g_getenv("DBUS_SESSION_BUS_ADDRESS"),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    ReportMaker forged;
    forged.picture(gradient(120, 40), QRect(440, 380, 120, 40));
    FakeShellExtension::send_to(stranger, forged, extension.client());

    const QImage pixels = gradient(120, 40).mirrored();
    ReportMaker genuine;
    genuine.picture(pixels, QRect(440, 380, 120, 40));
    extension.send(genuine);
    ASSERT_TRUE(eventually([&] { return received.count() == 1; }));
    ASSERT_TRUE(eventually([&] { return diagnostics.lines().size() == 1; }));
    EXPECT_EQ(diagnostics.lines()[0],
              "GNOME Shell 拡張機能の通知を破棄: 拡張機能以外からの通知です");
    {
        const std::lock_guard lock(received.mutex);
        EXPECT_EQ(received.reports[0].picture, pixels);
        EXPECT_EQ(received.reports[0].picture_origin, QPoint(440, 380));
        EXPECT_NE(received.threads[0], QThread::currentThreadId());
    }

    link->unwatch(*id);
    ReportMaker late;
    late.picture(pixels, QRect(440, 380, 120, 40));
    extension.send(late);
    QThread::msleep(200);
    EXPECT_EQ(received.count(), 1u);
    g_dbus_connection_close_sync(stranger, nullptr, nullptr);
    g_object_unref(stranger);
}

TEST(GnomeLink, PointerWindowsAndGrabs)
{
    FakeShellExtension extension;
    QString failure;
    const std::shared_ptr<ShellLink> link = ShellLink::connect(&failure);
    ASSERT_TRUE(link) << failure.toStdString();
    EXPECT_EQ(link->pointer(), QPoint(640, 480));
    EXPECT_FALSE(link->window_at(QPoint(5, 5)));
    extension.window = ShellWindow{77, QRect(10, 20, 300, 200), QRect(0, 10, 320, 220), 4321, true};
    const std::optional<ShellWindow> window = link->window_at(QPoint(50, 50));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->id, 77u);
    EXPECT_EQ(window->buffer, QRect(0, 10, 320, 220));
    QPoint origin;
    const QImage part = link->grab(QRect(1900, 1000, 50, 50), &origin);
    EXPECT_EQ(origin, QPoint(1900, 1000));
    EXPECT_EQ(part, extension.screen.copy(1900, 1000, 20, 50));
    link->show_frame(QRect(-42, -17, 84, 34), 2, Qt::blue);
    link->hide_frame();
    EXPECT_EQ(extension.calls().mid(extension.calls().size() - 2),
              (QStringList{"ShowFrame ((-42, -17, 84, 34), 2, '#0000ff')", "HideFrame ()"}));
}

// The window system over the link answers from what the extension said of the window at the
// point: its frame, its process, where its toolkit counts from and whether it is a popup.
TEST(GnomeLink, TheWindowSystemAnswersFromTheWindowAtThePoint)
{
    FakeShellExtension extension;
    QString failure;
    const std::shared_ptr<ShellLink> link = ShellLink::connect(&failure);
    ASSERT_TRUE(link) << failure.toStdString();
    const std::shared_ptr<WindowSystem> windows = gnome_backends(link).window_system;
    struct Case
    {
        ShellWindow window;
        std::optional<qint64> pid;
        std::optional<QPoint> origin;
    };
    const Case cases[] = {
        // A native Wayland window counts from its buffer's corner.
        {{77, QRect(10, 20, 300, 200), QRect(0, 10, 320, 220), 4321, true, false}, 4321,
         QPoint(0, 10)},
        // An Xwayland client's override-redirect menu.
        {{78, QRect(40, 60, 120, 90), QRect(40, 60, 120, 90), 4322, false, true}, 4322,
         std::nullopt},
        // A window whose process the shell does not know.
        {{79, QRect(5, 5, 50, 50), QRect(5, 5, 50, 50), 0, false, false}, std::nullopt,
         std::nullopt},
    };
    for (const Case &c : cases) {
        extension.window = c.window;
        const std::optional<NativeWindow> found = windows->window_from_point(50, 50);
        ASSERT_EQ(found, NativeWindow(c.window.id));
        EXPECT_EQ(windows->root_window(*found), found);
        EXPECT_EQ(windows->window_rect(*found), c.window.frame);
        EXPECT_EQ(windows->window_pid(*found), c.pid);
        EXPECT_EQ(windows->accessibility_origin(*found), c.origin);
        EXPECT_EQ(windows->is_popup(*found), c.window.popup);
    }
    // A window it was never asked about.
    EXPECT_FALSE(windows->window_pid(1));
    EXPECT_FALSE(windows->is_popup(1));
    extension.window.reset();
    EXPECT_FALSE(windows->window_from_point(50, 50));
}

// Switching the extension off and on again: the link registers anew and the extension learns
// again what it watched and showed.
TEST(GnomeLink, AnExtensionThatComesBackIsToldAgain)
{
    FakeShellExtension extension;
    QString failure;
    const std::shared_ptr<ShellLink> link = ShellLink::connect(&failure);
    ASSERT_TRUE(link) << failure.toStdString();
    Received received;
    ASSERT_TRUE(link->watch(ShellReport::Kind::Press, received.handler(), BOX));
    link->show_frame(QRect(-42, -17, 84, 34), 2, Qt::red);
    ScopedDiagnosticCapture diagnostics;
    extension.release_name();
    ASSERT_TRUE(eventually([&] { return diagnostics.lines().size() == 1; }));
    EXPECT_EQ(diagnostics.lines()[0], "GNOME Shell 拡張機能: 拡張機能が停止しました");
    extension.own_name();
    ASSERT_TRUE(eventually([&] { return extension.calls().size() == 6; }));
    EXPECT_EQ(extension.calls().mid(3),
              (QStringList{"Register ()",
                           "Watch (true, false, 'rect', (-40, -15, 80, 30), (-60, -20, 120, 40))",
                           "ShowFrame ((-42, -17, 84, 34), 2, '#ff0000')"}));
}

} // namespace
