#pragma once

#include <QImage>
#include <QPoint>

// One image of every monitor at once.
class ScreenGrabber
{
public:
    virtual ~ScreenGrabber() = default;
    // Throws PlatformError when the grab fails.
    virtual QImage grab_all() = 0;
    // Screen position of the image's pixel (0, 0). Screen coordinates minus this origin are
    // image coordinates; on X11 the root's origin is the image's origin.
    virtual QPoint image_origin() const { return {}; }
};
