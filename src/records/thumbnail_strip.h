#pragma once

#include "records/record_image.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class ConfigMap;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class RecordListModel;
class StripLayout;
class ThumbnailWidget;

// The strip pane under the splitter: one thumbnail per row of the record model, newest at the
// left, sized to the pane's height. It reports clicks by record number.
class ThumbnailStrip : public QWidget
{
    Q_OBJECT
public:
    ThumbnailStrip(const RecordListModel &model, const ConfigMap &config, bool has_image_library,
                   QWidget *parent = nullptr);

    // The thumbnails of a long history are made a few at a time, so that the window answers
    // while the strip fills.
    bool filling() const { return !waiting.isEmpty(); }

    // The record's thumbnail shows "ロック中" in place of its image until it is next drawn.
    void show_locked(qint64 number);
    // The record's thumbnail is drawn as the current one, and scrolled into view.
    void update_thumbnail_highlight(qint64 number);
    // Fits every thumbnail, caption included, into the strip's visible height.
    void adjust_thumbnails_by_sash();
    // What the pane takes around the strip's viewport: margins, header, frame and scroll bar, as
    // this style and these fonts draw them.
    int chrome_height() const;

    ThumbnailWidget *thumbnail(qint64 number) const;
    // Every thumbnail in the strip, from left to right.
    QList<ThumbnailWidget *> thumbnails() const;

Q_SIGNALS:
    void clicked(qint64 number);
    void right_clicked(qint64 number);
    // Delete with the strip in focus: the highlighted record.
    void delete_pressed(qint64 number);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void on_rows_inserted(int first, int last);
    void on_rows_removed(int first, int last);
    void on_reset();
    void on_data_changed(const QModelIndex &top_left, const QModelIndex &bottom_right,
                         const QList<int> &roles);
    void fill_some();
    void insert_thumbnail(qint64 number, bool refresh_layout);
    void remove_thumbnail(qint64 number);
    int position_by_number(qint64 number) const;
    void scroll_to_highlighted();

    const RecordListModel &model;
    const ConfigMap &config;
    bool has_image_library;
    QVBoxLayout *pane_layout = nullptr;
    QLabel *lbl_thumb_header = nullptr;
    QScrollArea *scroll_area = nullptr;
    QWidget *scroll_area_widget = nullptr;
    StripLayout *thumb_layout = nullptr;
    QHash<qint64, QPointer<ThumbnailWidget>> thumbs;
    std::optional<qint64> highlighted;
    // The records still to get a thumbnail, highest number first.
    QList<qint64> waiting;
    // The height of the last sizing pass, for thumbnails made after it.
    int sized_height = 0;
};
