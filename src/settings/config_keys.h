#pragma once

#include <QString>

// The keys of the configuration map, as the settings file spells them. Code names a key only
// through these: a misspelt key does not compile, where a misspelt string read as a silent
// default.
namespace config_key {

inline const QString WIN_GEOMETRY = QStringLiteral("win_geometry");
inline const QString SASH_POS = QStringLiteral("sash_pos");
inline const QString THUMB_HEIGHT = QStringLiteral("thumb_height");
inline const QString SHOW_FRAME = QStringLiteral("show_frame");
inline const QString TARGET = QStringLiteral("target");
inline const QString WIDTH = QStringLiteral("width");
inline const QString HEIGHT = QStringLiteral("height");
inline const QString LINE_WIDTH = QStringLiteral("line_width");
inline const QString LINE_COLOR = QStringLiteral("line_color");
inline const QString CAPTURE_CURSOR = QStringLiteral("capture_cursor");
inline const QString USE_OCR = QStringLiteral("use_ocr");
inline const QString USE_UIA = QStringLiteral("use_uia");
inline const QString OCR_ALL_TEXT = QStringLiteral("ocr_all_text");
inline const QString REMOVE_SPACES = QStringLiteral("remove_spaces");
inline const QString AUTO_TRANSLATE = QStringLiteral("auto_translate");
inline const QString BG_FAST_LOAD = QStringLiteral("bg_fast_load");
inline const QString READ_ALL_IN_BORDER = QStringLiteral("read_all_in_border");
inline const QString ENABLE_HEADER_FALLBACK = QStringLiteral("enable_header_fallback");

} // namespace config_key
