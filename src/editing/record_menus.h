#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <functional>

class QMenu;
class QWidget;

// The three right-click menus over the records: on a list entry, on the viewer and on a
// thumbnail. They only offer; what an entry does goes out as a request, by record number. None
// opens while recording.
class RecordMenus : public QObject
{
    Q_OBJECT
public:
    RecordMenus(std::function<bool()> is_recording, QWidget *window);

    // The menus as shown; nothing where none opens. The caller owns what it gets.
    // number: the entry under the mouse; selected: the list's selection, in its order.
    QMenu *build_list_menu(qint64 number, const QList<qint64> &selected);
    QMenu *build_main_image_menu(qint64 number);
    QMenu *build_thumb_menu(qint64 number);

public Q_SLOTS:
    void show_list_context_menu(qint64 number, const QList<qint64> &selected, const QPoint &global);
    void show_main_image_context_menu(qint64 number, const QPoint &global);
    void show_thumb_context_menu_at_seq(qint64 number);

Q_SIGNALS:
    void paint_requested(qint64 number);
    void html_requested();
    void word_requested();
    void pdf_requested();
    void markdown_requested();
    void bulk_edit_requested();
    void delete_requested(const QList<qint64> &numbers);
    void folder_requested();

private:
    void exec(QMenu *menu, const QPoint &global_pos);

    std::function<bool()> is_recording;
    QWidget *window;
};
