#include "records_panel.h"

#include "core/diagnostics.h"
#include "records/image_viewer.h"
#include "records/record_format.h"
#include "records/thumbnail_strip.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSet>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Compact monospaced rows. The first two families are the design's own (Windows); the others
// are this platform's monospaced families with Japanese glyphs.
QString list_style(int item_margin)
{
    return QStringLiteral("QListWidget { font-family: 'MS Gothic', 'Consolas', "
                          "'Noto Sans Mono CJK JP', 'DejaVu Sans Mono', monospace; "
                          "font-size: 14px; } "
                          "QListWidget::item { padding: 0px; margin: %1px 0px; }")
        .arg(item_margin);
}

// The design pulls rows together with a margin of -5 px, which its fonts' leading allowed. Here
// the margin takes away at most what a row really has beyond its text, so that no row is drawn
// over its neighbour, whatever font the system resolves.
int compact_item_margin(QListWidget *list)
{
    list->setStyleSheet(list_style(0));
    list->ensurePolished();
    list->addItem(QStringLiteral("000   L-Click   取得 Wg"));
    const int natural = list->sizeHintForRow(0);
    delete list->takeItem(0);
    const int spare = natural - QFontMetrics(list->font()).height();
    return -std::clamp(spare / 2, 0, 5);
}

QString list_text_of(const QString &record_line)
{
    const RecordFields fields = split_record_line(record_line);
    return format_list_item_text(fields.seq, fields.action, fields.caption);
}

qint64 number_of(const std::optional<QString> &seq)
{
    return seq ? seq->toLongLong() : 0;
}

// The row for a new entry in a list that reads highest number first: above every entry of its
// number or lower, as if each capture had come in its turn.
int row_by_number(const QListWidget &list, const QString &seq)
{
    const qint64 number = seq.toLongLong();
    int low = 0;
    int high = list.count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (number_of(parse_list_item_text(list.item(middle)->text()).seq) > number)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

} // namespace

RecordsPanel::RecordsPanel(RecordStore &store, const ConfigMap &config, bool has_image_library,
                           QWidget *parent)
    : QWidget(parent), store(store), config(config)
{
    auto *centre_row = new QHBoxLayout(this);
    centre_row->setContentsMargins(0, 0, 0, 0);

    image_viewer = new ImageViewer(has_image_library);
    centre_row->addWidget(image_viewer);

    auto *list_column = new QVBoxLayout;
    list_column->addWidget(new QLabel(QStringLiteral(" 取得文言履歴 (最新が上) ")));
    list_widget = new QListWidget;
    list_widget->setObjectName(QStringLiteral("list_widget"));
    list_widget->setStyleSheet(list_style(compact_item_margin(list_widget)));
    list_widget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A thousand restored captions are measured a hundred per turn of the event loop: measured at
    // once, they held the window for tens of milliseconds.
    list_widget->setLayoutMode(QListView::Batched);
    list_widget->setBatchSize(100);
    list_widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_widget, &QListWidget::itemSelectionChanged, this, &RecordsPanel::on_list_select);
    list_column->addWidget(list_widget);
    centre_row->addLayout(list_column);

    thumb_strip = new ThumbnailStrip(config, has_image_library, this);
    thumb_strip->hide();
    connect(thumb_strip, &ThumbnailStrip::clicked, this, &RecordsPanel::update_main_display);

    connect(&store, &RecordStore::record_added, this, &RecordsPanel::on_record_added);
    connect(&store, &RecordStore::records_restored, this, &RecordsPanel::on_records_restored);
    connect(&store, &RecordStore::record_changed, this, &RecordsPanel::on_record_changed);
    connect(&store, &RecordStore::records_removed, this, &RecordsPanel::on_records_removed);
    connect(&store, &RecordStore::image_ready, this, &RecordsPanel::on_image_ready);
    connect(&store, &RecordStore::restore_failed, this, &RecordsPanel::on_restore_failed);
    connect(&store, &RecordStore::restore_finished, this, &RecordsPanel::on_restore_finished);
    connect(&viewer_loader, &ThumbnailLoader::ready, this,
            [this](quint64, const DecodedImage &result) { on_viewer_decoded(result); });
}

void RecordsPanel::update_main_display(const RecordImage &image, const QString &record_line)
{
    if (image.isNull())
        return;
    // A full-screen picture takes 15 to 40 ms to decode, too long for the GUI thread; a small one
    // decodes quicker than a round trip to another thread.
    constexpr qint64 DECODED_HERE = 512 * 512;
    const QSize size = image.size();
    if (image.held().isNull() && !image.path().isEmpty() &&
        (size.isEmpty() || qint64(size.width()) * size.height() > DECODED_HERE)) {
        awaited_image = image;
        awaited_line = record_line;
        decode_awaited();
        return;
    }
    // Only the record on view is held at full size: it is decoded again from its file.
    QString error;
    const QImage full = image.full(&error);
    if (full.isNull()) {
        print_diagnostic(QStringLiteral("メイン画像更新エラー"), error);
        return;
    }
    awaited_image = RecordImage();
    show_current(full, record_line);
}

void RecordsPanel::show_current(const QImage &full, const QString &record_line)
{
    image_viewer->show_image(full);
    current_selected_seq = split_record_line(record_line).seq;
    current_line = record_line;
    thumb_strip->update_thumbnail_highlight(*current_selected_seq);
}

void RecordsPanel::decode_awaited()
{
    if (!viewer_job_image.isNull() || awaited_image.isNull())
        return;
    viewer_job_image = awaited_image;
    viewer_loader.decode(0, awaited_image.path(), thumbnail_source_box(screen_pixel_ratio()), true);
}

void RecordsPanel::on_viewer_decoded(const DecodedImage &result)
{
    const RecordImage decoded = std::exchange(viewer_job_image, RecordImage());
    if (awaited_image.isNull())
        return;
    if (!(awaited_image == decoded)) {
        decode_awaited();
        return;
    }
    awaited_image = RecordImage();
    if (!result.error.isEmpty()) {
        print_diagnostic(QStringLiteral("メイン画像更新エラー"), result.error);
        return;
    }
    show_current(result.full, awaited_line);
}

void RecordsPanel::clear_display(const QString &text)
{
    awaited_image = RecordImage();
    image_viewer->show_text(text);
    current_selected_seq.reset();
    current_line.clear();
}

void RecordsPanel::rebuild_list(const QStringList &record_lines)
{
    // A line without a TAB counts as 0; equal numbers keep their order.
    const auto number = [](const QString &line) {
        return line.contains(u'\t') ? line.section(u'\t', 0, 0).toLongLong() : 0;
    };
    QStringList ordered = record_lines;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const QString &a, const QString &b) { return number(a) > number(b); });
    list_widget->clear();
    for (const QString &line : std::as_const(ordered))
        list_widget->addItem(list_text_of(line));
}

void RecordsPanel::adjust_thumbnails_by_sash()
{
    thumb_strip->adjust_thumbnails_by_sash();
}

void RecordsPanel::on_splitter_moved()
{
    adjust_thumbnails_by_sash();
    if (std::abs(image_viewer->zoom() - 1.0) < 0.01)
        image_viewer->redraw_main_image();
}

void RecordsPanel::on_list_select()
{
    const QList<QListWidgetItem *> selected = list_widget->selectedItems();
    if (selected.isEmpty())
        return;
    const std::optional<QString> seq = parse_list_item_text(selected.first()->text()).seq;
    if (!seq)
        return;
    if (const Record *record = store.find(*seq))
        update_main_display(record->image, record->line);
}

void RecordsPanel::on_record_added(const StoredRecord &record)
{
    // Captures finish in any order; the list stays ordered by number as after a restart.
    {
        // The selected entries move down a row and the list reports a selection change: the
        // selected record would be decoded again, only to be replaced by the new one below.
        const QSignalBlocker quiet(list_widget);
        list_widget->insertItem(row_by_number(*list_widget, record.seq), list_text_of(record.line));
    }
    update_main_display(record.image, record.line);
    thumb_strip->add_thumbnail_to_timeline(record.image, record.seq, record.line);
}

void RecordsPanel::on_records_restored(const QList<StoredRecord> &records)
{
    list_widget->clear();
    QStringList newest_first;
    newest_first.reserve(records.size());
    for (auto it = records.crbegin(); it != records.crend(); ++it)
        newest_first.append(list_text_of(it->line));
    list_widget->addItems(newest_first);
    thumb_strip->add_thumbnails(records);
    if (records.isEmpty())
        return;
    const StoredRecord &last = records.last();
    if (last.image.source_pending()) {
        // Current at once, shown when the store has decoded it.
        awaited_image = last.image;
        awaited_line = last.line;
        current_selected_seq = last.seq;
        current_line = last.line;
        thumb_strip->update_thumbnail_highlight(last.seq);
    } else {
        update_main_display(last.image, last.line);
    }
    adjust_thumbnails_by_sash();
}

void RecordsPanel::on_image_ready(const StoredRecord &record, const QImage &full)
{
    thumb_strip->image_ready(record.seq, record.image);
    if (!awaited_image.isNull() && awaited_image == record.image && !full.isNull()) {
        awaited_image = RecordImage();
        show_current(full, awaited_line);
    }
}

void RecordsPanel::on_restore_failed(const QList<StoredRecord> &records)
{
    for (const StoredRecord &record : records) {
        if (thumb_strip->remove_thumbnail_of(record.seq, record.image))
            remove_list_entry(record.seq);
        if (awaited_image == record.image) {
            awaited_image = RecordImage();
            current_selected_seq.reset();
            current_line.clear();
        }
    }
}

void RecordsPanel::on_restore_finished(int restored)
{
    // The newest record did not decode: the newest that did is current instead.
    if (restored > 0 && !current_selected_seq && !store.thumbnail_refs().empty()) {
        const RecordTable::Item *newest = nullptr;
        for (const RecordTable::Item &item : store.thumbnail_refs().items()) {
            if (!newest || item.first.toLongLong() >= newest->first.toLongLong())
                newest = &item;
        }
        update_main_display(newest->second.image, newest->second.line);
    }
}

void RecordsPanel::on_record_changed(const StoredRecord &record)
{
    thumb_strip->set_record(record.seq, record.image, record.line);
}

void RecordsPanel::remove_list_entry(const QString &seq)
{
    for (int row = 0; row < list_widget->count(); ++row) {
        if (parse_list_item_text(list_widget->item(row)->text()).seq == seq) {
            delete list_widget->takeItem(row);
            return;
        }
    }
}

void RecordsPanel::on_records_removed(const QStringList &seqs)
{
    thumb_strip->remove_thumbnails(seqs);
    if (seqs.contains(split_record_line(awaited_line).seq))
        awaited_image = RecordImage();
    // One list entry per sequence string, the first from the top.
    QSet<QString> left(seqs.cbegin(), seqs.cend());
    for (int row = 0; row < list_widget->count() && !left.isEmpty();) {
        const std::optional<QString> seq = parse_list_item_text(list_widget->item(row)->text()).seq;
        if (seq && left.remove(*seq))
            delete list_widget->takeItem(row);
        else
            ++row;
    }
}
