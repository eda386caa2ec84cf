#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

// What of a record is on disk.
enum class RecordState
{
    Saved,     // its image file and its history line
    ImageOnly, // an image file without a history line: shown with the placeholder operation
    Failed,    // a capture that did not reach the disk whole: shown for this run only
};

// One record: a click's picture and caption. Its number is its identity everywhere in the
// program; the history file's tab-separated line exists only in history_format.
struct Record
{
    qint64 number = 0;
    // When its image was saved; invalid when the image's name does not say.
    QDateTime time_stamp;
    QString operation;
    QString caption;
    // Its image's path; empty when it has none.
    QString image_file;
    RecordState state = RecordState::Saved;
    // Fields after the caption in a hand-edited history line: the reports show them, a bulk edit
    // drops them.
    QStringList extra_fields;
    // Where the click lies in the image, in its pixels: known to the capture that made the
    // record, not kept in the files.
    std::optional<QPoint> click;

    bool operator==(const Record &) const = default;
};
Q_DECLARE_METATYPE(Record)

inline const QString LEFT_CLICK = QStringLiteral("L-Click");
inline const QString RIGHT_CLICK = QStringLiteral("R-Click");
// The operation of an image found without a history line.
inline const QString UNKNOWN_OPERATION = QStringLiteral("(不明の操作)");

// A number as the window and the files show it: decimal, zero-padded to at least three digits
// (7 gives "007", 1000 gives "1000").
inline QString sequence_string(qint64 number)
{
    return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}
