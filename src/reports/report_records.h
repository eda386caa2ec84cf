#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// One record as the PDF and Markdown reports take it: what a report shows, nothing of the file
// it came from.
struct ReportRecord
{
    qint64 number = 0;
    // As the history file writes it: "007", "1000".
    QString seq;
    // From the image's name "<seq>_<YYYYMMDDHHMMSS>.png"; invalid when the name holds none.
    QDateTime time_stamp;
    QString operation;
    QString caption;
    // The image file, relative to the working directory as the folder was given; empty when the
    // record has none.
    QString image_path;
};

// The heading of a record, as the Word document writes it: its fields joined by two blanks.
QString report_heading(const ReportRecord &record);

// The records of input_folder's history file in ascending order of number; lines with one
// number keep the file's order. Fields after the caption (a damaged line) join the caption as
// the Word document shows them. Throws ReportError when the file or the folder cannot be read or
// the file is not UTF-8; the file must exist.
QList<ReportRecord> read_report_records(const QString &input_folder);
