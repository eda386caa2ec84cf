#pragma once

#include <QSize>

// Sizes of the viewer image and of the thumbnails, with the float-to-int truncations the
// layout depends on.

inline constexpr int MIN_THUMB_HEIGHT = 30;
inline constexpr int MAX_THUMB_HEIGHT = 200;
// The part of the strip's pane that the header, scroll bar and margins take.
inline constexpr int STRIP_CHROME_HEIGHT = 65;

// Each side times the zoom factor, truncated toward zero.
QSize zoomed_size(QSize size, double zoom);

// The thumbnail height that fits a strip pane of the given height.
int thumbnail_height_for_pane(int pane_height);

// The box the thumbnail's image is scaled into: int(1.3 h) by h.
QSize thumbnail_image_box(int height_hint);

// The thumbnail widget's fixed size: the image box, margins and the caption line.
QSize thumbnail_widget_size(int height_hint);
