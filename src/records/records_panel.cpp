#include "records_panel.h"

#include "records/image_viewer.h"
#include "records/record_format.h"
#include "records/thumbnail_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

const QString LIST_STYLE =
    QStringLiteral("QListWidget { font-family: 'MS Gothic', 'Consolas'; font-size: 14px; } "
                   "QListWidget::item { padding: 0px; margin: -5px 0px; }");

QString list_text_of(const QString &record_line)
{
    const RecordFields fields = split_record_line(record_line);
    return format_list_item_text(fields.seq, fields.action, fields.caption);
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
    list_widget->setStyleSheet(LIST_STYLE);
    list_widget->setSelectionMode(QAbstractItemView::ExtendedSelection);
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
}

void RecordsPanel::update_main_display(const QImage &image, const QString &record_line)
{
    if (image.isNull())
        return;
    image_viewer->show_image(image);
    current_selected_seq = split_record_line(record_line).seq;
    current_line = record_line;
    thumb_strip->update_thumbnail_highlight(*current_selected_seq);
}

void RecordsPanel::clear_display(const QString &text)
{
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
    list_widget->insertItem(0, list_text_of(record.line));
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
    update_main_display(records.last().image, records.last().line);
    adjust_thumbnails_by_sash();
}

void RecordsPanel::on_record_changed(const StoredRecord &record)
{
    thumb_strip->set_record(record.seq, record.image, record.line);
}

void RecordsPanel::on_records_removed(const QStringList &seqs)
{
    thumb_strip->remove_thumbnails(seqs);
    // One list entry per sequence string, the first from the top.
    for (const QString &seq : seqs) {
        for (int row = 0; row < list_widget->count(); ++row) {
            if (parse_list_item_text(list_widget->item(row)->text()).seq == seq) {
                delete list_widget->takeItem(row);
                break;
            }
        }
    }
}
