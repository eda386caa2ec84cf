#pragma once

#include <QColor>
#include <QRect>

// The frame around the pointer that outlines what a click would capture, where the desktop
// draws it itself: it follows the pointer with no help from the program and is in no grab of
// the screen. Absent where the program draws the frame in a window of its own.
class PointerFrame
{
public:
    virtual ~PointerFrame() = default;
    virtual bool available() const = 0;
    // Shows the frame, or changes it: relative_to_pointer is its place around the pointer in
    // device pixels, ring the width of the visible ring along its edges. Throws PlatformError.
    virtual void show(const QRect &relative_to_pointer, int ring, const QColor &colour) = 0;
    // Throws PlatformError.
    virtual void hide() = 0;
};
