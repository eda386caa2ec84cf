#pragma once

#include <QPoint>

#include <optional>

// The pointer's current position in screen (device) pixels.
class CursorPosition
{
public:
    virtual ~CursorPosition() = default;
    // Nothing when the position cannot be read.
    virtual std::optional<QPoint> query() = 0;
};
