#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

struct RenderedPixmap
{
    QPixmap pixmap;
    QString error; // empty on success
};

// The image scaled smoothly to fit the box (in device pixels) with its aspect ratio kept, from
// the full-size image every time, as a pixmap of 8 bits per channel that declares the given
// device pixel ratio: on a scaled display it is drawn one pixel per device pixel, not scaled a
// second time. A fit of no pixels gives an empty pixmap, as Qt's scaling does.
// With Qt::IgnoreAspectRatio the pixmap takes the box's size exactly: for a source smaller than
// the image it stands for, whose own aspect ratio is rounded.
RenderedPixmap render_scaled_pixmap(const QImage &image, QSize box, bool has_image_library,
                                    qreal device_pixel_ratio = 1.0,
                                    Qt::AspectRatioMode mode = Qt::KeepAspectRatio);
