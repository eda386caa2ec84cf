#include "frame_window.h"

#include <algorithm>

QList<QRect> frame_ring_rects(QSize size, int ring_width)
{
    const int w = size.width();
    const int h = size.height();
    const int r = std::min({ring_width, w, h});
    if (r <= 0)
        return {QRect(0, 0, w, h)};
    const int side = std::max(0, h - 2 * r);
    return {QRect(0, 0, w, r), QRect(0, h - r, w, r), QRect(0, r, r, side),
            QRect(w - r, r, r, side)};
}
