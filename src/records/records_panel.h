#pragma once

#include "records/record_image.h"
#include "records/thumbnail_loader.h"

#include <QList>
#include <QPoint>
#include <QWidget>
#include <optional>

class ImageViewer;
class QListView;
class RecordListModel;
class RecordStore;

// The caption list (newest at the top) and the viewer with its zoom, over the store's records.
// It only shows them and reports what the user picks, by record number: a record the store
// adds, restores or takes back from a retouch becomes the current one.
class RecordsPanel : public QWidget
{
    Q_OBJECT
public:
    RecordsPanel(RecordStore &store, RecordListModel &model, bool has_image_library,
                 QWidget *parent = nullptr);

    // The record the viewer shows, if any.
    const std::optional<qint64> &current_number() const { return current_selected_seq; }
    // The records selected in the list, in the order the list reports them.
    QList<qint64> selected_numbers() const;

    // Makes a record current: the viewer shows its image. A large picture is decoded off the
    // GUI thread first; until it is ready the previous record stays current and on view.
    void update_main_display(qint64 number);
    // The record waiting for its picture to be decoded, if any.
    bool decoding() const { return !awaited_image.isNull(); }
    // After a splitter move: the viewer redrawn when at full size.
    void on_splitter_moved();

Q_SIGNALS:
    void current_changed(qint64 number);
    // A right click on the list: the entry under the mouse and the list's selection.
    void list_menu_requested(qint64 number, const QList<qint64> &selected, const QPoint &global);
    // A right click on the viewer while it shows a record.
    void viewer_menu_requested(qint64 number, const QPoint &global);
    // Keys on the list: Delete for the selected entries, Enter (or a double click) to open the
    // entry's picture, F2 to edit the captions from the entry.
    void delete_pressed(const QList<qint64> &numbers);
    void open_requested(qint64 number);
    void caption_edit_requested(qint64 number);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void on_list_select();
    void on_record_added(qint64 number);
    void on_records_restored();
    void on_records_removed();
    void on_restore_failed(const QList<qint64> &numbers);
    void on_restore_finished(int restored);
    void on_retouch_started();
    void on_image_ready(qint64 number, const QImage &full);
    void show_current(qint64 number, const QImage &full);
    void make_current(qint64 number);
    void select_in_list(qint64 number);
    void clear_display(const QString &text);
    void decode_awaited();
    void on_viewer_decoded(const DecodedImage &result);

    RecordStore &store;
    RecordListModel &model;
    ImageViewer *image_viewer = nullptr;
    QListView *list_widget = nullptr;
    std::optional<qint64> current_selected_seq;
    // The record to show once its image is decoded. After a restore the newest record is
    // current already while it waits.
    RecordImage awaited_image;
    qint64 awaited_number = 0;
    // One decode at a time: a selection made while one runs waits for it, and only the last of
    // several such selections is decoded.
    ThumbnailLoader viewer_loader{1};
    RecordImage viewer_job_image;
};
