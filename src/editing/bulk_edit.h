#pragma once

#include <QObject>

class Prompts;
class RecordStore;
class RecordsPanel;

// Correcting every caption in one dialog, then showing and saving the new lines.
class BulkEdit : public QObject
{
    Q_OBJECT
public:
    BulkEdit(RecordStore &store, RecordsPanel &panel, Prompts &prompts, QWidget *window);

public Q_SLOTS:
    void open_bulk_edit_window();

Q_SIGNALS:
    void status_message(const QString &text);

private:
    RecordStore &store;
    RecordsPanel &panel;
    Prompts &prompts;
    QWidget *window;
};
