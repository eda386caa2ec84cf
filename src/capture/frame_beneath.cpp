#include "frame_beneath.h"

#include "platform/frame_window.h"
#include "platform/screen_grabber.h"

#include <exception>

namespace {

constexpr qint64 WHOLE_GRAB_PIXELS = 40000;

} // namespace

QList<QImage> grab_beneath_ring(ScreenGrabber &grabber, const QRect &rect, int ring,
                                const QList<FramePlacement> &trail)
{
    QList<QImage> beneath;
    try {
        const QList<QRect> parts = frame_ring_rects(rect.size(), ring);
        // Each grab is a round trip to the display server: a small frame is taken whole (0.3 ms
        // against 0.6 ms for its four sides here), a large one side by side.
        if (qint64(rect.width()) * rect.height() <= WHOLE_GRAB_PIXELS) {
            QImage all = grabber.grab_area(rect).convertToFormat(QImage::Format_RGB32);
            remove_frames(all, rect.topLeft(), trail);
            for (const QRect &part : parts)
                beneath.append(all.copy(part));
        } else {
            for (const QRect &part : parts) {
                const QRect on_screen = part.translated(rect.topLeft());
                QImage pixels = grabber.grab_area(on_screen).convertToFormat(QImage::Format_RGB32);
                remove_frames(pixels, on_screen.topLeft(), trail);
                beneath.append(pixels);
            }
        }
    } catch (const std::exception &) {
        return {};
    }
    return beneath;
}

int remove_frames(QImage &image, QPoint origin, const QList<FramePlacement> &frames)
{
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const QRect area(origin, image.size());
    QImage done(image.size(), QImage::Format_Grayscale8);
    done.fill(0);
    int changed = 0;
    for (auto frame = frames.crbegin(); frame != frames.crend(); ++frame) {
        if (!frame->rect.intersects(area))
            continue;
        const QList<QRect> parts = frame_ring_rects(frame->rect.size(), frame->ring);
        if (frame->beneath.size() != parts.size())
            continue;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QRect part = parts[i].translated(frame->rect.topLeft());
            const QImage &under = frame->beneath[i];
            const QRect overlap = part.intersected(area);
            for (int y = overlap.top(); y <= overlap.bottom(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y - origin.y()));
                uchar *mark = done.scanLine(y - origin.y());
                for (int x = overlap.left(); x <= overlap.right(); ++x) {
                    const int local = x - origin.x();
                    if (mark[local] || ((line[local] ^ frame->colour) & 0xffffff) != 0)
                        continue;
                    const QPoint at(x - part.x(), y - part.y());
                    if (!under.valid(at))
                        continue;
                    line[local] = under.pixel(at);
                    mark[local] = 1;
                    ++changed;
                }
            }
        }
    }
    return changed;
}
