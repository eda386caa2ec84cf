#include "record_store.h"

#include "core/diagnostics.h"
#include "records/record_format.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// Ascending by the number of the first field, a line without a TAB counting as 0; equal
// numbers keep their order.
void sort_by_number(QList<HistoryLine> &lines)
{
    const auto number = [](const HistoryLine &line) {
        return line.first_field().value_or(QString()).toLongLong();
    };
    std::stable_sort(lines.begin(), lines.end(), [&](const HistoryLine &a, const HistoryLine &b) {
        return number(a) < number(b);
    });
}

} // namespace

RecordStore::RecordStore(const QString &folder, QObject *parent)
    : QObject(parent), image_folder(folder), history_path(folder + QStringLiteral("/history.txt"))
{
    qRegisterMetaType<DecodedImage>();
    connect(&loader, &ThumbnailLoader::ready, this, &RecordStore::on_loaded);
}

QString RecordStore::take_next_sequence()
{
    const QString seq = sequence_string(save_counter++);
    pending.insert(seq);
    return seq;
}

void RecordStore::raise_counter_past(qint64 number)
{
    save_counter = std::max(save_counter, number + 1);
}

void RecordStore::raise_counter_past_disk()
{
    QDirIterator it(image_folder,
                    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const std::optional<QString> seq = match_record_image_name(it.nextFileInfo().fileName());
        if (const std::optional<qint64> number = seq ? record_number(*seq) : std::nullopt)
            raise_counter_past(*number);
    }
    if (const std::optional<QList<HistoryLine>> lines = history_file().read_lines()) {
        for (const HistoryLine &line : *lines) {
            const std::optional<QString> seq = line.first_field();
            if (const std::optional<qint64> number = seq ? record_number(*seq) : std::nullopt)
                raise_counter_past(*number);
        }
    }
}

QStringList RecordStore::lines() const
{
    QStringList out;
    out.reserve(table.size());
    for (const RecordTable::Item &item : table.items())
        out.append(item.second.line);
    return out;
}

// A small image is its own thumbnail source; a large one is scaled on the loader's threads, as
// the GUI thread would spend tens of milliseconds on a full-screen one.
RecordImage RecordStore::picture_of(const QString &seq, const QImage &image, const QString &path)
{
    const QSize box = thumbnail_source_box(screen_pixel_ratio());
    if (image.isNull() || (image.width() <= box.width() && image.height() <= box.height())) {
        RecordImage picture(image);
        if (!picture.isNull() && !path.isEmpty()) {
            picture = RecordImage::from_capture(image, path);
            picture.set_source(image.size(), image);
        }
        return picture;
    }
    RecordImage picture = RecordImage::from_capture(image, path);
    const quint64 id = ++next_job;
    jobs.insert(id, {seq, picture, QString()});
    loader.scale(id, image, box);
    return picture;
}

void RecordStore::add(const QString &seq, const QImage &image, const QString &line,
                      const QString &path)
{
    pending.remove(seq);
    const RecordImage picture = picture_of(seq, image, path);
    table.insert_or_replace(seq, {picture, line});
    Q_EMIT record_added({seq, picture, line});
}

void RecordStore::add_restored(const QList<StoredRecord> &records)
{
    for (const StoredRecord &record : records) {
        table.insert_or_replace(record.seq, {record.image, record.line});
        if (const std::optional<qint64> number = record_number(record.seq))
            raise_counter_past(*number);
    }
    Q_EMIT records_restored(records);
    restored = records;
    restore_errors.clear();
    // Newest first: the records on view at the left end of the strip fill in first, the newest
    // with its full image for the viewer.
    const QSize box = thumbnail_source_box(screen_pixel_ratio());
    bool first = true;
    for (qsizetype i = records.size() - 1; i >= 0; --i) {
        const StoredRecord &record = records[i];
        if (record.image.path().isEmpty() || !record.image.source_pending())
            continue;
        const quint64 id = ++next_job;
        jobs.insert(id, record);
        restore_jobs.insert(id, int(i));
        loader.decode(id, record.image.path(), box, first);
        first = false;
    }
    if (restore_jobs.isEmpty())
        finish_restore();
}

void RecordStore::on_loaded(quint64 id, const DecodedImage &result)
{
    StoredRecord record = jobs.take(id);
    const std::optional<int> restore_index =
        restore_jobs.contains(id) ? std::optional<int>(restore_jobs.take(id)) : std::nullopt;
    if (result.error.isEmpty()) {
        record.image.set_source(result.size, result.source);
        Q_EMIT image_ready(record, result.full);
    } else if (restore_index) {
        restore_errors.insert(*restore_index, result.error);
    }
    if (restore_index && restore_jobs.isEmpty())
        finish_restore();
}

void RecordStore::finish_restore()
{
    QList<StoredRecord> failed;
    for (auto it = restore_errors.cbegin(); it != restore_errors.cend(); ++it) {
        const StoredRecord &record = restored[it.key()];
        print_diagnostic(QStringLiteral("復元エラー (通番 No.%1)").arg(record.seq), it.value());
        failed.append(record);
        Record *entry = table.find(record.seq);
        if (!entry || !(entry->image == record.image))
            continue;
        // Of two files with one number the later one is in the table; when it fails, the
        // earlier one takes its place, as if it had not been listed.
        std::optional<StoredRecord> earlier;
        for (int i = it.key() - 1; i >= 0 && !earlier; --i) {
            if (restored[i].seq == record.seq && !restore_errors.contains(i))
                earlier = restored[i];
        }
        if (earlier)
            *entry = {earlier->image, earlier->line};
        else
            table.remove(record.seq);
    }
    const int shown = int(restored.size() - failed.size());
    restored.clear();
    restore_errors.clear();
    if (!failed.isEmpty())
        Q_EMIT restore_failed(failed);
    Q_EMIT restore_finished(shown);
}

void RecordStore::replace_line(const QString &seq, const QString &line)
{
    Record *record = table.find(seq);
    if (!record)
        return;
    record->line = line;
    Q_EMIT record_changed({seq, record->image, record->line});
}

void RecordStore::replace_image(const QString &seq, const QImage &image, const QString &path)
{
    Record *record = table.find(seq);
    if (!record)
        return;
    record->image = picture_of(seq, image, path);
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
    // One listing for all of them: each takes the first name the folder lists for it, as
    // get_image_path_by_seq would.
    QHash<QString, QString> images;
    const QSet<QString> wanted(seqs.cbegin(), seqs.cend());
    QDirIterator it(image_folder,
                    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString name = it.nextFileInfo().fileName();
        const QString seq = name.section(u'_', 0, 0);
        if (name.contains(u'_') && name.endsWith(QStringLiteral(".png")) && wanted.contains(seq) &&
            !images.contains(seq))
            images.insert(seq, history_image_path(name, image_folder));
    }
    for (const QString &seq : seqs) {
        const QString path = images.value(seq);
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        QFile file(path);
        if (!file.remove())
            return QStringLiteral("ファイル削除に失敗 (No.%1): %2").arg(seq, file.errorString());
    }
    const HistoryFile history = history_file();
    if (QFileInfo::exists(history.path())) {
        QString error;
        // Every other line goes back as it was, a damaged one included.
        const bool written = history.update(
            [&](const QList<HistoryLine> &lines) {
                QList<HistoryLine> kept;
                for (const HistoryLine &line : lines) {
                    const std::optional<QString> seq = line.first_field();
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
        [&](const QList<HistoryLine> &old_lines) {
            QList<HistoryLine> out;
            for (const QString &line : lines)
                out.append(HistoryLine::from_text(line));
            for (const HistoryLine &line : old_lines) {
                if (const std::optional<QString> seq = line.first_field();
                    seq && keep.contains(*seq))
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
