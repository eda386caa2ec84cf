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

// The image scaled smoothly to fit the box with its aspect ratio kept, from the full-size image
// every time, as a pixmap of 8 bits per channel. A fit of no pixels gives an empty pixmap, as
// Qt's scaling does.
RenderedPixmap render_scaled_pixmap(const QImage &image, QSize box, bool has_image_library);
