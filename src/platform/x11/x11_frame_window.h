#pragma once

#include "platform/frame_window.h"

#include <memory>

typedef struct _XDisplay Display;

// Moves and shapes the frame window through the toolkit's own X connection, in device pixels.
class X11FrameWindow : public FrameWindow
{
public:
    explicit X11FrameWindow(Display *display) : display(display) {}
    void place(QWidget &window, const QRect &device_rect, int ring_width, bool reshape) override;

private:
    Display *display;
};

// The X11 frame window over the toolkit's connection; nothing when the application does not run
// on X11. Needs the application to exist.
std::shared_ptr<FrameWindow> make_x11_frame_window();
