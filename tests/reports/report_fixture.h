#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>

// PNG bytes of an image of one colour with a black frame one pixel wide.
QByteArray framed_png(QSize size, QColor fill);

// Writes bytes to a file, creating its folder; false when it cannot.
bool write_bytes(const QString &path, const QByteArray &bytes);
