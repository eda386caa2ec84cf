#pragma once

#include "platform/cursor_source.h"
#include "platform/platform_error.h"

// Hands out a fixed arrow image, nothing, or a failure.
class FakeCursorSource : public CursorSource
{
public:
    std::optional<QImage> arrow;
    bool fails = false;
    int loads = 0;

    std::optional<QImage> load_arrow() override
    {
        ++loads;
        if (fails)
            throw PlatformError(QStringLiteral("cursor unreadable"));
        return arrow;
    }
};
