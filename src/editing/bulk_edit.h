#pragma once

#include <QObject>
#include <optional>

class Prompts;
class RecordStore;
class QWidget;

// Correcting every caption in one dialog; the store shows and saves the new captions.
class BulkEdit : public QObject
{
    Q_OBJECT
public:
    BulkEdit(RecordStore &store, Prompts &prompts, QWidget *window);

public Q_SLOTS:
    // current: the record the dialog opens at.
    void open_bulk_edit_window(std::optional<qint64> current);

Q_SIGNALS:
    void status_message(const QString &text);

private:
    RecordStore &store;
    Prompts &prompts;
    QWidget *window;
};
