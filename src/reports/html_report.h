#pragma once

#include "platform/file_opener.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The HTML report: the whole history as one page, index.html, opened in the browser.

inline const QString HTML_INPUT_FOLDER = QStringLiteral("history");
inline const QString HTML_OUTPUT_FILE = QStringLiteral("index.html");

// A record's image as an address relative to the page, or nothing.
using ImageAddressLookup = std::function<std::optional<QString>(const QString &seq)>;

// The page for the history file's lines (line ends already removed), in their order; lines that
// are not record lines are left out. Lines end with the platform's line end; the last has none.
QString build_history_page(const QStringList &lines, const ImageAddressLookup &find_image);

// Writes the page for input_folder's history file to output_file and hands it to the opener;
// prints the outcome lines. Throws on a failure that ends the export (a history file that is not
// UTF-8, an unreadable image folder, a page that cannot be written).
void create_history_Html(FileOpener &opener, const QString &input_folder = HTML_INPUT_FOLDER,
                         const QString &output_file = HTML_OUTPUT_FILE);

// create_history_Html with its defaults, printing a failure as one line instead of throwing.
void run_html_creator(FileOpener &opener);
