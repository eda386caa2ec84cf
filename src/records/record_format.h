#pragma once

#include "core/constants.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The formats that tie a record's image file, its history line and its list entry together.

inline const QString UNKNOWN_OPERATION = QStringLiteral("(不明の操作)");

// Decimal, zero-padded to at least three digits: 7 gives "007", 1000 gives "1000".
QString sequence_string(qint64 number);

// The number of a sequence string of three or more digits, as the recognisers take them; nothing
// for any other text and for numbers too large to count on from.
std::optional<qint64> record_number(const QString &seq);

// Sequence string, TAB, operation type, TAB, caption; always three fields.
QString make_record_line(const QString &seq, const QString &action, const QString &caption);

struct RecordFields
{
    QString seq;
    QString action;
    QString caption;
};

// The first three TAB-separated fields of a record line; a missing field is empty.
RecordFields split_record_line(const QString &line);

// "<seq>_<YYYYMMDDHHMMSS>.png" for the local time at which the image is saved.
QString make_image_name(const QString &seq, const QDateTime &saved_at);

// The history folder joined with a file name, normalised.
QString history_image_path(const QString &file_name, const QString &folder = IMG_DIR);

// The first entry of the folder, in listing order, named "<seq>_…png" (case-sensitive).
std::optional<QString> get_image_path_by_seq(const QString &seq_str,
                                             const QString &folder = IMG_DIR);

QString format_list_item_text(const QString &seq, const QString &action, const QString &comment);

struct ListItemParts
{
    std::optional<QString> seq;
    std::optional<QString> action;
    QString caption;
};

// The inverse of format_list_item_text, as far as captions with runs of blanks allow.
ListItemParts parse_list_item_text(const QString &display_text);

// The restore's image names: three or more digits, "_", digits, ".png". The digits out.
std::optional<QString> match_record_image_name(const QString &file_name);

// The reports' record lines: three or more digits and a TAB at the start, so records from 1000
// on are exported too. The digits out.
std::optional<QString> match_record_line(const QString &line);

// The blanks that remove_spaces takes out: a run of white space (Unicode's, the ideographic space
// included) goes where a kana, a kanji or a full-width form stands on either side of it, or at
// either end; any other run becomes one space. OCR puts blanks between Japanese characters, but
// "Save As" keeps its space.
QString remove_unneeded_spaces(const QString &text);

// A finished capture's line as the window keeps it: with remove_spaces, the caption without its
// unneeded blanks and the line rebuilt from its three fields; otherwise unchanged.
QString shown_record_line(const QString &record_line, bool remove_spaces);
