#pragma once

#include "capture/mouse_tracker.h"
#include "platform/input_hooks.h"

#include <QMainWindow>

struct AppState;
struct Facilities;
class CopyableLabel;
class OcrWorker;
class DraggableImageLabel;
class QHBoxLayout;
class QImage;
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
    // Every capture worker that is still running; a finished one is removed and deleted.
    QList<OcrWorker *> workers;

    // The keyboard hook's callback, on the hook's thread.
    void on_f8_press(Key key);

    void add_thumbnail_to_timeline(const QImage &image, const QString &seq,
                                   const QString &record_line, bool refresh_layout = true);
    void update_thumbnail_highlight(const QString &seq);
    void redraw_main_image();

public Q_SLOTS:
    void set_status_message(const QString &text);
    void toggle_capture();
    // Invoked by name from the mouse hook's thread, queued.
    void trigger_ocr_task(const QImage &screenshot, int start_x, int start_y, int end_x,
                          int end_y, int click_x, int click_y, const QString &op_type);
    void on_ocr_finished(const QString &record_line, const QString &seq, const QImage &image,
                         const QString &tag);
    void update_main_display(const QImage &image, const QString &record_line);
    void on_list_select();
    void adjust_thumbnails_by_sash();
    void on_splitter_moved(int pos, int index);
    void on_zoom_changed(int value);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void init_ui();
    void load_geometry_and_sash();
    void show_recording_state(bool recording);

    AppState &state;
    const Facilities &facilities;
};
