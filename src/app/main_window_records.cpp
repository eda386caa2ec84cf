#include "main_window.h"

#include "app/app_state.h"
#include "core/diagnostics.h"
#include "platform/facilities.h"
#include "records/draggable_image_label.h"
#include "records/image_rendering.h"
#include "records/record_format.h"
#include "records/record_geometry.h"
#include "records/thumbnail_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>

#include <cmath>

namespace {

QString capture_status_message(const QString &tag)
{
    if (tag.contains(QStringLiteral("(o)")))
        return QStringLiteral("テキストの取得に成功！ [状態: %1]").arg(tag);
    return QStringLiteral("テキストを読み取れませんでした。 [状態: %1]").arg(tag);
}

} // namespace

void MainWindow::on_ocr_finished(const QString &record_line, const QString &seq,
                                 const QImage &image, const QString &tag)
{
    RecordFields fields = split_record_line(record_line);
    QString line = record_line;
    if (state.current_config.flag(QStringLiteral("remove_spaces"))) {
        fields.caption = remove_all_whitespace(fields.caption);
        line = make_record_line(fields.seq, fields.action, fields.caption);
    }
    list_widget->insertItem(0, format_list_item_text(fields.seq, fields.action, fields.caption));
    update_main_display(image, line);
    add_thumbnail_to_timeline(image, seq, line);
    set_status_message(capture_status_message(tag));
}

void MainWindow::update_main_display(const QImage &image, const QString &record_line)
{
    if (image.isNull())
        return;
    // A QImage value is the viewer's own copy: the pixels are shared only until either side
    // writes, so a full-screen record costs no copy on the GUI thread.
    state.current_raw_image = image;
    redraw_main_image();
    state.current_selected_seq = split_record_line(record_line).seq;
    update_thumbnail_highlight(*state.current_selected_seq);
}

void MainWindow::add_thumbnail_to_timeline(const QImage &image, const QString &seq,
                                           const QString &record_line, bool refresh_layout)
{
    const int hint = int(state.current_config.number(QStringLiteral("thumb_height"), 60));
    auto *thumb = new ThumbnailWidget(image, seq, record_line, hint, facilities.has_image_library);
    connect(thumb, &ThumbnailWidget::clicked, this, &MainWindow::update_main_display);
    // A capture makes its record current before the thumbnail exists; the viewer's record
    // should still be the highlighted one.
    thumb->set_selected(state.current_selected_seq == seq);
    thumb_layout->insertWidget(0, thumb);
    state.thumbnail_refs.insert_or_replace(seq, {thumb, image, record_line});
    if (refresh_layout)
        adjust_thumbnails_by_sash();
}

void MainWindow::update_thumbnail_highlight(const QString &seq)
{
    for (auto &[key, entry] : state.thumbnail_refs.items()) {
        if (entry.widget)
            entry.widget->set_selected(key == seq);
    }
}

void MainWindow::on_list_select()
{
    const QList<QListWidgetItem *> selected = list_widget->selectedItems();
    if (selected.isEmpty())
        return;
    const std::optional<QString> seq = parse_list_item_text(selected.first()->text()).seq;
    if (!seq)
        return;
    if (const RecordEntry *entry = state.thumbnail_refs.find(*seq))
        update_main_display(entry->image, entry->line);
}

void MainWindow::adjust_thumbnails_by_sash()
{
    const int h = thumbnail_height_for_pane(thumb_container->height());
    for (auto &[key, entry] : state.thumbnail_refs.items()) {
        if (entry.widget)
            entry.widget->set_height(h);
    }
}

void MainWindow::on_splitter_moved(int, int)
{
    adjust_thumbnails_by_sash();
    if (std::abs(current_zoom - 1.0) < 0.01)
        redraw_main_image();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    adjust_thumbnails_by_sash();
}

void MainWindow::on_zoom_changed(int value)
{
    current_zoom = value / 100.0;
    lbl_zoom_val->setText(QStringLiteral("%1%").arg(value));
    if (!state.current_raw_image.isNull())
        redraw_main_image();
}

void MainWindow::redraw_main_image()
{
    const QImage &image = state.current_raw_image;
    if (image.isNull())
        return;
    const QSize target = zoomed_size(image.size(), current_zoom);
    const RenderedPixmap rendered =
        render_scaled_pixmap(image, target, facilities.has_image_library);
    if (!rendered.error.isEmpty()) {
        print_diagnostic(QStringLiteral("画像描画エラー"), rendered.error);
        return;
    }
    // The fixed size, not the pixmap, is what gives the scroll area its scroll bars.
    lbl_image->setFixedSize(target);
    lbl_image->setPixmap(rendered.pixmap);
}
