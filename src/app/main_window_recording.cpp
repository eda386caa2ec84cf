#include "main_window.h"

#include "app/app_state.h"
#include "core/diagnostics.h"
#include "app/styles.h"
#include "capture/ocr_worker.h"
#include "platform/facilities.h"

#include <QLabel>
#include <QPushButton>

void MainWindow::toggle_capture()
{
    if (!state.is_running) {
        // The flag goes on before the hooks start, so their first callbacks find it set.
        state.is_running = true;
        show_recording_state(true);
        if (!facilities.has_input_hooks)
            return;
        mouse_tracker.set_receiver(this, winId());
        state.mouse_listener = facilities.input_hooks->create_mouse_hook(
            [this](int x, int y, MouseButton button, bool pressed) {
                mouse_tracker.handle_click(x, y, button, pressed);
            });
        if (!state.mouse_listener->start())
            print_diagnostic(QStringLiteral("入力フック開始エラー"),
                             QStringLiteral("マウスフックを開始できません"));
        state.keyboard_listener =
            facilities.input_hooks->create_keyboard_hook([this](Key key) { on_f8_press(key); });
        if (!state.keyboard_listener->start())
            print_diagnostic(QStringLiteral("入力フック開始エラー"),
                             QStringLiteral("キーボードフックを開始できません"));
        return;
    }
    // Off before the hooks stop: a callback still arriving finds recording off.
    state.is_running = false;
    show_recording_state(false);
    if (state.mouse_listener)
        state.mouse_listener->stop();
    if (state.keyboard_listener)
        state.keyboard_listener->stop();
}

void MainWindow::show_recording_state(bool recording)
{
    btn_toggle->setText(recording ? QStringLiteral("停止") : QStringLiteral("開始"));
    btn_toggle->setStyleSheet(recording ? styles::TOGGLE_RED : styles::TOGGLE_GREEN);
    btn_settings->setEnabled(!recording);
    lbl_global_status->setText(recording ? QStringLiteral("【動作中】操作を記録中...")
                                         : QStringLiteral("【停止中】[開始]ボタンを押してください"));
    lbl_global_status->setStyleSheet(recording ? styles::GLOBAL_STATUS_RECORDING
                                               : styles::GLOBAL_STATUS_STOPPED);
    lbl_status_state->setText(recording ? QStringLiteral(" ⏺ 記録中 ")
                                        : QStringLiteral(" ⏸ 停止中 "));
    lbl_status_state->setStyleSheet(recording ? styles::STATUS_STATE_RECORDING
                                              : styles::STATUS_STATE_STOPPED);
}

void MainWindow::on_f8_press(Key key)
{
    if (key != Key::F8 || !state.is_running || !facilities.has_cursor_position)
        return;
    const std::optional<QPoint> position = facilities.cursor_position->query();
    if (!position)
        return;
    mouse_tracker.handle_click(position->x(), position->y(), MouseButton::Left, true);
    mouse_tracker.handle_click(position->x(), position->y(), MouseButton::Left, false);
}

void MainWindow::trigger_ocr_task(const QImage &screenshot, int start_x, int start_y, int end_x,
                                  int end_y, int click_x, int click_y, const QString &op_type)
{
    auto *worker = new OcrWorker(state, facilities, screenshot, start_x, start_y, end_x, end_y,
                                 click_x, click_y, op_type,
                                 state.frame_trail.recent(frame_clock_ms()));
    connect(worker, &OcrWorker::finished_signal, this, &MainWindow::on_ocr_finished);
    connect(worker, &OcrWorker::status_signal, this, &MainWindow::set_status_message);
    // Released once its thread has ended: its signals were queued before this one. finished
    // is emitted while the thread still winds down; wait() returns once it has.
    connect(worker, &QThread::finished, this, [this, worker] {
        workers.removeOne(worker);
        worker->wait();
        worker->deleteLater();
    });
    workers.append(worker);
    worker->start();
}
