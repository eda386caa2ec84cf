#pragma once

#include <QMainWindow>
#include <memory>

class BulkEdit;
class CopyableLabel;
class PaintEdit;
class Prompts;
class RecordDeletion;
class RecordMenus;
class ReportExport;
class QCloseEvent;
class QLabel;
class QPushButton;
class QResizeEvent;
class QSplitter;
class RecordListModel;
class RecordStore;
class RecordingSession;
class RecordsPanel;
class ThumbnailStrip;
struct Configuration;
struct Facilities;

// The top-level window: the top bar with Start/Stop and Settings, the records panel over the
// thumbnail strip, and the status bar. It lays these out and connects them to the store and the
// recording session; the work happens there.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // prompts: the message boxes of the editing operations; the window's own when not given.
    MainWindow(Configuration &configuration, RecordStore &store, RecordingSession &session,
               const Facilities &facilities, Prompts *prompts = nullptr);
    ~MainWindow() override;

    RecordMenus &record_menus() const { return *menus; }
    PaintEdit &paint_edit() const { return *paint; }
    QString status_text() const;

    // The records that earlier runs left on disk, shown once at start-up.
    void restore_history();
    // A start in a folder other than the working one names it in the status text, also beside
    // what the restore reports.
    void show_records_folder(const QString &folder);

public Q_SLOTS:
    void set_status_message(const QString &text);
    void toggle_capture();
    void adjust_thumbnails_by_sash();
    void on_splitter_moved(int pos, int index);
    void open_settings();
    // The button that offers the desktop's missing piece (GNOME Shell's extension).
    void install_extension();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void init_ui();
    void connect_editing(Prompts &prompts);
    void load_geometry_and_sash();
    void show_recording_state(bool recording);
    // What the desktop lacks before anything can be recorded, in the status line.
    void show_desktop_need();
    void set_start_message(const QString &text);
    // Hands a file or folder to the desktop's application for it; the status line says how that
    // ended.
    void open_with_desktop(const QString &path, const QString &opened, const QString &failed);
    void open_record_picture(qint64 number);
    // Kept above other windows, except while the paint program runs: its window opens over ours.
    void stay_on_top(bool on);

    Configuration &configuration;
    RecordStore &store;
    RecordingSession &session;
    const Facilities &facilities;
    QString records_folder;

    QSplitter *splitter = nullptr;
    QLabel *lbl_global_status = nullptr;
    QPushButton *btn_toggle = nullptr;
    QPushButton *btn_settings = nullptr;
    RecordListModel *record_model = nullptr;
    RecordsPanel *panel = nullptr;
    ThumbnailStrip *thumb_strip = nullptr;
    CopyableLabel *lbl_status_text = nullptr;
    QLabel *lbl_status_state = nullptr;
    QPushButton *btn_install_extension = nullptr;

    std::unique_ptr<Prompts> own_prompts;
    Prompts *prompts = nullptr;
    RecordMenus *menus = nullptr;
    std::unique_ptr<RecordDeletion> deletion;
    std::unique_ptr<BulkEdit> bulk_edit;
    std::unique_ptr<PaintEdit> paint;
    ReportExport *reports = nullptr;
};
