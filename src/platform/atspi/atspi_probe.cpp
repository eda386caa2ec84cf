#include "atspi_backend.h"
#include "atspi_uia_client.h"
#include "glib_handles.h"

#include <QFileInfo>
#include <atspi/atspi.h>
#include <gio/gio.h>
#include <mutex>
#include <optional>

namespace {

constexpr int DBUS_TIMEOUT_MS = 5000;

// GIO and libdbus would otherwise try to autolaunch a bus of their own, leaving a daemon
// behind; a session bus is one named in the environment or the user's runtime folder.
bool session_bus_named()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

GObjectPtr<GDBusConnection> session_bus(QString *failure)
{
    GErrorHolder error;
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!bus && failure)
        *failure = QStringLiteral("D-Bus セッションバスに接続できません: %1").arg(error.message());
    return bus;
}

// The switch as it stands, or nothing when the bus does not answer.
std::optional<bool> accessibility_switch(QString *failure)
{
    const GObjectPtr<GDBusConnection> bus = session_bus(failure);
    if (!bus)
        return std::nullopt;
    GErrorHolder error;
    GVariant *reply = g_dbus_connection_call_sync(
        bus.get(), "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, DBUS_TIMEOUT_MS, nullptr, error.out());
    if (!reply) {
        if (failure)
            *failure = QStringLiteral("アクセシビリティバスに問い合わせできません: %1")
                           .arg(error.message());
        return std::nullopt;
    }
    GVariant *value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool on = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
                    g_variant_get_boolean(value);
    if (value)
        g_variant_unref(value);
    g_variant_unref(reply);
    return on;
}

} // namespace

bool set_accessibility_switch(bool on, QString *failure)
{
    const GObjectPtr<GDBusConnection> bus = session_bus(failure);
    if (!bus)
        return false;
    GErrorHolder error;
    GVariant *reply = g_dbus_connection_call_sync(
        bus.get(), "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
        g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(on)), nullptr,
        G_DBUS_CALL_FLAGS_NONE, DBUS_TIMEOUT_MS, nullptr, error.out());
    if (!reply) {
        if (failure)
            *failure =
                QStringLiteral("アクセシビリティバスを有効にできません: %1").arg(error.message());
        return false;
    }
    g_variant_unref(reply);
    return true;
}

namespace {

// libatspi may be initialised once per process; a second atspi_init() only reports 1.
int init_atspi_once()
{
    static std::once_flag once;
    static int status = -1;
    std::call_once(once, [] {
        status = atspi_init();
        atspi_set_timeout(250, 250);
    });
    return status;
}

} // namespace

AtspiProbe probe_atspi(std::shared_ptr<WindowSystem> windows)
{
    if (!windows)
        return {nullptr, QStringLiteral("X ディスプレイに接続できません")};
    // Without a bus atspi_init() fails, and libatspi's next call aborts the process.
    if (!session_bus_named())
        return {nullptr, QStringLiteral("D-Bus セッションバスがありません")};
    // Qt and GTK applications publish their trees only while the switch is on, and Chromium
    // registers on the bus only when it finds it on at its own start (a later change goes
    // unnoticed), so it goes on now rather than when recording starts. Setting it also starts
    // the accessibility bus; the bus launcher writes it into the desktop's settings, so it goes
    // back off with the client when it was off.
    QString failure;
    const std::optional<bool> was_on = accessibility_switch(&failure);
    if (!was_on)
        return {nullptr, failure};
    if (!*was_on && !set_accessibility_switch(true, &failure))
        return {nullptr, failure};
    if (const int status = init_atspi_once(); status != 0) {
        if (!*was_on)
            set_accessibility_switch(false, nullptr);
        return {nullptr, QStringLiteral("atspi_init() が %1 を返しました").arg(status)};
    }
    return {std::make_shared<AtspiUiaClient>(std::move(windows), !*was_on), QString()};
}
