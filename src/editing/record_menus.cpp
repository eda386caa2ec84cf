#include "record_menus.h"

#include "records/draggable_image_label.h"
#include "records/image_viewer.h"
#include "records/record_format.h"
#include "records/record_store.h"
#include "records/records_panel.h"
#include "records/thumbnail_strip.h"

#include <QCursor>
#include <QListWidget>
#include <QMenu>

RecordMenus::RecordMenus(RecordsPanel &panel, const RecordStore &store,
                         std::function<bool()> is_recording, QWidget *window)
    : QObject(window), panel(panel), store(store), is_recording(std::move(is_recording)),
      window(window)
{
    connect(panel.list(), &QWidget::customContextMenuRequested, this,
            &RecordMenus::show_list_context_menu);
    connect(panel.viewer()->image_label(), &QWidget::customContextMenuRequested, this,
            &RecordMenus::show_main_image_context_menu);
    connect(panel.strip(), &ThumbnailStrip::right_clicked, this,
            &RecordMenus::show_thumb_context_menu_at_seq);
}

QString RecordMenus::line_for(const QString &seq, const QString &shown_line) const
{
    // A leftover entry of a number whose record went (one of two files with one number) has no
    // table entry; its own text still says what it is.
    if (const Record *record = store.find(seq))
        return record->line;
    return shown_line;
}

QMenu *RecordMenus::build_list_menu(const QPoint &pos)
{
    if (is_recording())
        return nullptr;
    QListWidget *list = panel.list();
    const QListWidgetItem *under_mouse = list->itemAt(pos);
    if (!under_mouse)
        return nullptr;
    const ListItemParts parts = parse_list_item_text(under_mouse->text());
    if (!parts.seq)
        return nullptr;
    const QString seq = *parts.seq;

    QStringList targets;
    for (const QListWidgetItem *item : list->selectedItems()) {
        if (const std::optional<QString> selected = parse_list_item_text(item->text()).seq)
            targets.append(*selected);
    }
    if (!list->selectedItems().contains(under_mouse))
        targets = QStringList{seq};
    const QString shown_line =
        make_record_line(seq, parts.action.value_or(QString()), parts.caption);

    auto *menu = new QMenu(window);
    menu->addAction(
        QStringLiteral("通番 No.%1 をペイントで編集する").arg(seq), this,
        [this, seq, shown_line] { Q_EMIT paint_requested(seq, line_for(seq, shown_line)); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("HTML作成"), this, [this] { Q_EMIT html_requested(); });
    menu->addAction(QStringLiteral("ワードドキュメント作成"), this,
                    [this] { Q_EMIT word_requested(); });
    menu->addAction(QStringLiteral("PDF作成"), this, [this] { Q_EMIT pdf_requested(); });
    menu->addAction(QStringLiteral("Markdown作成"), this, [this] { Q_EMIT markdown_requested(); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("一括文言編集..."), this,
                    [this] { Q_EMIT bulk_edit_requested(); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("取得範囲の履歴を完全削除する"), this,
                    [this, targets] { Q_EMIT delete_requested(targets); });
    return menu;
}

QMenu *RecordMenus::build_main_image_menu()
{
    const std::optional<QString> &current = panel.selected_seq();
    if (is_recording() || !current || current->isEmpty())
        return nullptr;
    const QString seq = *current;
    const QString shown_line = panel.selected_line();
    auto *menu = new QMenu(window);
    menu->addAction(
        QStringLiteral("この画像 (No.%1) をペイントで編集する").arg(seq), this,
        [this, seq, shown_line] { Q_EMIT paint_requested(seq, line_for(seq, shown_line)); });
    return menu;
}

QMenu *RecordMenus::build_thumb_menu(const QString &seq)
{
    if (is_recording())
        return nullptr;
    auto *menu = new QMenu(window);
    menu->addAction(QStringLiteral("通番 No.%1 を完全削除する").arg(seq), this,
                    [this, seq] { Q_EMIT delete_requested({seq}); });
    return menu;
}

void RecordMenus::exec(QMenu *menu, const QPoint &global_pos)
{
    if (!menu)
        return;
    menu->exec(global_pos);
    delete menu;
}

void RecordMenus::show_list_context_menu(const QPoint &pos)
{
    exec(build_list_menu(pos), panel.list()->viewport()->mapToGlobal(pos));
}

void RecordMenus::show_main_image_context_menu(const QPoint &pos)
{
    exec(build_main_image_menu(), panel.viewer()->image_label()->mapToGlobal(pos));
}

void RecordMenus::show_thumb_context_menu_at_seq(const QString &seq)
{
    exec(build_thumb_menu(seq), QCursor::pos());
}
