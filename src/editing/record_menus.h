#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QMenu;
class QWidget;
class RecordStore;
class RecordsPanel;

// The three right-click menus over the records: on a list entry, on the viewer and on a
// thumbnail. They only offer; what an entry does goes out as a request. None opens while
// recording.
class RecordMenus : public QObject
{
    Q_OBJECT
public:
    RecordMenus(RecordsPanel &panel, const RecordStore &store, std::function<bool()> is_recording,
                QWidget *window);

    // The menus as shown; nothing where none opens. The caller owns what it gets.
    QMenu *build_list_menu(const QPoint &pos);
    QMenu *build_main_image_menu();
    QMenu *build_thumb_menu(const QString &seq);

public Q_SLOTS:
    void show_list_context_menu(const QPoint &pos);
    void show_main_image_context_menu(const QPoint &pos);
    void show_thumb_context_menu_at_seq(const QString &seq);

Q_SIGNALS:
    void paint_requested(const QString &seq, const QString &record_line);
    void html_requested();
    void word_requested();
    void pdf_requested();
    void markdown_requested();
    void bulk_edit_requested();
    void delete_requested(const QStringList &seqs);

private:
    // The record line to edit: the record table's, else the one the user sees.
    QString line_for(const QString &seq, const QString &shown_line) const;
    void exec(QMenu *menu, const QPoint &global_pos);

    RecordsPanel &panel;
    const RecordStore &store;
    std::function<bool()> is_recording;
    QWidget *window;
};
