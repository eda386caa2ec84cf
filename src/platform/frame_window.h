#pragma once

#include <QColor>
#include <QList>
#include <QRect>

class QWidget;

// Places the click-through frame window. Chosen once at start-up, once the toolkit runs.
class FrameWindow
{
public:
    virtual ~FrameWindow() = default;

    // Whether the desktop draws the frame itself and moves it with the pointer (GNOME Shell on
    // Wayland): the program's own window then stays hidden, no motion is watched for it, and no
    // grab of the screen shows it. follow_pointer() and stop_following() then stand for place().
    virtual bool drawn_by_desktop() const { return false; }

    // Places the frame window so that it covers device_rect in device pixels, with only a ring of
    // ring_width pixels along its edges visible and nothing taking input. Without a compositor a
    // translucent window is black, so the ring is a window shape, not transparency. Device
    // pixels, because the capture box comes from hook positions in device pixels, and at a
    // fractional scale Qt's logical geometry cannot reach every device pixel. reshape false says
    // that only the position changed since the last call, so the shape and background stay as
    // they are.
    virtual void place(QWidget &window, const QRect &device_rect, int ring_width, bool reshape) = 0;

    // Where the desktop draws the frame: shows it, or changes it, at relative_to_pointer around
    // the pointer in device pixels, with a visible ring of ring_width pixels. Throws
    // PlatformError.
    virtual void follow_pointer(const QRect & /*relative_to_pointer*/, int /*ring_width*/,
                                const QColor & /*colour*/)
    {
    }
    // Throws PlatformError.
    virtual void stop_following() {}
};

// The ring as rectangles relative to the window: top, bottom, left, right.
QList<QRect> frame_ring_rects(QSize size, int ring_width);
