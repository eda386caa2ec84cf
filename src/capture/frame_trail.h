#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QRgb>
#include <QtGlobal>

// Where the frame overlay has stood lately. Without a compositor the screen keeps a moved
// frame's pixels until the window beneath repaints, and a click within a timer tick of a move
// finds the frame at its old place: such pixels can fall inside a capture. GUI thread only.
struct FramePlacement
{
    QRect rect; // the frame window, in device pixels
    int ring = 0;
    QRgb colour = 0;
    qint64 shown_ms = 0;
    qint64 gone_ms = -1; // -1 while it stands there
    // For each rectangle of the ring (frame_ring_rects order), the screen there just before the
    // frame came: what the frame hides. Empty when unknown.
    QList<QImage> beneath = {};
};

class FrameTrail
{
public:
    // How long pixels of a frame that moved on may still show.
    static constexpr qint64 LINGER_MS = 250;

    void placed(const QRect &rect, int ring, QRgb colour, qint64 now_ms,
                const QList<QImage> &beneath = {});
    void hidden(qint64 now_ms);
    // The placements that may still show on the screen at now_ms.
    QList<FramePlacement> recent(qint64 now_ms) const;

private:
    QList<FramePlacement> placements;
};

// The crop's pixels that lie on a recent frame's ring and show exactly its colour; crop_origin
// is the crop's place in screen pixels.
QList<QPoint> frame_pixels_in_crop(const QImage &crop, QPoint crop_origin,
                                   const QList<FramePlacement> &frames);

// Puts fresh's pixels into crop at the given points, where fresh does not show a frame colour
// there either; fresh is the same area grabbed again. Returns how many pixels were repaired.
int repair_frame_pixels(QImage &crop, const QImage &fresh, const QList<QPoint> &points,
                        const QList<FramePlacement> &frames);

// A monotonic clock in milliseconds for the trail's times.
qint64 frame_clock_ms();
