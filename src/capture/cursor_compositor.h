#pragma once

#include "core/constants.h"
#include "platform/cursor_source.h"

#include <QImage>

// Draws the arrow with its top-left pixel on the click. All four coordinates are in the
// full screenshot's pixels; start_x/start_y is the region's top-left corner. Returns a new
// RGBA image, or the input unchanged (not converted) when there is no arrow, when it would lie
// wholly outside, or on a failure, which prints "マウスカーソル合成エラー: …".
QImage draw_cursor_on_image(const QImage &image, int click_x, int click_y, int start_x, int start_y,
                            CursorSource &cursor_source, double scale = CURSOR_SCALE);
