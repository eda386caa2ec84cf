#include "records_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString system_error(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

RecordsFolder refused(const QString &error, int exit_status)
{
    return {QString(), error, exit_status};
}

RecordsFolder usable(const QString &folder)
{
    const QFileInfo info(folder);
    const QString shown = QDir::toNativeSeparators(folder);
    if (!info.isDir())
        return refused(QStringLiteral("%1 はフォルダではありません").arg(shown),
                       EXIT_FOLDER_NOT_MADE);
    // The settings, the history and the reports are all read and written there.
    if (::access(QFile::encodeName(folder).constData(), R_OK | W_OK | X_OK) != 0)
        return refused(QStringLiteral("%1 に書き込めません: %2").arg(shown, system_error(errno)),
                       EXIT_FOLDER_NOT_WRITABLE);
    return {folder, QString(), 0};
}

RecordsFolder made(const QString &folder, bool with_parents)
{
    const QFileInfo info(folder);
    const QString shown = QDir::toNativeSeparators(folder);
    if (info.exists() || info.isSymLink())
        return usable(folder);
    const QString parent = info.absolutePath();
    if (!with_parents && !QFileInfo(parent).isDir())
        return refused(QStringLiteral("%1 を作成できません: フォルダ %2 がありません")
                           .arg(shown, QDir::toNativeSeparators(parent)),
                       EXIT_FOLDER_NOT_MADE);
    if (with_parents && !QDir().mkpath(parent))
        return refused(QStringLiteral("%1 を作成できません").arg(shown), EXIT_FOLDER_NOT_MADE);
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST)
        return refused(QStringLiteral("%1 を作成できません: %2").arg(shown, system_error(errno)),
                       EXIT_FOLDER_NOT_MADE);
    return usable(folder);
}

} // namespace

QString documents_records_folder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir::cleanPath(QDir(documents).absoluteFilePath(DOCUMENTS_SUBFOLDER));
}

RecordsFolder prepare_records_folder(const StartOptions &options)
{
    if (!options.error.isEmpty())
        return refused(options.error, EXIT_BAD_COMMAND_LINE);
    switch (options.records) {
    case StartOptions::Records::WorkingFolder:
        return {};
    case StartOptions::Records::Documents:
        return made(documents_records_folder(), true);
    case StartOptions::Records::Chosen:
        return made(QDir::cleanPath(QDir::current().absoluteFilePath(options.chosen_folder)),
                    false);
    }
    return {};
}
