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

// Whether the bus launcher runs, asked of the session bus itself: any request to the launcher
// would start it.
std::optional<bool> launcher_running(GDBusConnection *bus, QString *failure)
{
    GErrorHolder error;
    GVariant *reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.a11y.Bus"), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, DBUS_TIMEOUT_MS, nullptr, error.out());
    if (!reply) {
        if (failure)
            *failure = QStringLiteral("D-Bus セッションバスに問い合わせできません: %1")
                           .arg(error.message());
        return std::nullopt;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

// The switch as the running launcher holds it, or nothing when it does not answer.
std::optional<bool> launcher_switch(GDBusConnection *bus, QString *failure)
{
    GErrorHolder error;
    GVariant *reply = g_dbus_connection_call_sync(
        bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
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

// The desktop setting that a launcher starts with (and writes when the switch changes); off
// where the desktop's schemas are not installed.
bool desktop_switch_setting()
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    const std::unique_ptr<GSettingsSchema, void (*)(GSettingsSchema *)> schema(
        g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE),
        g_settings_schema_unref);
    if (!schema || !g_settings_schema_has_key(schema.get(), "toolkit-accessibility"))
        return false;
    const GObjectPtr<GSettings> settings(g_settings_new_full(schema.get(), nullptr, nullptr));
    return settings && g_settings_get_boolean(settings.get(), "toolkit-accessibility");
}

// The switch before this program touched it. A Qt 6.4 application reads it once, when the
// launcher appears on the session bus, and never hears of a change: the launcher must not be
// started by a question, or an application that asks in that moment finds it off for good (a Qt
// window started before this program never published its tree in 4 of 6 runs). So a launcher
// not yet running is not asked; it will start with the desktop's setting.
std::optional<bool> accessibility_switch(QString *failure)
{
    const GObjectPtr<GDBusConnection> bus = session_bus(failure);
    if (!bus)
        return std::nullopt;
    const std::optional<bool> running = launcher_running(bus.get(), failure);
    if (!running)
        return std::nullopt;
    return *running ? launcher_switch(bus.get(), failure) : desktop_switch_setting();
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
    // the accessibility bus, with the switch on before any application can read it. It stays
    // on when the program ends, as a screen reader leaves it: a Qt application reads it only
    // when it starts, so one started while it was off is never read, in this run or the next.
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
    return {std::make_shared<AtspiUiaClient>(std::move(windows)), QString()};
}
