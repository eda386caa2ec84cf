#pragma once

#include "records/record.h"

#include <QList>
#include <QString>

// The Markdown report: the whole history as CommonMark, history_report.md, for wikis and
// repositories, with each picture linked relative to the working folder.

inline const QString MARKDOWN_OUTPUT_FILE = QStringLiteral("history_report.md");

// Text that a CommonMark reader, GitHub's dialect included, shows literally: every character
// that could start emphasis, a link, an image, raw HTML, an entity, code, strike-through or a
// heading's end is escaped, and so is a leading list or block marker. Line breaks become blanks.
QString escape_markdown_text(const QString &text);

// A relative file path as a link destination: everything but unreserved characters and "/"
// percent-encoded as UTF-8, so that blanks, parentheses and non-ASCII names link as they are.
QString markdown_link_destination(const QString &relative_path);

// A title, then per record a level-2 heading with its fields and its picture, in the given
// order; picture links are relative to document_folder. Lines end with LF.
QString build_history_markdown(const QList<Record> &records, const QString &document_folder);

// Writes the document of the records, ascending by number, to output_file: aside and renamed
// into place. Throws ReportError naming the file when it cannot; a file already there is then
// left as it was.
void write_history_markdown(const QList<Record> &records,
                            const QString &output_file = MARKDOWN_OUTPUT_FILE);
