#pragma once

#include "records/record_image.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class ConfigMap;
class StripLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ThumbnailWidget;

// The strip pane under the splitter: one thumbnail per record, newest at the left, sized to the
// pane's height. It keeps, per sequence string, the thumbnail of the record table's entry; a
// thumbnail whose entry was replaced stays in the strip, unsized and unhighlighted.
class ThumbnailStrip : public QWidget
{
    Q_OBJECT
public:
    ThumbnailStrip(const ConfigMap &config, bool has_image_library, QWidget *parent = nullptr);

    // A new thumbnail at its place by number (the highest at the left), created at the
    // configured thumb_height.
    void add_thumbnail_to_timeline(const RecordImage &image, const QString &seq,
                                   const QString &record_line, bool refresh_layout = true);
    // Many thumbnails, made a few at a time from the highest number down, so that the window
    // answers while a long history fills the strip.
    template <typename Records> void add_thumbnails(const Records &records);
    bool filling() const { return !waiting.isEmpty(); }

    void set_record(const QString &seq, const RecordImage &image, const QString &record_line);
    // The picture's source is ready: the thumbnails showing it are drawn.
    void image_ready(const QString &seq, const RecordImage &image);
    // Takes out the thumbnail that shows this picture; whether there was one.
    bool remove_thumbnail_of(const QString &seq, const RecordImage &image);
    // The record's thumbnail shows a text in place of its image until it is next drawn.
    void show_text(const QString &seq, const QString &text);
    void remove_thumbnails(const QStringList &seqs);

    void update_thumbnail_highlight(const QString &seq);
    // Fits every record's thumbnail, caption included, into the strip's visible height.
    void adjust_thumbnails_by_sash();
    // What the pane takes around the strip's viewport: margins, header, frame and scroll bar, as
    // this style and these fonts draw them.
    int chrome_height() const;

    ThumbnailWidget *thumbnail(const QString &seq) const;
    // Every thumbnail in the strip, from left to right.
    QList<ThumbnailWidget *> thumbnails() const;

Q_SIGNALS:
    void clicked(const RecordImage &image, const QString &record_line);
    void right_clicked(const QString &seq);

private:
    struct Waiting
    {
        RecordImage image;
        QString seq;
        QString line;
    };
    void fill_some();
    ThumbnailWidget *thumbnail_of(const QString &seq, const RecordImage &image) const;
    void insert_thumbnail(const RecordImage &image, const QString &seq, const QString &record_line,
                          bool refresh_layout, bool older);
    int position_by_number(const QString &seq, bool older) const;

    const ConfigMap &config;
    bool has_image_library;
    QVBoxLayout *pane_layout = nullptr;
    QLabel *lbl_thumb_header = nullptr;
    QScrollArea *scroll_area = nullptr;
    QWidget *scroll_area_widget = nullptr;
    StripLayout *thumb_layout = nullptr;
    QHash<QString, QPointer<ThumbnailWidget>> thumbs;
    std::optional<QString> highlighted_seq;
    // The thumbnails still to be made, highest number last.
    QList<Waiting> waiting;
    // The height of the last sizing pass, for thumbnails made after it.
    int sized_height = 0;
};

template <typename Records> void ThumbnailStrip::add_thumbnails(const Records &records)
{
    const bool idle = waiting.isEmpty();
    for (const auto &record : records)
        waiting.append({record.image, record.seq, record.line});
    if (idle && !waiting.isEmpty())
        fill_some();
}
