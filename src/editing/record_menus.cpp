#include "record_menus.h"

#include "records/record.h"

#include <QCursor>
#include <QMenu>

RecordMenus::RecordMenus(std::function<bool()> is_recording, QWidget *window)
    : QObject(window), is_recording(std::move(is_recording)), window(window)
{
}

QMenu *RecordMenus::build_list_menu(qint64 number, const QList<qint64> &selected)
{
    if (is_recording())
        return nullptr;
    // The selection, unless the entry under the mouse is not part of it.
    const QList<qint64> targets = selected.contains(number) ? selected : QList<qint64>{number};
    auto *menu = new QMenu(window);
    menu->addAction(QStringLiteral("通番 No.%1 をペイントで編集する").arg(sequence_string(number)),
                    this, [this, number] { Q_EMIT paint_requested(number); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("HTML作成"), this, [this] { Q_EMIT html_requested(); });
    menu->addAction(QStringLiteral("ワードドキュメント作成"), this,
                    [this] { Q_EMIT word_requested(); });
    menu->addAction(QStringLiteral("PDF作成"), this, [this] { Q_EMIT pdf_requested(); });
    menu->addAction(QStringLiteral("Markdown作成"), this, [this] { Q_EMIT markdown_requested(); });
    menu->addAction(QStringLiteral("フォルダを開く"), this, [this] { Q_EMIT folder_requested(); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("一括文言編集..."), this,
                    [this] { Q_EMIT bulk_edit_requested(); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("取得範囲の履歴を完全削除する"), this,
                    [this, targets] { Q_EMIT delete_requested(targets); });
    return menu;
}

QMenu *RecordMenus::build_main_image_menu(qint64 number)
{
    if (is_recording())
        return nullptr;
    auto *menu = new QMenu(window);
    menu->addAction(
        QStringLiteral("この画像 (No.%1) をペイントで編集する").arg(sequence_string(number)), this,
        [this, number] { Q_EMIT paint_requested(number); });
    return menu;
}

QMenu *RecordMenus::build_thumb_menu(qint64 number)
{
    if (is_recording())
        return nullptr;
    auto *menu = new QMenu(window);
    menu->addAction(QStringLiteral("通番 No.%1 を完全削除する").arg(sequence_string(number)), this,
                    [this, number] { Q_EMIT delete_requested({number}); });
    return menu;
}

void RecordMenus::exec(QMenu *menu, const QPoint &global_pos)
{
    if (!menu)
        return;
    menu->exec(global_pos);
    delete menu;
}

void RecordMenus::show_list_context_menu(qint64 number, const QList<qint64> &selected,
                                         const QPoint &global)
{
    exec(build_list_menu(number, selected), global);
}

void RecordMenus::show_main_image_context_menu(qint64 number, const QPoint &global)
{
    exec(build_main_image_menu(number), global);
}

void RecordMenus::show_thumb_context_menu_at_seq(qint64 number)
{
    exec(build_thumb_menu(number), QCursor::pos());
}
