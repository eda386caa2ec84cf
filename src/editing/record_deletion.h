#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class Prompts;
class RecordStore;
class RecordsPanel;

// Deleting records for good after the user confirms: image files, history lines, thumbnails and
// list entries. Refused while recording.
class RecordDeletion : public QObject
{
    Q_OBJECT
public:
    RecordDeletion(RecordStore &store, RecordsPanel &panel, Prompts &prompts,
                   std::function<bool()> is_recording, QObject *parent = nullptr);

public Q_SLOTS:
    void delete_record(const QStringList &targets);

Q_SIGNALS:
    void status_message(const QString &text);

private:
    RecordStore &store;
    RecordsPanel &panel;
    Prompts &prompts;
    std::function<bool()> is_recording;
};

// The deletion list ordered by number, or by text when any entry is not a decimal number: its
// first and last entries name the range in the texts.
QStringList sorted_deletion_list(const QStringList &seqs);
