#include "atspi_backend.h"
#include "atspi_uia_client.h"
#include "glib_handles.h"

#include <QFileInfo>
#include <atspi/atspi.h>
#include <gio/gio.h>
#include <mutex>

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

// Qt and GTK applications publish their accessibility trees only while this is true (Qt
// applications otherwise only with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1). Setting it also
// starts the accessibility bus.
bool enable_accessibility(QString *failure)
{
    GErrorHolder error;
    const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!bus) {
        *failure = QStringLiteral("D-Bus セッションバスに接続できません: %1").arg(error.message());
        return false;
    }
    GVariant *reply = g_dbus_connection_call_sync(
        bus.get(), "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
        g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)),
        nullptr, G_DBUS_CALL_FLAGS_NONE, DBUS_TIMEOUT_MS, nullptr, error.out());
    if (!reply) {
        *failure =
            QStringLiteral("アクセシビリティバスを有効にできません: %1").arg(error.message());
        return false;
    }
    g_variant_unref(reply);
    return true;
}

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
    QString failure;
    if (!enable_accessibility(&failure))
        return {nullptr, failure};
    if (const int status = init_atspi_once(); status != 0)
        return {nullptr, QStringLiteral("atspi_init() が %1 を返しました").arg(status)};
    return {std::make_shared<AtspiUiaClient>(std::move(windows)), QString()};
}
