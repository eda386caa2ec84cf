#pragma once

#include "capture/mouse_tracker.h"
#include "platform/input_hooks.h"

#include <QMainWindow>

struct AppState;
struct Facilities;
class CopyableLabel;
class DraggableImageLabel;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSlider;
class QSplitter;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow(AppState &state, const Facilities &facilities);
    ~MainWindow() override;

    // The widgets, made by init_ui.
    QSplitter *splitter = nullptr;
    QLabel *lbl_global_status = nullptr;
    QPushButton *btn_toggle = nullptr;
    QPushButton *btn_settings = nullptr;
    QLabel *lbl_img_title = nullptr;
    QScrollArea *image_scroll_area = nullptr;
    DraggableImageLabel *lbl_image = nullptr;
    QSlider *zoom_slider = nullptr;
    QLabel *lbl_zoom_val = nullptr;
    QListWidget *list_widget = nullptr;
    QWidget *thumb_container = nullptr;
    QLabel *lbl_thumb_header = nullptr;
    QScrollArea *scroll_area = nullptr;
    QWidget *scroll_area_widget = nullptr;
    QHBoxLayout *thumb_layout = nullptr;
    CopyableLabel *lbl_status_text = nullptr;
    QLabel *lbl_status_state = nullptr;

    double current_zoom = 1.0;
    MouseTracker mouse_tracker;

    // The keyboard hook's callback, on the hook's thread.
    void on_f8_press(Key key);

public Q_SLOTS:
    void set_status_message(const QString &text);
    void toggle_capture();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void init_ui();
    void load_geometry_and_sash();
    void show_recording_state(bool recording);

    AppState &state;
    const Facilities &facilities;
};
