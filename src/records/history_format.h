#pragma once

#include "records/record.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The history folder as it is stored: one PNG per record named "<number>_<YYYYMMDDHHMMSS>.png",
// and history.txt with one line per record: number, TAB, operation, TAB, caption. This is the one
// place where a record becomes a line or a file name and back; the rest of the program speaks
// Record.

// The history file of a history folder.
QString history_file_path(const QString &folder);

// The fields of the record's line, as the reports show them: sequence string, operation,
// caption and its extra fields.
QStringList history_fields(const Record &record);

// The record's line: its fields joined by TABs.
QString format_history_line(const Record &record);

// A record line: a sequence string of three or more digits and a TAB at its very start (records
// from 1000 on count too); then the operation, the caption and any extra fields, a missing one
// empty. Nothing for any other line, a number written with more leading zeros than its sequence
// string included.
std::optional<Record> parse_history_line(const QString &line);

// The number a stored line begins with, read from its bytes: a line that is not valid UTF-8
// still has one. Same rule as parse_history_line.
std::optional<qint64> history_line_number(const QByteArray &line);

// "<seq>_<YYYYMMDDHHMMSS>.png" for the local time at which the image is saved.
QString record_image_name(qint64 number, const QDateTime &saved_at);

// A record's image as the folder holds it.
struct RecordImageFile
{
    qint64 number = 0;
    // Invalid unless the name's digits are a date and time.
    QDateTime time_stamp;
    // The folder joined with the name.
    QString path;
};

// A record image's name: a sequence string, "_", one or more digits, ".png" in lower case.
// Nothing for any other name.
std::optional<RecordImageFile> parse_record_image_name(const QString &folder, const QString &name);

// Every record image of the folder, in the order of the directory listing. The one scan of the
// folder: the restore, deletion, retouching and the reports all find images through it.
QList<RecordImageFile> scan_record_images(const QString &folder);

// Writes a record's image to a new file: the whole image or no file. A file already there is not
// ours and is left alone; the write fails.
bool write_record_image(const QString &path, const QByteArray &png, QString *error = nullptr);

// One line of the history file as it is stored: its bytes without the line end, and its text
// when those bytes are valid UTF-8. A damaged line keeps its bytes, so that a rewrite which does
// not touch it writes it back unchanged.
struct HistoryLine
{
    QByteArray bytes;
    std::optional<QString> text;

    static HistoryLine from_bytes(const QByteArray &bytes);
};

// Every read, append and rewrite of the history file.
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
    bool exists() const;

    // Appends the record's line and the platform's line end, and first a line end when the file
    // does not end with one (it was edited by hand). Creates the file when missing. The whole
    // line or nothing: after a failed or short write the file is cut back to where it ended.
    bool append(const Record &record, QString *error = nullptr) const;

    // Every line of the file; CR LF, LF and CR all end a line. Each line is decoded on its own,
    // so one that is not valid UTF-8 costs only itself. Nothing, with the error, when the file
    // cannot be read.
    std::optional<QList<HistoryLine>> read_lines(QString *error = nullptr) const;

    // Takes out every line of these numbers; every other line stays as it is stored, a damaged
    // one included. A missing file reads as no lines.
    bool remove(const QSet<qint64> &numbers, QString *error = nullptr) const;

    // Replaces the file with the records' lines and the lines it holds for the numbers in keep,
    // ascending by number (equal numbers in that order).
    bool rewrite(const QList<Record> &records, const QSet<qint64> &keep,
                 QString *error = nullptr) const;

private:
    // The lock is held from the read to the rename, so no append in between is lost. A file that
    // cannot be read fails the update.
    template <typename Edit> bool update(const Edit &edit, QString *error) const;

    QString file_path;
};
