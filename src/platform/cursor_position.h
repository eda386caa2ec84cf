#pragma once

#include <QPoint>
#include <optional>

// The pointer's current position in screen (device) pixels.
class CursorPosition
{
public:
    virtual ~CursorPosition() = default;
    // Whether the facility is there; a null backend answers that it is not.
    virtual bool available() const { return true; }
    // Nothing when the position cannot be read.
    virtual std::optional<QPoint> query() = 0;
};
