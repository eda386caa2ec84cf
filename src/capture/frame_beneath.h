#pragma once

#include "capture/frame_trail.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

class ScreenGrabber;

// The frame overlay is in every grab of the screen, and without a compositor nothing keeps what
// it covers. So the overlay takes the few pixels its ring is about to cover just before it
// moves there, while they still show; with them a cut of a later grab can show the screen as it
// is beneath the frame.

// The screen beneath the ring of a frame about to stand at rect (device pixels): one image per
// ring rectangle, grabbed now. Where a grabbed pixel still shows a recent frame, what lay beneath
// that frame is taken instead. Empty when the grab fails.
QList<QImage> grab_beneath_ring(ScreenGrabber &grabber, const QRect &rect, int ring,
                                const QList<FramePlacement> &trail);

// Puts back into image, a cut of the screen whose pixel (0, 0) lies at origin on the screen,
// what lay beneath the frames: every pixel on a frame's ring that shows that frame's colour
// becomes the pixel beneath it, the newest frame first. Frames without what lay beneath are
// passed over. Returns how many pixels changed.
int remove_frames(QImage &image, QPoint origin, const QList<FramePlacement> &frames);
