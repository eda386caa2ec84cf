#pragma once

#include <QString>

// Every Unicode white-space character removed, the ideographic space included.
QString remove_all_whitespace(const QString &text);

// A caption is one line: line breaks and tabs become blanks; with remove_spaces every white-space
// character goes (words run together), else the ends are trimmed. An empty text gives the
// coordinate caption, which is not cleaned further.
QString clean_caption(const QString &text, qint64 click_x, qint64 click_y, bool remove_spaces);

// Which reader gave the caption: 'o' gave it, 'x' was on and did not, '-' was off.
QString status_tag(char uia, char ocr);
inline const QString ERROR_TAG = QStringLiteral("ERROR");

// The status text for a finished capture: success when a reader gave the caption.
QString capture_status_message(const QString &tag);
