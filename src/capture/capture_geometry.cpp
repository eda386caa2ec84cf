#include "capture_geometry.h"

#include <QString>
#include <algorithm>

CaptureRect to_image_coordinates(const CaptureRect &rect, QPoint origin)
{
    return {rect.start_x - origin.x(), rect.start_y - origin.y(), rect.end_x - origin.x(),
            rect.end_y - origin.y()};
}

QPoint to_image_coordinates(QPoint point, QPoint origin)
{
    return point - origin;
}

qint64 floor_div(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

CaptureRect rect_around_click(qint64 x, qint64 y, qint64 width, qint64 height)
{
    CaptureRect r;
    r.start_x = x - floor_div(width, 2);
    r.start_y = y - floor_div(height, 2);
    r.end_x = r.start_x + width;
    r.end_y = r.start_y + height;
    return r;
}

namespace {

qint64 clamp(qint64 v, qint64 m)
{
    return std::max<qint64>(0, std::min(v, m));
}

} // namespace

QRect clamp_capture_rect(const CaptureRect &rect, QSize image)
{
    const qint64 w = image.width();
    const qint64 h = image.height();
    qint64 x1 = clamp(rect.start_x, w);
    qint64 y1 = clamp(rect.start_y, h);
    qint64 x2 = clamp(rect.end_x, w);
    qint64 y2 = clamp(rect.end_y, h);
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    if (x2 - x1 < 2)
        x2 = std::min(w, x1 + 2);
    if (y2 - y1 < 2)
        y2 = std::min(h, y1 + 2);
    return QRect(int(x1), int(y1), int(x2 - x1), int(y2 - y1));
}

QRect ocr_box_around_click(qint64 click_x, qint64 click_y, QSize image)
{
    const qint64 w = image.width();
    const qint64 h = image.height();
    const qint64 x1 = clamp(click_x - OCR_BOX_HALF_WIDTH, w);
    const qint64 y1 = clamp(click_y - OCR_BOX_HALF_HEIGHT, h);
    const qint64 x2 = clamp(click_x + OCR_BOX_HALF_WIDTH, w);
    const qint64 y2 = clamp(click_y + OCR_BOX_HALF_HEIGHT, h);
    return QRect(int(x1), int(y1), int(x2 - x1), int(y2 - y1));
}

QSize whole_frame_ocr_size(QSize crop)
{
    if (crop.width() >= 300 && crop.height() >= 100)
        return crop;
    return QSize(std::max(300, 3 * crop.width()), std::max(100, 3 * crop.height()));
}

PressGrab press_grab_for(const QString &target, qint64 width, qint64 height)
{
    PressGrab grab;
    grab.target = target == QLatin1String("desktop")  ? PressGrab::Target::Desktop
                  : target == QLatin1String("window") ? PressGrab::Target::Window
                                                      : PressGrab::Target::Box;
    // A hand-edited size may be negative or larger than any screen; the worker orders and clamps
    // its rectangle, and no screen needs more than this around a press.
    constexpr qint64 largest = 16384;
    const CaptureRect box = rect_around_click(0, 0, width, height);
    const qint64 x1 = std::clamp(std::min(box.start_x, box.end_x), -largest, largest);
    const qint64 y1 = std::clamp(std::min(box.start_y, box.end_y), -largest, largest);
    const qint64 x2 = std::clamp(std::max(box.start_x, box.end_x), -largest, largest);
    const qint64 y2 = std::clamp(std::max(box.start_y, box.end_y), -largest, largest);
    grab.box = QRect(int(x1), int(y1), int(x2 - x1), int(y2 - y1));
    grab.strip = QRect(-OCR_BOX_HALF_WIDTH, -OCR_BOX_HALF_HEIGHT, 2 * OCR_BOX_HALF_WIDTH,
                       2 * OCR_BOX_HALF_HEIGHT);
    return grab;
}
