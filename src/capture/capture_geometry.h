#pragma once

#include "platform/input_hooks.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

// A capture rectangle in image pixels: start inclusive, end exclusive. It may reach beyond the
// image and need not be ordered; the worker clamps it.
struct CaptureRect
{
    qint64 start_x = 0;
    qint64 start_y = 0;
    qint64 end_x = 0;
    qint64 end_y = 0;
    bool operator==(const CaptureRect &) const = default;
};

// Screen pixels to pixels of the grabbed image, whose pixel (0, 0) lies at origin on the screen.
// On X11 the root's origin is the image's origin, so the shift is zero there.
CaptureRect to_image_coordinates(const CaptureRect &rect, QPoint origin);
QPoint to_image_coordinates(QPoint point, QPoint origin);

// floor(a / b) for b > 0, also for negative a.
qint64 floor_div(qint64 a, qint64 b);

// The width x height box around a click; an odd size puts the extra pixel right of or below
// the click, and negative sizes from a hand-edited settings file follow the same floor rule.
CaptureRect rect_around_click(qint64 x, qint64 y, qint64 width, qint64 height);

// The rectangle clamped to the image, ordered, and grown to at least 2 x 2 pixels where the
// image's edge allows.
QRect clamp_capture_rect(const CaptureRect &rect, QSize image);

// The strip OCR reads when whole-frame reading is off: 120 x 40 around the click, cut at the
// image's edges.
inline constexpr int OCR_BOX_HALF_WIDTH = 60;
inline constexpr int OCR_BOX_HALF_HEIGHT = 20;
QRect ocr_box_around_click(qint64 click_x, qint64 click_y, QSize image);

// What a desktop that grabs at presses must take around each for the target mode and capture
// size: the capture box and the OCR strip, the window under the pointer, or every monitor.
PressGrab press_grab_for(const QString &target, qint64 width, qint64 height);

// The size whole-frame OCR reads a crop at: both sides enlarged when either is too small.
QSize whole_frame_ocr_size(QSize crop);
