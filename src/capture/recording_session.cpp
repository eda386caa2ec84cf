#include "recording_session.h"

#include "capture/caption.h"
#include "capture/capture_geometry.h"
#include "capture/capture_settings.h"
#include "capture/ocr_worker.h"
#include "capture/overlay_window.h"
#include "capture/press_lookup.h"
#include "core/diagnostics.h"
#include "core/memory_release.h"
#include "core/thread_handoff.h"
#include "platform/facilities.h"
#include "records/record_store.h"
#include "settings/config_keys.h"
#include "settings/configuration.h"

#include <QMetaObject>
#include <algorithm>

RecordingSession::RecordingSession(Configuration &configuration, RecordStore &store,
                                   const Facilities &facilities, QObject *parent)
    : QObject(parent), configuration(configuration), store(store), facilities(facilities),
      press_lookup(std::make_unique<PressLookup>(facilities.uia_client)),
      mouse_tracker(
          is_running, configuration.current_config, facilities,
          [this](CaptureRequest request) { return queue_capture(std::move(request)); },
          [this](int x, int y, bool enable_header_fallback) {
              return press_lookup->start(x, y, enable_header_fallback);
          })
{
    // One capture per core: its OCR is CPU-bound, more at once only hold more memory.
    capture_threads.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
}

RecordingSession::~RecordingSession()
{
    is_running = false;
    // The hooks call into this session; none may outlive it.
    stop_hooks();
    // The queued captures too: each has its number, and its record belongs on disk.
    for (OcrWorker *worker : std::as_const(workers))
        worker->disconnect(this);
    capture_threads.waitForDone();
    qDeleteAll(workers);
}

OverlayWindow *RecordingSession::create_overlay()
{
    if (!overlay_window)
        overlay_window =
            std::make_unique<OverlayWindow>(is_running, configuration, facilities, frame_trail);
    return overlay_window.get();
}

void RecordingSession::toggle_capture()
{
    if (!is_running) {
        // The flag goes on before the hooks start, so their first callbacks find it set.
        is_running = true;
        Q_EMIT recording_changed(true);
        press_lookup->announce();
        if (facilities.input_hooks->available())
            start_hooks();
        if (overlay_window)
            overlay_window->update_position();
        return;
    }
    // Off before the hooks stop: a callback still arriving finds recording off.
    is_running = false;
    Q_EMIT recording_changed(false);
    stop_hooks();
    if (overlay_window)
        overlay_window->update_position();
}

void RecordingSession::shutdown()
{
    is_running = false;
    // A frame that the desktop draws stays until it is told otherwise.
    if (overlay_window)
        overlay_window->update_position();
    for (std::unique_ptr<InputHook> *listener :
         {&mouse_listener, &keyboard_listener, &motion_listener}) {
        if (*listener) {
            try {
                (*listener)->stop();
            } catch (...) {
            }
            listener->reset();
        }
    }
    if (overlay_window)
        overlay_window->close();
}

void RecordingSession::start_hooks()
{
    // The settings cannot change while recording: what a desktop grabs at presses is fixed now.
    const CaptureSettings settings = CaptureSettings::from(configuration.current_config);
    const PressGrab grab = press_grab_for(settings.target, settings.width, settings.height);
    mouse_listener = facilities.input_hooks->create_mouse_hook(
        [this](int x, int y, MouseButton button, bool pressed, const PressSnapshot &snapshot) {
            handle_click(x, y, button, pressed, snapshot);
        },
        grab);
    if (!mouse_listener->start())
        print_diagnostic(QStringLiteral("入力フック開始エラー"),
                         QStringLiteral("マウスフックを開始できません"));
    keyboard_listener = facilities.input_hooks->create_keyboard_hook(
        [this](Key key, const PressSnapshot &snapshot) { on_f8_press(key, snapshot); }, grab);
    if (!keyboard_listener->start())
        print_diagnostic(QStringLiteral("入力フック開始エラー"),
                         QStringLiteral("キーボードフックを開始できません"));
    // The frame's settings cannot change while recording: without a frame, no motion is watched;
    // nor is it where the desktop moves the frame with the pointer itself.
    motion_listener.reset();
    if (overlay_window && !facilities.frame_window->drawn_by_desktop() &&
        configuration.show_frame_var &&
        configuration.current_config.text(config_key::TARGET) == QLatin1String("rect")) {
        motion_listener = facilities.input_hooks->create_motion_hook(
            [this](int x, int y) { queue_motion(x, y); });
        if (!motion_listener->start())
            print_diagnostic(QStringLiteral("入力フック開始エラー"),
                             QStringLiteral("ポインター移動の監視を開始できません"));
    }
}

void RecordingSession::stop_hooks()
{
    for (std::unique_ptr<InputHook> *listener :
         {&mouse_listener, &keyboard_listener, &motion_listener}) {
        if (*listener)
            (*listener)->stop();
    }
}

void RecordingSession::queue_motion(int x, int y)
{
    latest_motion = (qint64(x) << 32) | quint32(y);
    if (motion_queued.exchange(true))
        return;
    queue_call(this, [this] {
        motion_queued = false;
        const qint64 position = latest_motion;
        if (overlay_window)
            overlay_window->pointer_moved(QPoint(int(position >> 32), int(qint32(position))));
    });
}

void RecordingSession::handle_click(int x, int y, MouseButton button, bool pressed,
                                    const PressSnapshot &snapshot)
{
    mouse_tracker.handle_click(x, y, button, pressed, snapshot);
}

void RecordingSession::on_f8_press(Key key, const PressSnapshot &snapshot)
{
    if (key != Key::F8 || !is_running)
        return;
    // A desktop that grabbed at the key press also says where the pointer was then.
    std::optional<QPoint> position;
    if (!snapshot.empty())
        position = snapshot.pointer;
    else if (facilities.cursor_position->available())
        position = facilities.cursor_position->query();
    if (!position)
        return;
    handle_click(position->x(), position->y(), MouseButton::Left, true, snapshot);
    handle_click(position->x(), position->y(), MouseButton::Left, false);
}

// On a hook thread. A request queued to a session that is gone by then is dropped with it.
bool RecordingSession::queue_capture(CaptureRequest request)
{
    return queue_call(this, [this, request = std::move(request)] { trigger_ocr_task(request); });
}

void RecordingSession::trigger_ocr_task(const CaptureRequest &request)
{
    auto *worker =
        new OcrWorker({facilities, store}, store.take_next_number(),
                      keep_what_the_capture_reads(request), frame_trail.recent(frame_clock_ms()));
    // The worker marks the hand-over before each signal.
    connect(worker, &OcrWorker::finished_signal, this,
            [this, worker](qint64 number, const QString &tag) {
                receive_handoff(worker);
                on_ocr_finished(number, tag);
            });
    connect(worker, &OcrWorker::status_signal, this, [this, worker](const QString &text) {
        receive_handoff(worker);
        Q_EMIT status_message(text);
    });
    workers.append(worker);
    start_in(capture_threads, [this, worker] {
        worker->run();
        // Queued after the worker's own signals to this session, so it is released after them.
        queue_call(this, [this, worker] {
            if (workers.removeOne(worker))
                delete worker;
            // A burst of full-screen grabs leaves tens of MiB free in the capture threads'
            // heaps; trimmed off the GUI thread once the last capture is done.
            if (workers.isEmpty())
                capture_threads.start(&return_free_memory_to_system);
        });
    });
}

void RecordingSession::on_ocr_finished(qint64, const QString &tag)
{
    Q_EMIT status_message(capture_status_message(tag));
}
