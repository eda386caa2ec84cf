#pragma once

#include "platform/uia_client.h"

#include <QString>
#include <optional>

// The caption of the element under a screen point, read through the accessibility client:
// non-empty and trimmed, or nothing. Failures print "UIA取得エラー: …" or are swallowed;
// none reaches the caller. Runs on the capture's worker thread, never on the GUI thread.
// With enable_header_fallback a column header gives nothing, so that OCR reads it instead.
std::optional<QString> get_uia_text_at_point(int x, int y, UiaClient &client,
                                             bool enable_header_fallback);

// Leading and trailing white space removed, as Unicode counts it (U+3000 included).
QString trim_text(const QString &text);
