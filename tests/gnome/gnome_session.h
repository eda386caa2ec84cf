#pragma once

#include "desktop/child_process.h"

#include <QImage>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <gio/gio.h>
#include <optional>
#include <sys/types.h>

// The headless GNOME session a test runs in (scripts/test-gnome.sh), seen from the test: the
// shell's own Eval and Screenshot services, which the session's test helper opens to it.
class GnomeShell
{
public:
    GnomeShell();
    ~GnomeShell();
    GnomeShell(const GnomeShell &) = delete;
    GnomeShell &operator=(const GnomeShell &) = delete;

    // The JSON text of the expression's value, or nothing when it failed.
    std::optional<QString> eval(const QString &javascript);
    // The screen in area as the shell paints it, without the pointer; null on failure.
    QImage screenshot(const QRect &area);

    struct Window
    {
        QRect frame;
        QRect buffer;
        QRect client; // inside the frame the shell draws around an X11 window
    };
    // The first window of the process, once it shows.
    std::optional<Window> window_of(pid_t pid);
    bool move_window(pid_t pid, QPoint frame_corner);

private:
    GDBusConnection *bus = nullptr;
};

// Clicks and keys without hardware, through Mutter's remote desktop: a session tied to a screen
// cast of the monitor, which absolute pointer positions need.
class RemoteInput
{
public:
    RemoteInput();
    ~RemoteInput();
    RemoteInput(const RemoteInput &) = delete;
    RemoteInput &operator=(const RemoteInput &) = delete;

    bool ready() const { return !stream.isEmpty(); }
    bool move(QPoint to);
    // Moves there first and waits a little: GTK drops a press that arrives with its enter event.
    bool click(QPoint at, int button = 1);
    bool press(int button, bool down);
    // An X keysym, pressed and released.
    bool key(quint32 keysym);

private:
    bool call(const QString &method, GVariant *parameters);

    GDBusConnection *bus = nullptr;
    QString session;
    QString stream;
};

// The program's toggle button shows in this colour, found on the shell's screenshots; the bounds
// of its fill, once two screenshots in a row agree.
std::optional<QRect> wait_for_colour_block(GnomeShell &shell, QRgb colour, int timeout_ms);

// The still GTK 3 window (tests/fixtures/gtk_fixture.js): a native Wayland client, or one under
// Xwayland. Its controls' places count from the corner of its surface.
class GtkFixture
{
public:
    GtkFixture(bool wayland, const QString &title);
    bool ready() const { return is_ready; }
    pid_t process_id() const { return process.process_id(); }
    QRect place(const QString &label) const { return places.value(label); }

private:
    ChildProcess process;
    bool is_ready = false;
    QMap<QString, QRect> places;
};
