#pragma once

#include <QRect>

class QWidget;

// Moves and shapes the frame window through the toolkit's own X connection, in device pixels.
// False when the application does not run on X11.
bool place_x11_frame_window(QWidget &window, const QRect &device_rect, int ring_width,
                            bool reshape);
