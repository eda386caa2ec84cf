#pragma once

#include "platform/file_opener.h"

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

// PNG bytes of an image of one colour with a black frame one pixel wide.
QByteArray framed_png(QSize size, QColor fill);

// Writes bytes to a file, creating its folder; false when it cannot.
bool write_bytes(const QString &path, const QByteArray &bytes);

// Exports the working directory's history folder as the list menu's entries do, and waits until
// the export has ended: the status texts it gave, first and last.
QStringList export_html(FileOpener &opener);
QStringList export_docx(FileOpener &opener);
QStringList export_pdf(FileOpener &opener);
QStringList export_markdown(FileOpener &opener);
