#pragma once

#include "desktop/atspi_find.h"
#include "e2e/e2e_common.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>

// Every file and folder under folder: bytes and time of change, so that a touch shows too.
inline QMap<QString, QString> snapshot(const QString &folder)
{
    QMap<QString, QString> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QString value = QString::number(info.lastModified().toMSecsSinceEpoch());
        if (info.isFile()) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            value += u' ' + QString::fromLatin1(file.readAll().toHex());
        }
        entries.insert(path.mid(folder.size()), value);
    }
    return entries;
}

// The program's window as a screen reader sees it.
class ProgramUi
{
public:
    explicit ProgramUi(pid_t pid) : pid(pid) {}

    QStringList names(AtspiRole role) const
    {
        const AccessiblePtr app = application_of(pid);
        return app ? names_of(app.get(), role) : QStringList();
    }
    // The first name of this role that accept takes, once one shows.
    std::optional<QString> wait_for(AtspiRole role,
                                    const std::function<bool(const QString &)> &accept) const
    {
        std::optional<QString> found;
        wait_until(
            [&] {
                for (const QString &name : names(role)) {
                    if (accept(name)) {
                        found = name;
                        return true;
                    }
                }
                return false;
            },
            DEADLINE_MS);
        return found;
    }
    std::optional<QString> wait_for_status(const QString &start) const
    {
        return wait_for(ATSPI_ROLE_LABEL,
                        [&](const QString &name) { return name.startsWith(start); });
    }
    bool wait_for_entry(const QString &text) const
    {
        return wait_for(ATSPI_ROLE_LIST_ITEM, [&](const QString &name) { return name == text; })
            .has_value();
    }

private:
    pid_t pid;
};
