#pragma once

#include "capture/capture_request.h"
#include "capture/frame_trail.h"
#include "capture/mouse_tracker.h"
#include "platform/input_hooks.h"
#include "platform/window_system.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>

class OcrWorker;
class OverlayWindow;
class PressLookup;
class RecordStore;
struct Configuration;
struct Facilities;

// Recording on and off: the global hooks and F8, the frame overlay, and the capture workers with
// their lifetime. Each click becomes a capture request, a worker turns it into a numbered record,
// and the store writes it and shows it. Lives on the GUI thread; only
// the recording flag and the mouse tracker are touched by the hook threads.
class RecordingSession : public QObject
{
    Q_OBJECT
public:
    RecordingSession(Configuration &configuration, RecordStore &store, const Facilities &facilities,
                     QObject *parent = nullptr);
    // Stops the hooks and lets every running capture finish: no running thread is destroyed.
    ~RecordingSession() override;

    bool is_recording() const { return is_running; }
    // Clicks on this window (the main window) are never recorded.
    void set_own_window(NativeWindow window) { mouse_tracker.set_own_window(window); }

    // The frame overlay, made once at start-up; nothing shows it but recording.
    OverlayWindow *create_overlay();
    OverlayWindow *overlay() const { return overlay_window.get(); }

    const QList<OcrWorker *> &running_workers() const { return workers; }

    // The keyboard hook's callback, on the hook's thread.
    void on_f8_press(Key key, const PressSnapshot &snapshot = {});
    // The mouse hook's callback and F8's, on a hook thread.
    void handle_click(int x, int y, MouseButton button, bool pressed,
                      const PressSnapshot &snapshot = {});

public Q_SLOTS:
    void toggle_capture();
    // Recording off, hooks stopped and let go, the overlay closed: the first steps of shutdown.
    void shutdown();
    // On the GUI thread: starts a worker for one click.
    void trigger_ocr_task(const CaptureRequest &request);
    // A worker's record is with the store: the status text says how its caption was read.
    void on_ocr_finished(qint64 number, const QString &tag);

Q_SIGNALS:
    void recording_changed(bool recording);
    void status_message(const QString &text);

private:
    void start_hooks();
    void stop_hooks();
    bool queue_capture(CaptureRequest request);
    // On the motion hook's thread: the newest position waits for the GUI thread, which moves
    // the frame once however many motions came meanwhile.
    void queue_motion(int x, int y);

    Configuration &configuration;
    RecordStore &store;
    const Facilities &facilities;
    // Read by the hook threads and the overlay while the GUI thread writes it.
    std::atomic<bool> is_running{false};
    std::unique_ptr<InputHook> mouse_listener;
    std::unique_ptr<InputHook> keyboard_listener;
    // The pointer's motion while the frame shows.
    std::unique_ptr<InputHook> motion_listener;
    std::atomic<qint64> latest_motion{0};
    std::atomic<bool> motion_queued{false};
    std::unique_ptr<OverlayWindow> overlay_window;
    FrameTrail frame_trail;
    // Before the tracker, whose hook callbacks start lookups on it.
    std::unique_ptr<PressLookup> press_lookup;
    MouseTracker mouse_tracker;
    // Every capture worker that is queued or running; a finished one is removed and deleted.
    QList<OcrWorker *> workers;
    // A few capture threads for every click: a thread per click let a burst hold a grab and a
    // pipeline per click at once. Declared last, so it is gone (waited for) before the rest.
    QThreadPool capture_threads;
};
