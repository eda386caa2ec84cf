#pragma once

#include "platform/frame_window.h"

// The frame placed in the toolkit's logical coordinates, which is the best there is where the
// application does not run on X11.
class QtFrameWindow : public FrameWindow
{
public:
    void place(QWidget &window, const QRect &device_rect, int ring_width, bool reshape) override;
};
