#include "accessibility_place.h"

AccessibilityPlace accessibility_place(QPoint screen_point, const std::optional<QRect> &frame,
                                       const std::optional<QPoint> &origin)
{
    if (!origin)
        return {screen_point, frame, false};
    return {screen_point - *origin,
            frame ? std::optional<QRect>(frame->translated(-*origin)) : std::nullopt, true};
}
