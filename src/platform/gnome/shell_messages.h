#pragma once

#include <QImage>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <gio/gio.h>
#include <optional>

// The messages of the program's GNOME Shell extension, as gnome-extension/
// org.torebina.ShellRecorder.xml declares them. The program carries that file and checks every
// message it gets against it.

inline constexpr char SHELL_RECORDER_NAME[] = "org.torebina.ShellRecorder";
inline constexpr char SHELL_RECORDER_PATH[] = "/org/torebina/ShellRecorder";
inline constexpr char SHELL_RECORDER_INTERFACE[] = "org.torebina.ShellRecorder";
inline constexpr quint32 SHELL_RECORDER_VERSION = 1;

// The D-Bus signatures of the interface's members, arguments in order without parentheses.
struct ShellInterface
{
    QMap<QString, QString> method_inputs;
    QMap<QString, QString> method_outputs;
    QMap<QString, QString> signal_arguments;
};

// Only the interface named SHELL_RECORDER_INTERFACE counts; nothing for a file without it.
std::optional<ShellInterface> parse_shell_interface(const QByteArray &xml);

// The interface as the program carries it.
const ShellInterface &shell_interface();

// A press or an F8 as the extension reported it, with the picture it took then.
struct ShellReport
{
    enum class Kind
    {
        Press,
        Key
    };
    Kind kind = Kind::Press;
    QPoint position;
    quint32 button = 0; // Press: 1 left, 2 middle, 3 right, 8 and up extra
    QString key;        // Key: "F8"
    quint32 time_ms = 0;
    QRect screen;
    QImage picture; // Format_RGB32; null when the shell could not grab
    QPoint picture_origin;
};

// The report a signal carries. Nothing, with the reason, for a message that is not a report, is
// not from owner (the extension's unique name), does not match the interface, or whose picture
// does not hold what it claims.
std::optional<ShellReport> read_report(GDBusMessage *message, const QString &owner, QString *error);

// The pixels of a picture file: size.height() rows of stride bytes of straight RGBA (the last row
// may end after its pixels), as an image of Format_RGB32. A null image for an empty size. Throws
// PlatformError when the file does not hold them or their size is not believable.
QImage read_picture(int fd, QSize size, quint32 stride);

// A window as the extension names it.
struct ShellWindow
{
    quint64 id = 0;
    QRect frame;  // what the user sees as the window
    QRect buffer; // the client's surface, its client-side shadow included
    qint64 pid = 0;
    bool wayland = false; // a native Wayland client; false under Xwayland
    bool popup = false;   // an override-redirect menu or list, which no window manager handles
};

// The reply of WindowAt: nothing over the bare desktop. Throws PlatformError for a reply of
// another shape.
std::optional<ShellWindow> read_window(GVariant *reply);

// Where the coordinates that a window's toolkit reports through the accessibility bus begin on
// the screen. A native Wayland client knows nothing of its place on the screen: its positions
// count from its buffer's corner, client-side shadow included (measured with GTK 3: frame at
// 252,137, buffer and accessible origin at 226,114). Xwayland's clients report screen
// coordinates: nothing then.
std::optional<QPoint> accessibility_origin(const ShellWindow &window);
