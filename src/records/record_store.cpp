#include "record_store.h"

#include "records/record_format.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// The first field of a line that has a TAB; a line without one names no record.
std::optional<QString> line_seq(const QString &line)
{
    const qsizetype tab = line.indexOf(u'\t');
    if (tab < 0)
        return std::nullopt;
    return line.left(tab);
}

// Ascending by the number of the first field, a line without a TAB counting as 0; equal
// numbers keep their order.
void sort_by_number(QStringList &lines)
{
    const auto number = [](const QString &line) {
        return line_seq(line).value_or(QString()).toLongLong();
    };
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const QString &a, const QString &b) { return number(a) < number(b); });
}

} // namespace

RecordStore::RecordStore(const QString &folder, QObject *parent)
    : QObject(parent), image_folder(folder), history_path(folder + QStringLiteral("/history.txt"))
{
}

QString RecordStore::take_next_sequence()
{
    const QString seq = sequence_string(save_counter++);
    pending.insert(seq);
    return seq;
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
    pending.remove(seq);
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

std::optional<QString> RecordStore::delete_records(const QStringList &seqs)
{
    for (const QString &seq : seqs) {
        const std::optional<QString> path = get_image_path_by_seq(seq, image_folder);
        if (!path || !QFileInfo::exists(*path))
            continue;
        QFile file(*path);
        if (!file.remove())
            return QStringLiteral("ファイル削除に失敗 (No.%1): %2").arg(seq, file.errorString());
    }
    const HistoryFile history = history_file();
    if (QFileInfo::exists(history.path())) {
        QString error;
        const bool written = history.update(
            [&](const QStringList &lines) {
                QStringList kept;
                for (const QString &line : lines) {
                    const std::optional<QString> seq = line_seq(line);
                    if (!seq || !seqs.contains(*seq))
                        kept.append(line);
                }
                return kept;
            },
            &error);
        if (!written)
            return QStringLiteral("履歴更新エラー: %1").arg(error);
    }
    remove(seqs);
    return std::nullopt;
}

std::optional<QString> RecordStore::rewrite_history(const QStringList &lines,
                                                    const QSet<QString> &keep)
{
    QString error;
    const bool written = history_file().update(
        [&](const QStringList &old_lines) {
            QStringList out = lines;
            for (const QString &line : old_lines) {
                if (const std::optional<QString> seq = line_seq(line); seq && keep.contains(*seq))
                    out.append(line);
            }
            sort_by_number(out);
            return out;
        },
        &error);
    if (!written)
        return error;
    return std::nullopt;
}
