#include "x11_frame_window.h"

#include "platform/frame_window.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <vector>

namespace {

void shape_and_colour(Display *display, ::Window id, const QWidget &window, QSize size,
                      int ring_width)
{
    std::vector<XRectangle> ring;
    for (const QRect &r : frame_ring_rects(size, ring_width))
        ring.push_back({short(r.x()), short(r.y()), (unsigned short)(r.width()),
                        (unsigned short)(r.height())});
    XShapeCombineRectangles(display, id, ShapeBounding, 0, 0, ring.data(), int(ring.size()),
                            ShapeSet, Unsorted);
    XShapeCombineRectangles(display, id, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);

    // What the server shows before the toolkit repaints a newly exposed part.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, id, &attributes);
    const QColor colour = window.palette().color(QPalette::Window);
    unsigned long pixel = colour.rgb() & 0xffffff;
    if (attributes.depth == 32)
        pixel |= 0xff000000;
    XSetWindowBackground(display, id, pixel);
}

} // namespace

std::shared_ptr<FrameWindow> make_x11_frame_window()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return nullptr;
    return std::make_shared<X11FrameWindow>(display);
}

void X11FrameWindow::place(QWidget &window, const QRect &device_rect, int ring_width, bool reshape)
{
    if (!window.isVisible())
        window.show();
    const ::Window id = window.winId();
    // A frame that follows the pointer mostly only moves, which needs no round trip.
    if (reshape)
        shape_and_colour(display, id, window, device_rect.size(), ring_width);
    XMoveResizeWindow(display, id, device_rect.x(), device_rect.y(),
                      unsigned(std::max(1, device_rect.width())),
                      unsigned(std::max(1, device_rect.height())));
    XRaiseWindow(display, id);
    XFlush(display);
}
