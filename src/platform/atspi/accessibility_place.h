#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

// Where the element under a screen point is looked for in the accessibility tree of the window
// there. X11 toolkits report screen positions. A native Wayland client knows nothing of its
// place on the screen and reports positions from its own corner (origin, on the screen): the
// point and the window's frame are taken there, and the lookup asks in window coordinates.
struct AccessibilityPlace
{
    QPoint point;
    std::optional<QRect> frame;
    bool window_coordinates = false;
    bool operator==(const AccessibilityPlace &) const = default;
};

AccessibilityPlace accessibility_place(QPoint screen_point, const std::optional<QRect> &frame,
                                       const std::optional<QPoint> &origin);
