#include "record_geometry.h"

#include <algorithm>
#include <cmath>

QSize zoomed_size(QSize size, double zoom)
{
    return {static_cast<int>(size.width() * zoom), static_cast<int>(size.height() * zoom)};
}

QSize logical_size(QSize device, qreal device_pixel_ratio)
{
    return {int(std::ceil(device.width() / device_pixel_ratio - 1e-9)),
            int(std::ceil(device.height() / device_pixel_ratio - 1e-9))};
}

int thumbnail_height_for_viewport(int viewport_height)
{
    return std::clamp(viewport_height - STRIP_ROW_MARGINS - THUMB_EXTRA_HEIGHT, MIN_THUMB_HEIGHT,
                      MAX_THUMB_HEIGHT);
}

QSize thumbnail_image_box(int height_hint)
{
    return {static_cast<int>(1.3 * height_hint), height_hint};
}

QSize thumbnail_widget_size(int height_hint)
{
    return thumbnail_image_box(height_hint) + QSize(10, THUMB_EXTRA_HEIGHT);
}
