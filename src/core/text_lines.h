#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Splits text at CR LF, LF and CR, as every text file of the program is read; a final line end
// does not start another line.
QStringList split_text_lines(const QString &text);

// The same split on the bytes of a UTF-8 file, before decoding: CR and LF never occur inside a
// multi-byte character, so a line that is not valid UTF-8 damages no other line.
QList<QByteArray> split_byte_lines(const QByteArray &bytes);
