#include "record_geometry.h"

#include <algorithm>

QSize zoomed_size(QSize size, double zoom)
{
    return {static_cast<int>(size.width() * zoom), static_cast<int>(size.height() * zoom)};
}

int thumbnail_height_for_pane(int pane_height)
{
    return std::clamp(pane_height - STRIP_CHROME_HEIGHT, MIN_THUMB_HEIGHT, MAX_THUMB_HEIGHT);
}

QSize thumbnail_image_box(int height_hint)
{
    return {static_cast<int>(1.3 * height_hint), height_hint};
}

QSize thumbnail_widget_size(int height_hint)
{
    return thumbnail_image_box(height_hint) + QSize(10, 26);
}
