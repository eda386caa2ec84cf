#pragma once

#include <QPoint>
#include <QRect>
#include <QtGlobal>
#include <cstdint>
#include <optional>

using NativeWindow = std::uintptr_t;

// The window-manager queries of the click handler: the counterpart of WindowFromPoint,
// GetAncestor(GA_ROOT) and GetWindowRect.
class WindowSystem
{
public:
    virtual ~WindowSystem() = default;
    // Whether the facility is there; a null backend answers that it is not.
    virtual bool available() const { return true; }
    // The window under a screen point, or nothing over the bare desktop. Throws PlatformError.
    virtual std::optional<NativeWindow> window_from_point(int x, int y) = 0;
    // The top-level (client) window that holds the given window. Throws PlatformError.
    virtual std::optional<NativeWindow> root_window(NativeWindow window) = 0;
    // The rectangle of a top-level window as the user sees it, frame included. Throws
    // PlatformError.
    virtual std::optional<QRect> window_rect(NativeWindow window) = 0;
    // The process that owns a top-level window (_NET_WM_PID on X11, else the X client's
    // process), popups included, or nothing.
    virtual std::optional<qint64> window_pid(NativeWindow window) = 0;
    // Whether the window is a popup that no window manager handles (an override-redirect menu
    // or list on X11). Throws PlatformError.
    virtual bool is_popup(NativeWindow window) = 0;
    // Where the positions that a top-level window's toolkit reports through the accessibility
    // bus begin on the screen, when they count from the window itself (a native Wayland
    // client); nothing when they are screen positions (X11). Throws PlatformError.
    virtual std::optional<QPoint> accessibility_origin(NativeWindow) { return std::nullopt; }
};
