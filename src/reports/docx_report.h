#pragma once

#include "platform/file_opener.h"
#include "records/record.h"
#include "reports/report_error.h"

#include <QList>
#include <QString>
#include <cstdint>

// The Word report: for each record a level-1 heading with its fields and its picture, 150 mm
// wide, in history_report.docx.

inline const QString DOCX_OUTPUT_FILE = QStringLiteral("history_report.docx");
inline constexpr std::int64_t PICTURE_WIDTH_EMU = 150 * 36000;

// Writes the document for the records to output_file, replacing it whole or not at all. Throws
// ReportError on any failure (a picture that cannot be read, a file that cannot be written),
// before anything is saved.
void create_history_Docx(const QList<Record> &records,
                         const QString &output_file = DOCX_OUTPUT_FILE);

// Prints the document's path and hands it to the opener; the opener's answer is printed when it
// comes, and told as the same line.
void _open_in_word(FileOpener &opener, const QString &output_file = DOCX_OUTPUT_FILE,
                   const ReportTold &told = {});
