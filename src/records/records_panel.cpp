#include "records_panel.h"

#include "core/diagnostics.h"
#include "records/draggable_image_label.h"
#include "records/image_viewer.h"
#include "records/record_list_model.h"
#include "records/record_store.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Compact monospaced rows. The first two families are the design's own (Windows); the others
// are this platform's monospaced families with Japanese glyphs.
QString list_style(int item_margin)
{
    return QStringLiteral("QListView { font-family: 'MS Gothic', 'Consolas', "
                          "'Noto Sans Mono CJK JP', 'DejaVu Sans Mono', monospace; "
                          "font-size: 14px; } "
                          "QListView::item { padding: 0px; margin: %1px 0px; }")
        .arg(item_margin);
}

// The design pulls rows together with a margin of -5 px, which its fonts' leading allowed. Here
// the margin takes away at most what a row really has beyond its text, so that no row is drawn
// over its neighbour, whatever font the system resolves.
int compact_item_margin(QListView *list)
{
    list->setStyleSheet(list_style(0));
    list->ensurePolished();
    QStringListModel sample({QStringLiteral("000   L-Click   取得 Wg")});
    list->setModel(&sample);
    const int natural = list->sizeHintForRow(0);
    list->setModel(nullptr);
    const int spare = natural - QFontMetrics(list->font()).height();
    return -std::clamp(spare / 2, 0, 5);
}

} // namespace

RecordsPanel::RecordsPanel(RecordStore &store, RecordListModel &model, bool has_image_library,
                           QWidget *parent)
    : QWidget(parent), store(store), model(model)
{
    auto *centre_row = new QHBoxLayout(this);
    centre_row->setContentsMargins(0, 0, 0, 0);

    image_viewer = new ImageViewer(has_image_library);
    centre_row->addWidget(image_viewer);
    DraggableImageLabel *image_label = image_viewer->image_label();
    connect(
        image_label, &QWidget::customContextMenuRequested, this, [this, image_label](QPoint pos) {
            if (current_selected_seq)
                Q_EMIT viewer_menu_requested(*current_selected_seq, image_label->mapToGlobal(pos));
        });

    auto *list_column = new QVBoxLayout;
    list_column->addWidget(new QLabel(QStringLiteral(" 取得文言履歴 (最新が上) ")));
    list_widget = new QListView;
    list_widget->setObjectName(QStringLiteral("list_widget"));
    list_widget->setStyleSheet(list_style(compact_item_margin(list_widget)));
    list_widget->setModel(&model);
    list_widget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_widget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A thousand restored captions are measured a hundred per turn of the event loop: measured at
    // once, they held the window for tens of milliseconds.
    list_widget->setLayoutMode(QListView::Batched);
    list_widget->setBatchSize(100);
    list_widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_widget->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RecordsPanel::on_list_select);
    connect(list_widget, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        const QModelIndex under_mouse = list_widget->indexAt(pos);
        if (!under_mouse.isValid())
            return;
        Q_EMIT list_menu_requested(this->model.number_at(under_mouse.row()), selected_numbers(),
                                   list_widget->viewport()->mapToGlobal(pos));
    });
    list_widget->installEventFilter(this);
    connect(list_widget, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        Q_EMIT open_requested(this->model.number_at(index.row()));
    });
    list_column->addWidget(list_widget);
    centre_row->addLayout(list_column);

    connect(&store, &RecordStore::record_added, this, &RecordsPanel::on_record_added);
    connect(&store, &RecordStore::records_restored, this, &RecordsPanel::on_records_restored);
    connect(&store, &RecordStore::records_removed, this, &RecordsPanel::on_records_removed);
    connect(&store, &RecordStore::restore_failed, this, &RecordsPanel::on_restore_failed);
    connect(&store, &RecordStore::restore_finished, this, &RecordsPanel::on_restore_finished);
    connect(&store, &RecordStore::retouch_started, this, &RecordsPanel::on_retouch_started);
    // A retouched record is shown as the paint program left it.
    connect(&store, &RecordStore::image_changed, this, &RecordsPanel::update_main_display);
    connect(&store, &RecordStore::image_ready, this, &RecordsPanel::on_image_ready);
    connect(&viewer_loader, &ThumbnailLoader::ready, this,
            [this](quint64, const DecodedImage &result) { on_viewer_decoded(result); });
}

QList<qint64> RecordsPanel::selected_numbers() const
{
    QList<qint64> numbers;
    for (const QModelIndex &index : list_widget->selectionModel()->selectedIndexes())
        numbers.append(model.number_at(index.row()));
    return numbers;
}

bool RecordsPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != list_widget || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    // Enter and F2 act on the entry with the list's focus, which follows the current record.
    const QModelIndex current = list_widget->currentIndex();
    switch (key->key()) {
    case Qt::Key_Delete:
        if (const QList<qint64> numbers = selected_numbers(); !numbers.isEmpty())
            Q_EMIT delete_pressed(numbers);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current.isValid())
            Q_EMIT open_requested(model.number_at(current.row()));
        return true;
    case Qt::Key_F2:
        if (current.isValid())
            Q_EMIT caption_edit_requested(model.number_at(current.row()));
        return true;
    default:
        return false;
    }
}

void RecordsPanel::update_main_display(qint64 number)
{
    const RecordImage image = store.picture(number);
    if (image.isNull())
        return;
    // A full-screen picture takes 15 to 40 ms to decode, too long for the GUI thread; a small one
    // decodes quicker than a round trip to another thread.
    constexpr qint64 DECODED_HERE = 512 * 512;
    const QSize size = image.size();
    if (image.held().isNull() && !image.path().isEmpty() &&
        (size.isEmpty() || qint64(size.width()) * size.height() > DECODED_HERE)) {
        awaited_image = image;
        awaited_number = number;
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
    show_current(number, full);
}

void RecordsPanel::show_current(qint64 number, const QImage &full)
{
    const Record *record = store.find(number);
    image_viewer->show_image(full, record ? record->click : std::nullopt);
    make_current(number);
}

void RecordsPanel::make_current(qint64 number)
{
    current_selected_seq = number;
    select_in_list(number);
    Q_EMIT current_changed(number);
}

// The list's highlight follows the current record, whoever chose it. A selection of several
// entries that holds it is the user's and stays as it is.
void RecordsPanel::select_in_list(qint64 number)
{
    const QModelIndex index = model.index_of(number);
    if (!index.isValid())
        return;
    QItemSelectionModel *selection = list_widget->selectionModel();
    // The focus goes to it in any case: keys and a Shift+click start from the record on view.
    selection->setCurrentIndex(index, selection->isSelected(index)
                                          ? QItemSelectionModel::NoUpdate
                                          : QItemSelectionModel::ClearAndSelect);
    list_widget->scrollTo(index);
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
    show_current(awaited_number, result.full);
}

void RecordsPanel::clear_display(const QString &text)
{
    awaited_image = RecordImage();
    image_viewer->show_text(text);
    current_selected_seq.reset();
}

void RecordsPanel::on_splitter_moved()
{
    if (std::abs(image_viewer->zoom() - 1.0) < 0.01)
        image_viewer->redraw_main_image();
}

void RecordsPanel::on_list_select()
{
    const QModelIndexList selected = list_widget->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    const qint64 number = model.number_at(selected.first().row());
    // The list following the current record asks for nothing.
    if (current_selected_seq == number && (awaited_image.isNull() || awaited_number == number))
        return;
    update_main_display(number);
}

void RecordsPanel::on_record_added(qint64 number)
{
    update_main_display(number);
}

void RecordsPanel::on_records_restored()
{
    const std::optional<qint64> highest = store.highest_number();
    if (!highest)
        return;
    const qint64 newest = *highest;
    const RecordImage picture = store.picture(newest);
    if (picture.source_pending()) {
        // Current at once, shown when the store has decoded it.
        awaited_image = picture;
        awaited_number = newest;
        make_current(newest);
    } else {
        update_main_display(newest);
    }
}

void RecordsPanel::on_image_ready(qint64 number, const QImage &full)
{
    if (!awaited_image.isNull() && awaited_number == number && !full.isNull() &&
        awaited_image == store.picture(number)) {
        awaited_image = RecordImage();
        show_current(number, full);
    }
}

void RecordsPanel::on_restore_failed(const QList<qint64> &numbers)
{
    if (!awaited_image.isNull() && numbers.contains(awaited_number)) {
        awaited_image = RecordImage();
        current_selected_seq.reset();
    }
}

void RecordsPanel::on_restore_finished(int restored)
{
    // The newest record did not decode: the newest that did is current instead.
    if (const std::optional<qint64> newest = store.highest_number();
        restored > 0 && !current_selected_seq && newest)
        update_main_display(*newest);
}

// Whichever record was shown, deleted or not.
void RecordsPanel::on_records_removed()
{
    clear_display(QStringLiteral("削除されました"));
}

// The record being retouched stays current; what is on view would be out of date.
void RecordsPanel::on_retouch_started()
{
    awaited_image = RecordImage();
    image_viewer->show_text(QStringLiteral("ペイント編集中..."));
}
