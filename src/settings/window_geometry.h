#pragma once

#include <QRect>
#include <QString>

#include <optional>

// The stored "W x H + X + Y" text as the window's client rectangle, with a window that was
// closed off-screen to the left or above moved back; nothing when it cannot be applied.
std::optional<QRect> parse_win_geometry(const QString &text);

// The stored size of the upper splitter pane; 450 when the text is not a whole number.
int parse_sash_pos(const QString &text);

// The text that the shutdown stores for a window.
QString format_win_geometry(int width, int height, int x, int y);
