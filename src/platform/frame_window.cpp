#include "frame_window.h"

#include "x11/x11_frame_window.h"

#include <QGuiApplication>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <cmath>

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

void place_frame_window(QWidget &window, const QRect &device_rect, int ring_width, bool reshape)
{
    if (place_x11_frame_window(window, device_rect, ring_width, reshape))
        return;
    // Elsewhere the toolkit's logical coordinates are the best there is.
    const qreal ratio = window.devicePixelRatioF();
    const QRect logical(std::lround(device_rect.x() / ratio), std::lround(device_rect.y() / ratio),
                        std::lround(device_rect.width() / ratio),
                        std::lround(device_rect.height() / ratio));
    const int logical_ring = std::max(1, int(std::lround(ring_width / ratio)));
    QRegion ring;
    for (const QRect &r : frame_ring_rects(logical.size(), logical_ring))
        ring += r;
    window.setGeometry(logical);
    if (reshape)
        window.setMask(ring);
    if (!window.isVisible())
        window.show();
}
