#include "thumbnail_strip.h"

#include "records/record_geometry.h"
#include "records/strip_layout.h"
#include "records/thumbnail_widget.h"
#include "settings/config_keys.h"
#include "settings/config_store.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

ThumbnailStrip::ThumbnailStrip(const ConfigMap &config, bool has_image_library, QWidget *parent)
    : QWidget(parent), config(config), has_image_library(has_image_library)
{
    setObjectName(QStringLiteral("thumb_container"));
    pane_layout = new QVBoxLayout(this);
    lbl_thumb_header = new QLabel(QStringLiteral(" 履歴サムネイル (左側が最新) "));
    pane_layout->addWidget(lbl_thumb_header);
    scroll_area = new QScrollArea;
    scroll_area->setObjectName(QStringLiteral("scroll_area"));
    scroll_area->setWidgetResizable(true);
    scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_area_widget = new QWidget;
    thumb_layout = new StripLayout(scroll_area_widget);
    thumb_layout->setContentsMargins(5, 5, 5, 5);
    thumb_layout->setSpacing(8);
    scroll_area->setWidget(scroll_area_widget);
    pane_layout->addWidget(scroll_area);
}

void ThumbnailStrip::add_thumbnail_to_timeline(const RecordImage &image, const QString &seq,
                                               const QString &record_line, bool refresh_layout)
{
    insert_thumbnail(image, seq, record_line, refresh_layout, false);
}

void ThumbnailStrip::insert_thumbnail(const RecordImage &image, const QString &seq,
                                      const QString &record_line, bool refresh_layout, bool older)
{
    const int hint = int(config.number(config_key::THUMB_HEIGHT, 60));
    auto *thumb = new ThumbnailWidget(image, seq, record_line, hint, has_image_library);
    connect(thumb, &ThumbnailWidget::clicked, this, &ThumbnailStrip::clicked);
    connect(thumb, &ThumbnailWidget::right_clicked, this, &ThumbnailStrip::right_clicked);
    // A capture makes its record current before its thumbnail exists; the viewer's record should
    // still be the highlighted one.
    thumb->set_selected(highlighted_seq == seq);
    thumb_layout->insertWidget(position_by_number(seq, older), thumb);
    // An older thumbnail of a number already shown stays outside the table.
    if (!older || !thumbs.value(seq))
        thumbs.insert(seq, thumb);
    if (refresh_layout)
        adjust_thumbnails_by_sash();
    else if (sized_height > 0)
        thumb->set_height(sized_height);
}

// A thumbnail costs about a third of a millisecond to make, most of it its style sheets: made for
// a few milliseconds per turn of the event loop, a long history leaves the window answering.
void ThumbnailStrip::fill_some()
{
    constexpr qint64 BUDGET_NS = 6'000'000;
    QElapsedTimer clock;
    clock.start();
    while (!waiting.isEmpty() && clock.nsecsElapsed() < BUDGET_NS) {
        const Waiting next = waiting.takeLast();
        insert_thumbnail(next.image, next.seq, next.line, false, true);
    }
    if (!waiting.isEmpty())
        QTimer::singleShot(0, this, &ThumbnailStrip::fill_some);
}

void ThumbnailStrip::set_record(const QString &seq, const RecordImage &image,
                                const QString &record_line)
{
    if (ThumbnailWidget *thumb = thumbnail(seq)) {
        thumb->image = image;
        thumb->history_line = record_line;
    }
}

// The thumbnail of the table's entry nearly always; one left outside the table by a second file
// with its number is looked for.
ThumbnailWidget *ThumbnailStrip::thumbnail_of(const QString &seq, const RecordImage &image) const
{
    ThumbnailWidget *mapped = thumbnail(seq);
    if (!mapped)
        return nullptr; // not made yet: nothing of this number is in the strip
    if (mapped->image == image)
        return mapped;
    for (ThumbnailWidget *thumb : thumbnails()) {
        if (thumb->image == image)
            return thumb;
    }
    return nullptr;
}

void ThumbnailStrip::image_ready(const QString &seq, const RecordImage &image)
{
    if (ThumbnailWidget *thumb = thumbnail_of(seq, image))
        thumb->update_image_display();
}

bool ThumbnailStrip::remove_thumbnail_of(const QString &seq, const RecordImage &image)
{
    if (waiting.removeIf([&](const Waiting &w) { return w.image == image; }) > 0)
        return true;
    ThumbnailWidget *thumb = thumbnail_of(seq, image);
    if (!thumb)
        return false;
    thumb_layout->removeWidget(thumb);
    thumb->deleteLater();
    if (thumbs.value(seq) == thumb) {
        thumbs.remove(seq);
        // The other file with this number is the table's entry again.
        for (ThumbnailWidget *other : thumbnails()) {
            if (other->seq_str == seq)
                thumbs.insert(seq, other);
        }
    }
    return true;
}

void ThumbnailStrip::show_text(const QString &seq, const QString &text)
{
    if (ThumbnailWidget *thumb = thumbnail(seq)) {
        thumb->lbl_image->clear();
        thumb->lbl_image->setText(text);
    }
}

void ThumbnailStrip::remove_thumbnails(const QStringList &seqs)
{
    const QSet<QString> gone(seqs.cbegin(), seqs.cend());
    waiting.removeIf([&](const Waiting &w) { return gone.contains(w.seq); });
    for (const QString &seq : seqs) {
        if (ThumbnailWidget *thumb = thumbs.take(seq)) {
            thumb_layout->removeWidget(thumb);
            thumb->deleteLater();
        }
    }
}

void ThumbnailStrip::update_thumbnail_highlight(const QString &seq)
{
    highlighted_seq = seq;
    for (auto it = thumbs.cbegin(); it != thumbs.cend(); ++it) {
        if (*it)
            (*it)->set_selected(it.key() == seq);
    }
}

int ThumbnailStrip::chrome_height() const
{
    const QMargins margins = pane_layout->contentsMargins();
    return margins.top() + margins.bottom() + lbl_thumb_header->sizeHint().height() +
           pane_layout->spacing() + 2 * scroll_area->frameWidth() +
           scroll_area->horizontalScrollBar()->sizeHint().height();
}

void ThumbnailStrip::adjust_thumbnails_by_sash()
{
    // The fixed allowance of the original layout left the captions under the scroll bar with
    // this platform's fonts and scroll bars; the real chrome is measured instead.
    const int h = thumbnail_height_for_viewport(height() - chrome_height());
    sized_height = h;
    for (const QPointer<ThumbnailWidget> &thumb : std::as_const(thumbs)) {
        if (thumb)
            thumb->set_height(h);
    }
}

// Left of every thumbnail of the same number or lower, so the strip reads highest number first
// whatever order the records come in; an older one (the restore's, made newest first) goes right
// of those of its own number.
int ThumbnailStrip::position_by_number(const QString &seq, bool older) const
{
    const qint64 number = seq.toLongLong();
    int low = 0;
    int high = thumb_layout->count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const auto *thumb = qobject_cast<ThumbnailWidget *>(thumb_layout->itemAt(middle)->widget());
        const qint64 other = thumb ? thumb->seq_str.toLongLong() : 0;
        if (thumb && (other > number || (older && other == number)))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

ThumbnailWidget *ThumbnailStrip::thumbnail(const QString &seq) const
{
    return thumbs.value(seq);
}

QList<ThumbnailWidget *> ThumbnailStrip::thumbnails() const
{
    QList<ThumbnailWidget *> out;
    for (int i = 0; i < thumb_layout->count(); ++i) {
        if (auto *thumb = qobject_cast<ThumbnailWidget *>(thumb_layout->itemAt(i)->widget()))
            out.append(thumb);
    }
    return out;
}
