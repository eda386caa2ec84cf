#pragma once

#include "records/record.h"

#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>

// The PDF report: the whole history on A4 pages, for each record a heading with its fields and
// its picture, with one bookmark per record; the text searchable, the pictures lossless.

inline const QString PDF_OUTPUT_FILE = QStringLiteral("history_report.pdf");

// The size a picture is shown at, in millimetres: at most 150 mm wide, never more than 0.2 mm per
// image pixel, and shrunk further, in proportion, to be at most max_height_mm high.
QSizeF pdf_picture_size_mm(QSize pixels, double max_height_mm);

// The family of the Japanese font the text is set in, as fontconfig finds it. Throws ReportError
// when fontconfig knows no font with Japanese.
QString pdf_text_font_family();

// Writes the records, ascending by number, to output_file: aside and renamed into place, so that
// a failure leaves a file already there as it was. Throws ReportError naming the file at fault.
void write_history_pdf(const QList<Record> &records, const QString &output_file = PDF_OUTPUT_FILE);
