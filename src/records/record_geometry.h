#pragma once

#include <QSize>

// Sizes of the viewer image and of the thumbnails, with the float-to-int truncations the
// layout depends on.

inline constexpr int MIN_THUMB_HEIGHT = 30;
inline constexpr int MAX_THUMB_HEIGHT = 200;
// What a thumbnail takes beyond its image's height: margins and the caption line.
inline constexpr int THUMB_EXTRA_HEIGHT = 26;
// The strip's row of thumbnails: its margins above and below.
inline constexpr int STRIP_ROW_MARGINS = 10;

// Each side times the zoom factor, truncated toward zero.
QSize zoomed_size(QSize size, double zoom);

// The logical size that covers a size in device pixels at a device pixel ratio.
QSize logical_size(QSize device, qreal device_pixel_ratio);

// The thumbnail height whose whole widget, caption included, fits a strip viewport of the given
// height.
int thumbnail_height_for_viewport(int viewport_height);

// The box the thumbnail's image is scaled into: int(1.3 h) by h.
QSize thumbnail_image_box(int height_hint);

// The thumbnail widget's fixed size: the image box, margins and the caption line.
QSize thumbnail_widget_size(int height_hint);
