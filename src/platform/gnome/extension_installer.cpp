#include "extension_installer.h"

#include "platform/atspi/glib_handles.h"
#include "platform/platform_error.h"
#include "shell_link.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <gio/gio.h>

namespace {

const char *const SHELL_SCHEMA = "org.gnome.shell";

QString installed_shell_flavour()
{
    QProcess shell;
    shell.start(QStringLiteral("gnome-shell"), {QStringLiteral("--version")});
    if (!shell.waitForFinished(20000) || shell.exitStatus() != QProcess::NormalExit ||
        shell.exitCode() != 0)
        throw PlatformError(QStringLiteral("GNOME Shell が見つかりません"));
    QString why;
    const std::optional<QString> flavour =
        extension_flavour_for(QString::fromUtf8(shell.readAllStandardOutput()), &why);
    if (!flavour)
        throw PlatformError(why);
    return *flavour;
}

void copy_files(const QString &flavour, const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw PlatformError(QStringLiteral("%1 を作成できません").arg(folder));
    const QString source = QStringLiteral(":/gnome-extension/%1/%2/")
                               .arg(flavour, QLatin1String(TOREBINA_EXTENSION_UUID));
    const QStringList names = QDir(source).entryList(QDir::Files);
    if (names.isEmpty())
        throw PlatformError(QStringLiteral("プログラムに拡張機能が含まれていません"));
    for (const QString &name : names) {
        QFile in(source + name);
        QSaveFile out(folder + u'/' + name);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) ||
            out.write(in.readAll()) < 0 || !out.commit())
            throw PlatformError(
                QStringLiteral("%1 を書き込めません: %2")
                    .arg(QDir::toNativeSeparators(out.fileName()), out.errorString()));
    }
}

QStringList strings_of(GSettings *settings, const char *key)
{
    QStringList list;
    gchar **values = g_settings_get_strv(settings, key);
    for (gchar **value = values; value && *value; ++value)
        list.append(QString::fromUtf8(*value));
    g_strfreev(values);
    return list;
}

void set_strings(GSettings *settings, const char *key, const QStringList &list)
{
    std::vector<QByteArray> bytes;
    std::vector<const gchar *> values;
    for (const QString &value : list)
        bytes.push_back(value.toUtf8());
    for (const QByteArray &value : bytes)
        values.push_back(value.constData());
    values.push_back(nullptr);
    if (!g_settings_set_strv(settings, key, values.data()))
        throw PlatformError(
            QStringLiteral("GNOME の設定 %1 を書き込めません").arg(QLatin1String(key)));
}

// Returns whether the user has switched off every user extension.
bool switch_on()
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    GSettingsSchema *schema =
        source ? g_settings_schema_source_lookup(source, SHELL_SCHEMA, TRUE) : nullptr;
    // g_settings_new aborts the process for a schema that is not installed.
    if (!schema)
        throw PlatformError(QStringLiteral("GNOME Shell の設定 (org.gnome.shell) がありません"));
    g_settings_schema_unref(schema);
    const GObjectPtr<GSettings> settings(g_settings_new(SHELL_SCHEMA));
    const QString uuid = QLatin1String(TOREBINA_EXTENSION_UUID);
    QStringList enabled = strings_of(settings.get(), "enabled-extensions");
    if (!enabled.contains(uuid))
        set_strings(settings.get(), "enabled-extensions", enabled << uuid);
    QStringList disabled = strings_of(settings.get(), "disabled-extensions");
    if (disabled.removeAll(uuid) > 0)
        set_strings(settings.get(), "disabled-extensions", disabled);
    g_settings_sync();
    return g_settings_get_boolean(settings.get(), "disable-user-extensions");
}

} // namespace

std::optional<QString> extension_flavour_for(const QString &version_output, QString *why)
{
    static const QRegularExpression pattern(QStringLiteral(R"(GNOME Shell (\d+))"));
    const QRegularExpressionMatch match = pattern.match(version_output);
    if (!match.hasMatch()) {
        *why = QStringLiteral("GNOME Shell の版がわかりません");
        return std::nullopt;
    }
    const int major = match.captured(1).toInt();
    if (major >= 43 && major <= 44)
        return QStringLiteral("43");
    if (major >= 45 && major <= 48)
        return QStringLiteral("45");
    *why = QStringLiteral("GNOME Shell %1 には対応していません (43 から 48 まで)").arg(major);
    return std::nullopt;
}

bool gnome_settings_need_a_bus()
{
    const QString backend = qEnvironmentVariable("GSETTINGS_BACKEND");
    return (backend.isEmpty() || backend == QLatin1String("dconf")) &&
           session_bus_address().isEmpty();
}

QString install_gnome_extension()
{
    const QString flavour = installed_shell_flavour();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/gnome-shell/extensions/") +
                           QLatin1String(TOREBINA_EXTENSION_UUID);
    copy_files(flavour, folder);
    const bool user_extensions_off = switch_on();
    QString done = QStringLiteral("GNOME Shell の拡張機能を %1 に入れました。"
                                  "次回のログインから有効になります。")
                       .arg(QDir::toNativeSeparators(folder));
    if (user_extensions_off)
        done += QStringLiteral("ただしユーザー拡張機能がすべて無効になっています。"
                               "「拡張機能」アプリで有効にしてください。");
    return done;
}
