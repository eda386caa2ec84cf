#pragma once

#include "app/main_window.h"
#include "capture/recording_session.h"
#include "fakes/fake_cursor_source.h"
#include "fakes/fake_ocr_engine.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_prompts.h"
#include "fakes/fake_uia_client.h"
#include "platform/facilities.h"
#include "records/draggable_image_label.h"
#include "records/history_format.h"
#include "records/image_viewer.h"
#include "records/record_list_model.h"
#include "records/record_store.h"
#include "records/records_panel.h"
#include "records/thumbnail_strip.h"
#include "records/thumbnail_widget.h"
#include "settings/configuration.h"
#include "support/temp_cwd.h"
#include "support/wait.h"

#include <QColor>
#include <QImage>
#include <QItemSelectionModel>
#include <QListView>
#include <memory>

// The program's parts over fake facilities, in a fresh working directory. Every facility is
// absent until a test installs the fakes it needs; the store, the session and the window are
// made when first asked for, so a test sets facilities and settings up before.
class TestWorld
{
public:
    TempWorkingDirectory cwd;
    Configuration configuration;
    Facilities facilities = Facilities::absent();

    std::shared_ptr<FakeInputHooks> hooks = std::make_shared<FakeInputHooks>();
    std::shared_ptr<FakeCursorPosition> cursor = std::make_shared<FakeCursorPosition>();
    std::shared_ptr<FakeScreenGrabber> grabber = std::make_shared<FakeScreenGrabber>();
    std::shared_ptr<FakeWindowSystem> windows = std::make_shared<FakeWindowSystem>();
    std::shared_ptr<FakeUiaClient> uia = std::make_shared<FakeUiaClient>();
    std::shared_ptr<FakeOcrEngine> tesseract = std::make_shared<FakeOcrEngine>();
    std::shared_ptr<FakeCursorSource> cursor_source = std::make_shared<FakeCursorSource>();
    // The window's message boxes and dialogs.
    FakePrompts prompts;

    ~TestWorld()
    {
        // The window goes first, then the session (which waits for its workers), then the store.
        main_window.reset();
        recording.reset();
        record_store.reset();
    }

    // Hooks, pointer position, a white 1920 x 1080 screen and window queries.
    void use_fake_input()
    {
        facilities.input_hooks = hooks;
        facilities.cursor_position = cursor;
        grabber->image = QImage(1920, 1080, QImage::Format_RGB32);
        grabber->image.fill(Qt::white);
        facilities.screen_grabber = grabber;
        facilities.window_system = windows;
    }

    // The accessibility client, Tesseract and the arrow image.
    void use_fake_readers()
    {
        facilities.uia_client = uia;
        facilities.tesseract = tesseract;
        facilities.cursor_source = cursor_source;
    }

    ConfigMap &config() { return configuration.current_config; }
    // The settings a click would take now.
    CaptureSettings capture_settings() { return CaptureSettings::from(config()); }

    RecordStore &store()
    {
        if (!record_store)
            record_store = std::make_unique<RecordStore>();
        return *record_store;
    }
    RecordingSession &session()
    {
        if (!recording)
            recording = std::make_unique<RecordingSession>(configuration, store(), facilities);
        return *recording;
    }
    MainWindow &window()
    {
        if (!main_window)
            main_window = std::make_unique<MainWindow>(configuration, store(), session(),
                                                       facilities, &prompts);
        return *main_window;
    }
    // The window's parts, as a user finds them on the screen.
    RecordsPanel &panel() { return *window().findChild<RecordsPanel *>(); }
    ThumbnailStrip &strip_pane() { return *window().findChild<ThumbnailStrip *>(); }
    ImageViewer &viewer() { return *window().findChild<ImageViewer *>(); }
    QListView &list() { return *widget<QListView>("list_widget"); }
    QAbstractItemModel &rows() { return *list().model(); }
    // The start-up restore, until its last image is decoded.
    void restore_history()
    {
        window().restore_history();
        process_events_until([this] { return !store().restoring() && !strip_pane().filling(); });
    }

    // The window and the session go, as at the program's exit; the folder stays.
    void end_session()
    {
        main_window.reset();
        recording.reset();
    }

    // A widget of the window by its object name.
    template <typename T> T *widget(const char *name) { return window().findChild<T *>(name); }

    QStringList list_texts()
    {
        QStringList out;
        for (int row = 0; row < rows().rowCount(); ++row)
            out.append(rows().index(row, 0).data().toString());
        return out;
    }
    // Selects the list's entry at a row, as a click would, or adds it to the selection.
    void select_row(int row, bool add = false)
    {
        list().selectionModel()->select(rows().index(row, 0),
                                        add ? QItemSelectionModel::Select
                                            : QItemSelectionModel::ClearAndSelect);
    }
    // The strip from left to right.
    QList<ThumbnailWidget *> strip() { return strip_pane().thumbnails(); }
    QStringList strip_seqs()
    {
        QStringList out;
        for (const ThumbnailWidget *thumb : strip())
            out.append(sequence_string(thumb->number));
        return out;
    }
    // The store's records, ascending.
    QStringList table_keys()
    {
        QStringList out;
        for (const Record &record : store().records())
            out.append(sequence_string(record.number));
        return out;
    }
    // Every record's line as the history file would hold it, ascending by number.
    QStringList stored_lines()
    {
        QStringList out;
        for (const Record &record : store().records())
            out.append(format_history_line(record));
        return out;
    }
    // A record's line as the history file would hold it, or nothing.
    std::optional<QString> line_of(qint64 number)
    {
        const Record *record = store().find(number);
        return record ? std::optional<QString>(format_history_line(*record)) : std::nullopt;
    }
    // A record whose files are written, into the store.
    void add_record(qint64 number, const QImage &image, const QString &caption = QString(),
                    const QString &operation = LEFT_CLICK)
    {
        Record record;
        record.number = number;
        record.operation = operation;
        record.caption = caption;
        store().add(record, image);
    }
    // The viewer label's fixed size: the zoomed size of the image shown.
    QSize viewer_size() { return viewer().image_label()->maximumSize(); }
    std::optional<QString> selected_seq()
    {
        const std::optional<qint64> current = panel().current_number();
        return current ? std::optional<QString>(sequence_string(*current)) : std::nullopt;
    }
    QString status() { return window().status_text(); }

private:
    std::unique_ptr<RecordStore> record_store;
    std::unique_ptr<RecordingSession> recording;
    std::unique_ptr<MainWindow> main_window;
};

// An image whose size tells records apart.
inline QImage test_image(int width, int height, QColor color = Qt::darkCyan)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}
