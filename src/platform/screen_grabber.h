#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>

// One image of every monitor at once.
class ScreenGrabber
{
public:
    virtual ~ScreenGrabber() = default;
    // Whether the facility is there; a null backend answers that it is not.
    virtual bool available() const { return true; }
    // Throws PlatformError when the grab fails.
    virtual QImage grab_all() = 0;
    // The part of the screen in area (screen pixels), area's size; what lies off the screen is
    // black. For a few pixels at a time: one frame ring, not a whole screen. Throws
    // PlatformError when the grab fails.
    virtual QImage grab_area(const QRect &area)
    {
        QImage out(area.size(), QImage::Format_RGB32);
        out.fill(Qt::black);
        const QImage all = grab_all();
        const QRect source = area.translated(-image_origin()).intersected(all.rect());
        QPainter(&out).drawImage(source.topLeft() - area.translated(-image_origin()).topLeft(), all,
                                 source);
        return out;
    }
    // Screen position of the image's pixel (0, 0). Screen coordinates minus this origin are
    // image coordinates; on X11 the root's origin is the image's origin.
    virtual QPoint image_origin() const { return {}; }
};
