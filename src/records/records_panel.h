#pragma once

#include "records/record_store.h"
#include "records/thumbnail_loader.h"

#include <QWidget>
#include <optional>

class ConfigMap;
class ImageViewer;
class QListWidget;
class ThumbnailStrip;

// The records as the user sees them: the text list (newest at the top), the viewer with its zoom,
// and the thumbnail strip (newest at the left), kept in step with a store. It only shows the
// store; a record added to the store becomes the current one.
//
// The strip is a pane of its own that the window places in its splitter; until then it is a
// child of the panel.
class RecordsPanel : public QWidget
{
    Q_OBJECT
public:
    RecordsPanel(RecordStore &store, const ConfigMap &config, bool has_image_library,
                 QWidget *parent = nullptr);

    ImageViewer *viewer() const { return image_viewer; }
    ThumbnailStrip *strip() const { return thumb_strip; }
    QListWidget *list() const { return list_widget; }

    // The record the viewer shows, if any, and the record line it was shown with.
    const std::optional<QString> &selected_seq() const { return current_selected_seq; }
    const QString &selected_line() const { return current_line; }

    // Makes a record current: the viewer shows its image and its thumbnail is highlighted. A
    // large picture is decoded off the GUI thread first; until it is ready the previous record
    // stays current and on view.
    void update_main_display(const RecordImage &image, const QString &record_line);
    // The record waiting for its picture to be decoded, if any.
    bool decoding() const { return !awaited_image.isNull(); }
    // No record is current any more; the viewer shows the text instead.
    void clear_display(const QString &text);
    void adjust_thumbnails_by_sash();
    // After a splitter move: thumbnails refitted, and the viewer redrawn when at full size.
    void on_splitter_moved();
    // The list rebuilt from these record lines, highest number at the top; nothing selected.
    void rebuild_list(const QStringList &record_lines);

public Q_SLOTS:
    void on_list_select();

private:
    void on_record_added(const StoredRecord &record);
    void on_records_restored(const QList<StoredRecord> &records);
    void on_record_changed(const StoredRecord &record);
    void on_records_removed(const QStringList &seqs);
    void on_image_ready(const StoredRecord &record, const QImage &full);
    void on_restore_failed(const QList<StoredRecord> &records);
    void on_restore_finished(int restored);
    void remove_list_entry(const QString &seq);
    void show_current(const QImage &full, const QString &record_line);
    void decode_awaited();
    void on_viewer_decoded(const DecodedImage &result);

    RecordStore &store;
    const ConfigMap &config;
    ImageViewer *image_viewer = nullptr;
    QListWidget *list_widget = nullptr;
    ThumbnailStrip *thumb_strip = nullptr;
    std::optional<QString> current_selected_seq;
    QString current_line;
    // The record to show once its image is decoded, and the line to show it with. After a
    // restore the newest record is current already while it waits.
    RecordImage awaited_image;
    QString awaited_line;
    // One decode at a time: a selection made while one runs waits for it, and only the last of
    // several such selections is decoded.
    ThumbnailLoader viewer_loader{1};
    RecordImage viewer_job_image;
};
