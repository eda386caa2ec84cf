#pragma once

#include "platform/input_hooks.h"
#include "shell_messages.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The session bus's address, from the environment or the user's runtime folder; empty without
// one. GIO would otherwise start a bus of its own (autolaunch), leaving a daemon behind.
QString session_bus_address();

// The program's connection to its GNOME Shell extension: registered as its one client on a
// connection of its own to the session bus, it hands the extension's reports to the hooks on a
// thread of its own and asks the extension for the rest. Methods may be called from any thread.
class ShellLink
{
public:
    using ReportHandler = std::function<void(const ShellReport &report)>;

    // Registers with the extension on the session bus, or on the bus at address. Nothing, with
    // the reason, when no extension answers or another program holds it.
    static std::shared_ptr<ShellLink> connect(QString *failure, const QString &address = {});
    ~ShellLink();
    ShellLink(const ShellLink &) = delete;
    ShellLink &operator=(const ShellLink &) = delete;

    // The X display of the shell's Xwayland and the file that admits its clients; empty
    // without one.
    QString x_display() const { return display; }
    QString x_authority() const { return authority; }

    // Hands the reports of this kind to handler, on the link's thread, until unwatch(id); what
    // the shell grabs at each is the grab of the newest watcher. Nothing when the extension
    // refuses.
    std::optional<int> watch(ShellReport::Kind kind, ReportHandler handler, const PressGrab &grab);
    // No call of that handler begins after it returns, and none is running then.
    void unwatch(int id);

    // These throw PlatformError when the extension fails or does not answer.
    QPoint pointer();
    std::optional<ShellWindow> window_at(QPoint point);
    // The screen in area (cut to the screen), the frame left out, and where it lies.
    QImage grab(const QRect &area, QPoint *origin);
    void show_frame(const QRect &relative_to_pointer, int ring, const QColor &colour);
    void hide_frame();

    struct Shared;

private:
    explicit ShellLink(GDBusConnection *connection);
    bool register_with_shell(QString *failure, QString *x_display, QString *x_authority);
    // The reply, of the type the interface file gives. Throws PlatformError.
    GVariant *call(const char *method, GVariant *parameters, GUnixFDList **reply_fds = nullptr,
                   int timeout_ms = 2000);
    void send_watch();
    void run();
    void deliver(GDBusMessage *message);
    void owner_changed(const QString &new_owner);

    GDBusConnection *connection;
    std::shared_ptr<Shared> shared;
    QString display;
    QString authority;
};
