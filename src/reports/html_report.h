#pragma once

#include "platform/file_opener.h"
#include "records/record.h"
#include "reports/report_error.h"

#include <QList>
#include <QString>

// The HTML report: the records as one page, index.html, with a menu and a row per record.

inline const QString HTML_OUTPUT_FILE = QStringLiteral("index.html");

// The page for the records, in their order; image addresses are relative to page_folder. Lines
// end with the platform's line end; the last has none.
QString build_history_page(const QList<Record> &records, const QString &page_folder);

// Writes the page for the records to output_file, replacing it whole or not at all. Throws
// ReportError when it cannot be written.
void create_history_Html(const QList<Record> &records,
                         const QString &output_file = HTML_OUTPUT_FILE);

// Hands the written page to the opener; the opener's answer is printed when it comes, and told
// as the same line.
void open_html_report(FileOpener &opener, const QString &output_file = HTML_OUTPUT_FILE,
                      const ReportTold &told = {});
