#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// One line of the history file as it is stored: its bytes without the line end, and its text
// when those bytes are valid UTF-8. A damaged line keeps its bytes, so that a rewrite which does
// not touch it writes it back unchanged.
struct HistoryLine
{
    QByteArray bytes;
    std::optional<QString> text;

    static HistoryLine from_text(const QString &text);
    static HistoryLine from_bytes(const QByteArray &bytes);

    // The first TAB-separated field, when the line has a TAB. Readable also when the rest of the
    // line is not valid UTF-8: a record number is plain digits.
    std::optional<QString> first_field() const;
};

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

    // Appends one record line and the platform's line end, and first a line end when the file
    // does not end with one (it was edited by hand). Creates the file when missing. The whole
    // line or nothing: after a failed or short write the file is cut back to where it ended.
    bool append(const QString &line, QString *error = nullptr) const;

    // Every line of the file; CR LF, LF and CR all end a line. Each line is decoded on its own,
    // so one that is not valid UTF-8 costs only itself. Nothing, with the error, when the file
    // cannot be read.
    std::optional<QList<HistoryLine>> read_lines(QString *error = nullptr) const;

    // Replaces the whole file with the lines that edit makes of the current ones. The lock is
    // held from the read to the rename, so no append in between is lost. A file that is
    // missing reads as no lines; one that cannot be read fails the update.
    bool update(const std::function<QList<HistoryLine>(const QList<HistoryLine> &)> &edit,
                QString *error = nullptr) const;

private:
    QString file_path;
};
