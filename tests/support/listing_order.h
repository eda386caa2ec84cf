#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <dirent.h>

// The names of a folder in the order the directory listing returns them, which is the order the
// program's own lookups go by.
inline QStringList listing_order(const QString &folder)
{
    QStringList names;
    if (DIR *dir = opendir(QFile::encodeName(folder).constData())) {
        while (const dirent *entry = readdir(dir))
            names.append(QFile::decodeName(entry->d_name));
        closedir(dir);
    }
    return names;
}
