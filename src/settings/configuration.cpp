#include "configuration.h"

#include "core/constants.h"
#include "core/diagnostics.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A copy renamed into place: an older backup is replaced whole or not at all.
bool keep_copy(const QString &from, const QString &to, QString *error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = from + QStringLiteral(": ") + source.errorString();
        return false;
    }
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        *error = from + QStringLiteral(": ") + source.errorString();
        return false;
    }
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() ||
        !target.commit()) {
        *error = to + QStringLiteral(": ") + target.errorString();
        return false;
    }
    return true;
}

} // namespace

void load_configuration(Configuration &configuration, const QString &path)
{
    configuration.keep_user_file =
        load_settings_from_ini(configuration.current_config, configuration.show_frame_var, path) ==
        SettingsLoad::Failed;
}

bool save_configuration(Configuration &configuration, const QString &path)
{
    const QString file = path.isEmpty() ? INI_FILE : path;
    if (configuration.keep_user_file && QFileInfo::exists(file)) {
        const QString backup = file + QStringLiteral(".bak");
        QString error;
        if (!keep_copy(file, backup, &error)) {
            print_diagnostic(QStringLiteral("INI保存エラー"),
                             QStringLiteral("読み込めなかった設定ファイルを退避できないため、"
                                            "上書きしません (%1)")
                                 .arg(error));
            return false;
        }
        print_diagnostic(QStringLiteral("INI退避"),
                         QStringLiteral("読み込めなかった設定ファイルを %1 として残しました")
                             .arg(QFileInfo(backup).fileName()));
    }
    configuration.keep_user_file = false;
    return save_settings_to_ini(configuration.current_config, file);
}
