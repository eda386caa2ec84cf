#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The one owner of every read, append and rewrite of the history file.
//
// Capture workers append from their own threads while deletion and bulk editing rewrite the
// file on the GUI thread. An append is one write() of the whole line to a file opened for
// appending; appends and rewrites take one lock (a mutex in this process, flock() across
// processes), and a rewrite renames a flushed temporary file over the original, so a line is
// never torn, interleaved or lost, and a crash leaves the old or the new file.
class HistoryFile
{
public:
    explicit HistoryFile(const QString &path);

    const QString &path() const { return file_path; }

    // Appends one record line and the platform's line end. Creates the file when missing.
    bool append(const QString &line, QString *error = nullptr) const;

    // Every line of the file, its line end removed; CR LF, LF and CR all end a line.
    // Nothing, with the error, when the file cannot be read or is not valid UTF-8.
    std::optional<QStringList> read_lines(QString *error = nullptr) const;

    // Replaces the whole file with the lines that edit makes of the current ones. The lock is
    // held from the read to the rename, so no append in between is lost. A file that is
    // missing reads as no lines; one that cannot be read fails the update.
    bool update(const std::function<QStringList(const QStringList &)> &edit,
                QString *error = nullptr) const;

private:
    QString file_path;
};
