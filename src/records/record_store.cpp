#include "record_store.h"

#include "records/record_format.h"

#include <algorithm>

RecordStore::RecordStore(const QString &folder, QObject *parent)
    : QObject(parent), image_folder(folder), history_path(folder + QStringLiteral("/history.txt"))
{
}

QString RecordStore::take_next_sequence()
{
    return sequence_string(save_counter++);
}

void RecordStore::raise_counter_past(int number)
{
    save_counter = std::max(save_counter, number + 1);
}

QStringList RecordStore::lines() const
{
    QStringList out;
    out.reserve(table.size());
    for (const RecordTable::Item &item : table.items())
        out.append(item.second.line);
    return out;
}

void RecordStore::add(const QString &seq, const QImage &image, const QString &line)
{
    table.insert_or_replace(seq, {image, line});
    Q_EMIT record_added({seq, image, line});
}

void RecordStore::add_restored(const QList<StoredRecord> &records)
{
    for (const StoredRecord &record : records) {
        table.insert_or_replace(record.seq, {record.image, record.line});
        raise_counter_past(record.seq.toInt());
    }
    Q_EMIT records_restored(records);
}

void RecordStore::replace_line(const QString &seq, const QString &line)
{
    Record *record = table.find(seq);
    if (!record)
        return;
    record->line = line;
    Q_EMIT record_changed({seq, record->image, record->line});
}

void RecordStore::replace_image(const QString &seq, const QImage &image)
{
    Record *record = table.find(seq);
    if (!record)
        return;
    record->image = image;
    Q_EMIT record_changed({seq, record->image, record->line});
}

void RecordStore::remove(const QStringList &seqs)
{
    for (const QString &seq : seqs)
        table.remove(seq);
    Q_EMIT records_removed(seqs);
}
