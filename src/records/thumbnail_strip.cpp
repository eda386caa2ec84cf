#include "thumbnail_strip.h"

#include "records/record_geometry.h"
#include "records/record_list_model.h"
#include "records/strip_layout.h"
#include "records/thumbnail_widget.h"
#include "settings/config_keys.h"
#include "settings/config_store.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

ThumbnailStrip::ThumbnailStrip(const RecordListModel &model, const ConfigMap &config,
                               bool has_image_library, QWidget *parent)
    : QWidget(parent), model(model), config(config), has_image_library(has_image_library)
{
    setObjectName(QStringLiteral("thumb_container"));
    // A click on a thumbnail gives the strip the keyboard.
    setFocusPolicy(Qt::ClickFocus);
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

    connect(&model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { on_rows_inserted(first, last); });
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { on_rows_removed(first, last); });
    connect(&model, &QAbstractItemModel::modelReset, this, &ThumbnailStrip::on_reset);
    connect(&model, &QAbstractItemModel::dataChanged, this, &ThumbnailStrip::on_data_changed);
    on_reset();
}

void ThumbnailStrip::on_rows_inserted(int first, int last)
{
    for (int row = first; row <= last; ++row)
        insert_thumbnail(model.number_at(row), true);
}

void ThumbnailStrip::on_rows_removed(int first, int last)
{
    for (int row = first; row <= last; ++row)
        remove_thumbnail(model.number_at(row));
}

void ThumbnailStrip::on_reset()
{
    for (const QPointer<ThumbnailWidget> &thumb : std::as_const(thumbs)) {
        if (thumb) {
            thumb_layout->removeWidget(thumb);
            thumb->deleteLater();
        }
    }
    thumbs.clear();
    adjust_thumbnails_by_sash();
    const bool idle = waiting.isEmpty();
    waiting.clear();
    for (int row = 0; row < model.rowCount(); ++row)
        waiting.append(model.number_at(row));
    if (idle && !waiting.isEmpty())
        fill_some();
}

void ThumbnailStrip::on_data_changed(const QModelIndex &top_left, const QModelIndex &bottom_right,
                                     const QList<int> &roles)
{
    if (!roles.isEmpty() && !roles.contains(RecordListModel::ThumbnailRole))
        return;
    for (int row = top_left.row(); row <= bottom_right.row(); ++row) {
        ThumbnailWidget *thumb = thumbnail(model.number_at(row));
        if (!thumb)
            continue;
        const auto picture =
            model.index(row).data(RecordListModel::ThumbnailRole).value<RecordImage>();
        if (picture == thumb->image) {
            // The picture's source is ready.
            thumb->update_image_display();
            continue;
        }
        // A new picture, a retouched one: drawn at the strip's height, as its neighbours are.
        thumb->image = picture;
        thumb->set_height(sized_height > 0 ? sized_height
                                           : int(config.number(config_key::THUMB_HEIGHT, 60)));
    }
}

void ThumbnailStrip::insert_thumbnail(qint64 number, bool refresh_layout)
{
    if (thumbs.value(number))
        return;
    waiting.removeOne(number);
    const int row = model.row_of(number);
    const auto picture = model.index(row).data(RecordListModel::ThumbnailRole).value<RecordImage>();
    const int hint = int(config.number(config_key::THUMB_HEIGHT, 60));
    auto *thumb = new ThumbnailWidget(picture, number, hint, has_image_library);
    connect(thumb, &ThumbnailWidget::clicked, this, &ThumbnailStrip::clicked);
    connect(thumb, &ThumbnailWidget::right_clicked, this, &ThumbnailStrip::right_clicked);
    // A capture makes its record current before its thumbnail exists; the viewer's record should
    // still be the highlighted one.
    thumb->set_selected(highlighted == number);
    thumb_layout->insertWidget(position_by_number(number), thumb);
    thumbs.insert(number, thumb);
    if (refresh_layout)
        adjust_thumbnails_by_sash();
    else if (sized_height > 0)
        thumb->set_height(sized_height);
    if (highlighted == number)
        scroll_to_highlighted();
}

void ThumbnailStrip::remove_thumbnail(qint64 number)
{
    waiting.removeOne(number);
    if (ThumbnailWidget *thumb = thumbs.take(number)) {
        thumb_layout->removeWidget(thumb);
        thumb->deleteLater();
    }
}

// A thumbnail costs about a third of a millisecond to make, most of it its style sheets: made for
// a few milliseconds per turn of the event loop, a long history leaves the window answering.
void ThumbnailStrip::fill_some()
{
    constexpr qint64 BUDGET_NS = 6'000'000;
    QElapsedTimer clock;
    clock.start();
    while (!waiting.isEmpty() && clock.nsecsElapsed() < BUDGET_NS)
        insert_thumbnail(waiting.first(), false);
    if (!waiting.isEmpty())
        QTimer::singleShot(0, this, &ThumbnailStrip::fill_some);
}

void ThumbnailStrip::show_locked(qint64 number)
{
    if (ThumbnailWidget *thumb = thumbnail(number)) {
        thumb->lbl_image->clear();
        thumb->lbl_image->setText(QStringLiteral("ロック中"));
    }
}

void ThumbnailStrip::update_thumbnail_highlight(qint64 number)
{
    highlighted = number;
    for (auto it = thumbs.cbegin(); it != thumbs.cend(); ++it) {
        if (*it)
            (*it)->set_selected(it.key() == number);
    }
    scroll_to_highlighted();
}

// Once the layout has placed the thumbnails: a thumbnail just made has no place before that.
void ThumbnailStrip::scroll_to_highlighted()
{
    QTimer::singleShot(0, this, [this] {
        if (ThumbnailWidget *thumb = highlighted ? thumbnail(*highlighted) : nullptr)
            scroll_area->ensureWidgetVisible(thumb);
    });
}

void ThumbnailStrip::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && highlighted &&
        thumbnail(*highlighted)) {
        Q_EMIT delete_pressed(*highlighted);
        return;
    }
    QWidget::keyPressEvent(event);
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

// Left of every thumbnail of a lower number, so the strip reads highest number first whatever
// order the thumbnails are made in.
int ThumbnailStrip::position_by_number(qint64 number) const
{
    int low = 0;
    int high = thumb_layout->count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const auto *thumb = qobject_cast<ThumbnailWidget *>(thumb_layout->itemAt(middle)->widget());
        if (thumb && thumb->number > number)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

ThumbnailWidget *ThumbnailStrip::thumbnail(qint64 number) const
{
    return thumbs.value(number);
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
