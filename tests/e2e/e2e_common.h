#pragma once

#include "e2e/screen_check.h"
#include "e2e/torebina_process.h"
#include "support/qt_print.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <ostream>

inline void PrintTo(const QPoint &point, std::ostream *os)
{
    *os << '(' << point.x() << ", " << point.y() << ')';
}

inline void PrintTo(const QRect &rect, std::ostream *os)
{
    *os << rect.width() << 'x' << rect.height() << '+' << rect.x() << '+' << rect.y();
}

// Two shared cores run the whole test suite at once: every wait is generous.
inline constexpr int DEADLINE_MS = 30000;

// The background of the program's start and stop button.
inline constexpr QRgb START_GREEN = 0xff27ae60;
inline constexpr QRgb STOP_RED = 0xffc0392b;

// The bytes of a PNG of one colour, for records put on disk before the program starts.
QByteArray solid_png(int width, int height, QColor colour = Qt::darkCyan);

inline QPoint centre(const QRect &rect)
{
    return {rect.x() + rect.width() / 2, rect.y() + rect.height() / 2};
}

// What a click at point captures in "rect" mode with the default size.
inline QRect click_box(QPoint point)
{
    return QRect(point.x() - 40, point.y() - 15, 80, 30);
}

// Where the program's toggle button shows in that colour, once it does, anywhere on the screen,
// the same in two grabs in a row: found by its colour so that it is found at any display scale.
// The bounds of its fill, which leave out its border.
std::optional<QRect> wait_for_toggle(Screen &screen, QRgb colour);
// The same on the pictures that grab takes.
std::optional<QRect> wait_for_toggle_in(const std::function<QImage()> &grab, QRgb colour,
                                        int timeout_ms);

// A screenshot taken once region has looked the same in two grabs in a row and, when framed_box
// is given, once the frame outlines that box.
std::optional<QImage> wait_for_steady_screen(Screen &screen, const QRect &region,
                                             const std::optional<QRect> &framed_box);

// Clicks the program's toggle button and moves the pointer down off it: the button's hover
// colour would hide the state it shows.
bool press_toggle(QPoint toggle);

bool click(int button);
bool click_at(QPoint point, int button);
