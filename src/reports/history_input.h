#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// What both reports read: the history file's lines and the names in the image folder.

// The file's lines, decoded as UTF-8; CR LF, LF and CR all end a line. Throws ReportError when
// the file cannot be read or is not UTF-8.
QStringList read_history_lines(const QString &path);

// The names in an image folder, taken once per export in the order the file system lists them,
// unsorted. Every entry counts by its name alone, files and folders alike.
class RecordImageListing
{
public:
    // An absent folder holds nothing; one that cannot be read throws ReportError.
    explicit RecordImageListing(const QString &folder);

    // The first listed name that begins with seq and "_" and ends with ".png" in any case: the
    // prefix is exact, so record 001 does not take 0010_x.png.
    std::optional<QString> find(const QString &seq) const;

private:
    QStringList names;
    // For each text before a name's first "_", its first matching name. A record number holds
    // no "_", so this answers every lookup of one without walking the list.
    QHash<QString, QString> first_by_prefix;
};
