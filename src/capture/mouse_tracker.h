#pragma once

#include "capture/capture_geometry.h"
#include "platform/input_hooks.h"
#include "platform/window_system.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <optional>

class QObject;
struct AppState;
struct Facilities;

// Turns a global mouse press into a queued capture request for the GUI thread. Runs on the hook
// threads (both at once for a click and an F8), so it reads only thread-safe state.
class MouseTracker
{
public:
    MouseTracker(AppState &state, const Facilities &facilities);

    // The object whose trigger_ocr_task slot receives the captures, and its native window,
    // which clicks never record. Set on the GUI thread before the hooks start.
    void set_receiver(QObject *receiver, NativeWindow own_window);

    void handle_click(int x, int y, MouseButton button, bool pressed);

private:
    bool is_own_window(int x, int y);

    AppState &state;
    const Facilities &facilities;
    QPointer<QObject> receiver;
    std::atomic<NativeWindow> own_window{0};
};

QString operation_type(MouseButton button);

// The rectangle of the top-level window at a screen point (right and bottom exclusive), or
// nothing; every failure gives nothing.
std::optional<CaptureRect> get_active_window_rect(WindowSystem &windows, int x, int y);

// The capture rectangle for a click by the target mode, in screen pixels; desktop is the
// screen area that the grabbed image covers.
CaptureRect capture_rect_for(const QString &target, int x, int y, qint64 width, qint64 height,
                             QRect desktop, WindowSystem &windows);
