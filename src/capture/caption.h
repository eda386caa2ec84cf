#pragma once

#include <QString>

// The blanks that remove_spaces takes out: a run of white space (Unicode's, the ideographic space
// included) goes where a kana, a kanji or a full-width form stands on either side of it, or at
// either end; any other run becomes one space. OCR puts blanks between Japanese characters, but
// "Save As" keeps its space.
QString remove_unneeded_spaces(const QString &text);

// A caption is one line: line breaks and tabs become blanks; with remove_spaces the blanks beside
// Japanese characters go and other runs of blanks become one (remove_unneeded_spaces), else the
// ends are trimmed. An empty text gives the
// coordinate caption, which is not cleaned further.
QString clean_caption(const QString &text, qint64 click_x, qint64 click_y, bool remove_spaces);

// Which reader gave the caption: 'o' gave it, 'x' was on and did not, '-' was off.
QString status_tag(char uia, char ocr);
inline const QString ERROR_TAG = QStringLiteral("ERROR");

// The status text for a finished capture: success when a reader gave the caption.
QString capture_status_message(const QString &tag);
