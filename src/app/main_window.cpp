#include "main_window.h"

#include "app/app_state.h"
#include "core/constants.h"
#include "app/copyable_label.h"
#include "settings/window_geometry.h"
#include "capture/ocr_worker.h"
#include "platform/facilities.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QWidget>

MainWindow::MainWindow(AppState &state, const Facilities &facilities)
    : QMainWindow(nullptr), mouse_tracker(state, facilities), state(state),
      facilities(facilities)
{
    setWindowTitle(PROGRAM_TITLE + QStringLiteral("    ") + VERSION);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    current_zoom = 1.0;
    init_ui();
    load_geometry_and_sash();
    connect(btn_toggle, &QPushButton::clicked, this, &MainWindow::toggle_capture);
    connect(splitter, &QSplitter::splitterMoved, this, &MainWindow::on_splitter_moved);
}

MainWindow::~MainWindow()
{
    // The hooks call into this window; none may outlive it.
    for (std::unique_ptr<InputHook> *listener : {&state.mouse_listener, &state.keyboard_listener}) {
        if (*listener)
            (*listener)->stop();
    }
    // A running thread must not be destroyed: let the last captures finish.
    for (OcrWorker *worker : std::as_const(workers)) {
        worker->disconnect(this);
        worker->wait();
        delete worker;
    }
}

void MainWindow::set_status_message(const QString &text)
{
    lbl_status_text->setText(text);
}

void MainWindow::load_geometry_and_sash()
{
    const QString geometry = state.current_config.text(QStringLiteral("win_geometry"));
    if (const std::optional<QRect> rect = parse_win_geometry(geometry))
        setGeometry(*rect);

    const int sash = parse_sash_pos(state.current_config.text(QStringLiteral("sash_pos")));
    splitter->setSizes({sash, height() - sash});
    QTimer::singleShot(100, this, &MainWindow::adjust_thumbnails_by_sash);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    state.is_running = false;
    for (std::unique_ptr<InputHook> *listener : {&state.mouse_listener, &state.keyboard_listener}) {
        if (*listener) {
            try {
                (*listener)->stop();
            } catch (...) {
            }
            listener->reset();
        }
    }
    if (state.overlay_window)
        state.overlay_window->close();

    state.current_config.set(QStringLiteral("win_geometry"),
                             format_win_geometry(width(), height(), x(), y()));
    state.current_config.set(QStringLiteral("sash_pos"), QString::number(splitter->sizes().value(0)));
    save_settings_to_ini(state.current_config);

    QCoreApplication::quit();
    event->accept();
}
