#include "qt_frame_window.h"

#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <cmath>

void QtFrameWindow::place(QWidget &window, const QRect &device_rect, int ring_width, bool reshape)
{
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
