#pragma once

#include <QImage>

#include <optional>

// The standard arrow cursor drawn into captures.
class CursorSource
{
public:
    virtual ~CursorSource() = default;
    // Nothing when no arrow image exists; throws PlatformError when one exists but cannot be read.
    virtual std::optional<QImage> load_arrow() = 0;
};
