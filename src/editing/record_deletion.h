#pragma once

#include <QList>
#include <QObject>
#include <functional>

class Prompts;
class RecordStore;

// Deleting records for good after the user confirms: the store removes their image files,
// history lines and records, and every view follows. Refused while recording.
class RecordDeletion : public QObject
{
    Q_OBJECT
public:
    RecordDeletion(RecordStore &store, Prompts &prompts, std::function<bool()> is_recording,
                   QObject *parent = nullptr);

public Q_SLOTS:
    void delete_record(const QList<qint64> &targets);

Q_SIGNALS:
    void status_message(const QString &text);

private:
    RecordStore &store;
    Prompts &prompts;
    std::function<bool()> is_recording;
};
