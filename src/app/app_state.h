#pragma once

#include "settings/config_store.h"
#include "capture/frame_trail.h"
#include "platform/input_hooks.h"
#include "records/record_table.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class MainWindow;

// The process-wide state. One instance lives for the whole process (app_state()); classes get
// a reference to it, so tests can hand in their own.
struct AppState
{
    // Read by the hook threads while the GUI thread writes it.
    std::atomic<bool> is_running{false};

    // GUI thread only.
    std::unique_ptr<InputHook> mouse_listener;
    std::unique_ptr<InputHook> keyboard_listener;
    QPointer<QWidget> overlay_window; // the frame overlay
    FrameTrail frame_trail;           // where the overlay stood lately
    // Set once at start-up, before any hook exists.
    MainWindow *main_window = nullptr;
    bool show_frame_var = true;
    int save_counter = 1;
    std::optional<QString> current_selected_seq;
    QImage current_raw_image; // null while no record is shown
    RecordTable thumbnail_refs;

    // Locked per value; read by hook and capture threads.
    ConfigMap current_config;
};

AppState &app_state();
