#pragma once

#include "capture/capture_geometry.h"
#include "capture/capture_request.h"
#include "platform/input_hooks.h"
#include "platform/window_system.h"

#include <QString>
#include <atomic>
#include <functional>
#include <optional>

class ConfigMap;
struct Facilities;

// Turns a global mouse press into a capture request for the GUI thread. Runs on the hook threads
// (both at once for a click and an F8), so it reads only thread-safe state.
class MouseTracker
{
public:
    // Hands a request over to the GUI thread; called on a hook thread, returns at once. False
    // when the request could not be queued.
    using CaptureSink = std::function<bool(CaptureRequest request)>;
    // Starts the accessibility lookup of a press at a screen point; returns at once.
    using LookupStart = std::function<PendingCaption(int x, int y, bool enable_header_fallback)>;

    MouseTracker(const std::atomic<bool> &is_running, const ConfigMap &config,
                 const Facilities &facilities, CaptureSink sink, LookupStart lookup = {});

    // The native window whose clicks are never recorded. Set on the GUI thread before the hooks
    // start.
    void set_own_window(NativeWindow window) { own_window = window; }

    // snapshot: what the desktop grabbed at the press; empty, the screen is grabbed now.
    void handle_click(int x, int y, MouseButton button, bool pressed,
                      const PressSnapshot &snapshot = {});

private:
    bool is_own_window(int x, int y);

    const std::atomic<bool> &is_running;
    const ConfigMap &config;
    const Facilities &facilities;
    const CaptureSink sink;
    const LookupStart lookup;
    std::atomic<NativeWindow> own_window{0};
    const qint64 own_pid;
};

QString operation_type(MouseButton button);

// The rectangle of the top-level window at a screen point (right and bottom exclusive), or
// nothing; every failure gives nothing.
std::optional<CaptureRect> get_active_window_rect(WindowSystem &windows, int x, int y);

// The capture rectangle for a click by the target mode, in screen pixels; desktop is the
// screen area that the grabbed image covers.
CaptureRect capture_rect_for(const QString &target, int x, int y, qint64 width, qint64 height,
                             QRect desktop, WindowSystem &windows);
