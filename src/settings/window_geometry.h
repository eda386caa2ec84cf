#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <optional>

// The stored "W x H + X + Y" text as the window's client rectangle, with a window that was
// closed off-screen to the left or above moved back; nothing when it cannot be applied.
std::optional<QRect> parse_win_geometry(const QString &text);

// The stored size of the upper splitter pane; 450 when the text is not a whole number.
int parse_sash_pos(const QString &text);

// The text that the shutdown stores for a window: its client area's size and place, which
// setGeometry puts back exactly, with or without a window manager's frame around it.
QString format_win_geometry(int width, int height, int x, int y);

// Room above the client area for a window manager's title bar; the stored rules already move a
// window with Y below 40 down.
inline constexpr int TITLE_BAR_ROOM = 40;

// A stored client rectangle fitted to the screens (their available areas, the primary first):
// on the screen that holds its top-left corner, else the one it overlaps most, else the primary;
// no larger than that screen less the title bar's room; and moved inside it with that room
// above, so that the title bar can be reached. Without screens it is left as it is.
QRect fit_to_screens(const QRect &client, const QList<QRect> &screens);

// The splitter's two pane sizes for a stored upper pane size: the stored size and the rest of the
// panes' room (the splitter's height less its handle), each at least its minimum (the upper one
// first when both cannot be met).
QList<int> fit_sash(int stored, int room, int upper_min, int lower_min);
