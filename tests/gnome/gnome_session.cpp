#include "gnome/gnome_session.h"

#include "desktop/child_process.h"
#include "e2e/e2e_common.h"
#include "e2e/screen_check.h"
#include "support/build_paths.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>

namespace {

GDBusConnection *private_bus()
{
    return g_dbus_connection_new_for_address_sync(
        g_getenv("DBUS_SESSION_BUS_ADDRESS"),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

GVariant *call_sync(GDBusConnection *bus, const char *name, const QString &path,
                    const char *interface, const char *method, GVariant *parameters,
                    int timeout_ms = 10000)
{
    return g_dbus_connection_call_sync(bus, name, path.toUtf8().constData(), interface, method,
                                       parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, timeout_ms,
                                       nullptr, nullptr);
}

QRect rect_of(const QJsonArray &values, int first)
{
    return QRect(values.at(first).toInt(), values.at(first + 1).toInt(),
                 values.at(first + 2).toInt(), values.at(first + 3).toInt());
}

} // namespace

GnomeShell::GnomeShell() : bus(private_bus()) {}

GnomeShell::~GnomeShell()
{
    if (bus)
        g_object_unref(bus);
}

std::optional<QString> GnomeShell::eval(const QString &javascript)
{
    if (!bus)
        return std::nullopt;
    GVariant *reply =
        call_sync(bus, "org.gnome.Shell", QStringLiteral("/org/gnome/Shell"), "org.gnome.Shell",
                  "Eval", g_variant_new("(s)", javascript.toUtf8().constData()));
    if (!reply)
        return std::nullopt;
    gboolean ok = FALSE;
    const gchar *result = nullptr;
    g_variant_get(reply, "(b&s)", &ok, &result);
    const QString text = QString::fromUtf8(result);
    g_variant_unref(reply);
    if (!ok)
        return std::nullopt;
    return text;
}

QImage GnomeShell::screenshot(const QRect &area)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("screen.png"));
    GVariant *reply =
        call_sync(bus, "org.gnome.Shell.Screenshot", QStringLiteral("/org/gnome/Shell/Screenshot"),
                  "org.gnome.Shell.Screenshot", "ScreenshotArea",
                  g_variant_new("(iiiibs)", area.x(), area.y(), area.width(), area.height(), FALSE,
                                path.toUtf8().constData()));
    if (!reply)
        return {};
    g_variant_unref(reply);
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

std::optional<GnomeShell::Window> GnomeShell::window_of(pid_t pid)
{
    const QString script =
        QStringLiteral("(() => { const w = global.get_window_actors().map(a => "
                       "a.meta_window).find(w => w.get_pid() === %1 && "
                       "w.get_frame_rect().width > 0); if (!w) return null; "
                       "const f = w.get_frame_rect(), b = w.get_buffer_rect(), "
                       "c = w.frame_rect_to_client_rect(f); return [f.x, f.y, f.width, "
                       "f.height, b.x, b.y, b.width, b.height, c.x, c.y, c.width, c.height]; "
                       "})()")
            .arg(pid);
    std::optional<Window> found;
    wait_until(
        [&] {
            const std::optional<QString> result = eval(script);
            const QJsonArray values =
                result ? QJsonDocument::fromJson(result->toUtf8()).array() : QJsonArray();
            if (values.size() == 12)
                found = Window{rect_of(values, 0), rect_of(values, 4), rect_of(values, 8)};
            return found.has_value();
        },
        10000);
    return found;
}

bool GnomeShell::move_window(pid_t pid, QPoint frame_corner)
{
    const std::optional<QString> moved =
        eval(QStringLiteral("(() => { const w = global.get_window_actors().map(a => a.meta_window)"
                            ".find(w => w.get_pid() === %1); if (!w) return false; "
                            "w.move_frame(true, %2, %3); return true; })()")
                 .arg(pid)
                 .arg(frame_corner.x())
                 .arg(frame_corner.y()));
    if (moved != QStringLiteral("true"))
        return false;
    return wait_until(
        [&] {
            const std::optional<Window> window = window_of(pid);
            return window && window->frame.topLeft() == frame_corner;
        },
        10000);
}

RemoteInput::RemoteInput() : bus(private_bus())
{
    if (!bus)
        return;
    GVariant *created = call_sync(bus, "org.gnome.Mutter.RemoteDesktop",
                                  QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                  "org.gnome.Mutter.RemoteDesktop", "CreateSession", nullptr);
    if (!created)
        return;
    const gchar *path = nullptr;
    g_variant_get(created, "(&o)", &path);
    session = QString::fromUtf8(path);
    g_variant_unref(created);

    GVariant *id = call_sync(
        bus, "org.gnome.Mutter.RemoteDesktop", session, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.gnome.Mutter.RemoteDesktop.Session", "SessionId"));
    if (!id)
        return;
    GVariant *value = nullptr;
    g_variant_get(id, "(v)", &value);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "remote-desktop-session-id", value);
    g_variant_unref(id);
    GVariant *cast = call_sync(
        bus, "org.gnome.Mutter.ScreenCast", QStringLiteral("/org/gnome/Mutter/ScreenCast"),
        "org.gnome.Mutter.ScreenCast", "CreateSession", g_variant_new("(a{sv})", &properties));
    if (!cast)
        return;
    const gchar *cast_path = nullptr;
    g_variant_get(cast, "(&o)", &cast_path);
    GVariant *recorded = call_sync(bus, "org.gnome.Mutter.ScreenCast", QString::fromUtf8(cast_path),
                                   "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor",
                                   g_variant_new("(sa{sv})", "", nullptr));
    g_variant_unref(cast);
    if (!recorded)
        return;
    const gchar *stream_path = nullptr;
    g_variant_get(recorded, "(&o)", &stream_path);
    const QString found = QString::fromUtf8(stream_path);
    g_variant_unref(recorded);
    if (call(QStringLiteral("Start"), nullptr))
        stream = found;
}

RemoteInput::~RemoteInput()
{
    if (!session.isEmpty())
        call(QStringLiteral("Stop"), nullptr);
    if (bus)
        g_object_unref(bus);
}

bool RemoteInput::call(const QString &method, GVariant *parameters)
{
    GVariant *reply = call_sync(bus, "org.gnome.Mutter.RemoteDesktop", session,
                                "org.gnome.Mutter.RemoteDesktop.Session",
                                method.toUtf8().constData(), parameters);
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

bool RemoteInput::move(QPoint to)
{
    return call(
        QStringLiteral("NotifyPointerMotionAbsolute"),
        g_variant_new("(sdd)", stream.toUtf8().constData(), double(to.x()), double(to.y())));
}

bool RemoteInput::press(int button, bool down)
{
    // Linux input codes: BTN_LEFT, BTN_MIDDLE, BTN_RIGHT.
    const int code = button == 3 ? 0x111 : button == 2 ? 0x112 : 0x110;
    return call(QStringLiteral("NotifyPointerButton"), g_variant_new("(ib)", code, gboolean(down)));
}

bool RemoteInput::click(QPoint at, int button)
{
    if (!move(at))
        return false;
    QThread::msleep(60);
    return press(button, true) && press(button, false);
}

bool RemoteInput::key(quint32 keysym)
{
    return call(QStringLiteral("NotifyKeyboardKeysym"), g_variant_new("(ub)", keysym, TRUE)) &&
           call(QStringLiteral("NotifyKeyboardKeysym"), g_variant_new("(ub)", keysym, FALSE));
}

std::optional<QRect> wait_for_colour_block(GnomeShell &shell, QRgb colour, int timeout_ms)
{
    return wait_for_toggle_in([&] { return shell.screenshot(QRect(0, 0, 1920, 1080)); }, colour,
                              timeout_ms);
}

GtkFixture::GtkFixture(bool wayland, const QString &title)
    : process({QStringLiteral("gjs"), build_paths::gtk_fixture(), title}, QDir::tempPath(),
              {wayland ? QStringLiteral("GDK_BACKEND=wayland") : QStringLiteral("GDK_BACKEND=x11")})
{
    while (const std::optional<QString> line = process.read_line(30000)) {
        if (*line == QLatin1String("READY")) {
            is_ready = true;
            return;
        }
        const QStringList parts = line->split(u' ');
        if (parts.size() == 5)
            places.insert(parts[0], QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(),
                                          parts[4].toInt()));
    }
}
