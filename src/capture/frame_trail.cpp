#include "frame_trail.h"

#include "platform/frame_window.h"

#include <QImage>
#include <QSet>
#include <chrono>

void FrameTrail::placed(const QRect &rect, int ring, QRgb colour, qint64 now_ms,
                        const QList<QImage> &beneath)
{
    hidden(now_ms);
    placements.append({rect, ring, colour, now_ms, -1, beneath});
}

void FrameTrail::hidden(qint64 now_ms)
{
    if (!placements.isEmpty() && placements.last().gone_ms < 0)
        placements.last().gone_ms = now_ms;
    // The trail stays short: a frame gone long enough has been painted over.
    while (!placements.isEmpty() && placements.first().gone_ms >= 0 &&
           placements.first().gone_ms < now_ms - LINGER_MS)
        placements.removeFirst();
}

QList<FramePlacement> FrameTrail::recent(qint64 now_ms) const
{
    QList<FramePlacement> out;
    for (const FramePlacement &p : placements) {
        if (p.gone_ms < 0 || p.gone_ms >= now_ms - LINGER_MS)
            out.append(p);
    }
    return out;
}

namespace {

bool frame_coloured(QRgb pixel, const QList<FramePlacement> &frames)
{
    for (const FramePlacement &f : frames) {
        if ((pixel & 0xffffff) == (f.colour & 0xffffff))
            return true;
    }
    return false;
}

} // namespace

QList<QPoint> frame_pixels_in_crop(const QImage &crop, QPoint crop_origin,
                                   const QList<FramePlacement> &frames)
{
    QSet<QPoint> points;
    const QRect area(crop_origin, crop.size());
    for (const FramePlacement &frame : frames) {
        if (!frame.rect.intersects(area))
            continue;
        for (const QRect &r : frame_ring_rects(frame.rect.size(), frame.ring)) {
            const QRect overlap = r.translated(frame.rect.topLeft()).intersected(area);
            for (int y = overlap.top(); y <= overlap.bottom(); ++y) {
                for (int x = overlap.left(); x <= overlap.right(); ++x) {
                    const QPoint local(x - crop_origin.x(), y - crop_origin.y());
                    if (frame_coloured(crop.pixel(local), {frame}))
                        points.insert(local);
                }
            }
        }
    }
    return points.values();
}

int repair_frame_pixels(QImage &crop, const QImage &fresh, const QList<QPoint> &points,
                        const QList<FramePlacement> &frames)
{
    int repaired = 0;
    for (const QPoint &p : points) {
        if (!fresh.rect().contains(p))
            continue;
        const QRgb pixel = fresh.pixel(p);
        if (frame_coloured(pixel, frames))
            continue;
        crop.setPixel(p, pixel);
        ++repaired;
    }
    return repaired;
}

qint64 frame_clock_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
