#pragma once

#include <QString>
#include <QStringList>

// Splits text at CR LF, LF and CR, as every text file of the program is read; a final line end
// does not start another line.
QStringList split_text_lines(const QString &text);
