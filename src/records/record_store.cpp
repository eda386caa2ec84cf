#include "record_store.h"

#include "core/diagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>

RecordStore::RecordStore(const QString &folder, QObject *parent)
    : QObject(parent), image_folder(folder), history(history_file_path(folder))
{
    qRegisterMetaType<DecodedImage>();
    connect(&loader, &ThumbnailLoader::ready, this, &RecordStore::on_loaded);
}

qint64 RecordStore::take_next_number()
{
    const qint64 number = save_counter++;
    pending.insert(number);
    return number;
}

void RecordStore::raise_counter_past(qint64 number)
{
    save_counter = std::max(save_counter, number + 1);
}

void RecordStore::raise_counter_past_disk()
{
    raise_counter_past(scan_record_images(image_folder), history.read_lines());
}

void RecordStore::raise_counter_past(const QList<RecordImageFile> &images,
                                     const std::optional<QList<HistoryLine>> &lines)
{
    for (const RecordImageFile &image : images)
        raise_counter_past(image.number);
    if (lines) {
        for (const HistoryLine &line : *lines) {
            if (const std::optional<qint64> number = history_line_number(line.bytes))
                raise_counter_past(*number);
        }
    }
}

std::vector<RecordStore::Entry>::iterator RecordStore::locate(qint64 number)
{
    return std::lower_bound(entries.begin(), entries.end(), number,
                            [](const Entry &e, qint64 n) { return e.record.number < n; });
}

std::vector<RecordStore::Entry>::const_iterator RecordStore::locate(qint64 number) const
{
    return const_cast<RecordStore *>(this)->locate(number);
}

RecordStore::Entry *RecordStore::entry(qint64 number)
{
    const auto it = locate(number);
    return it != entries.end() && it->record.number == number ? &*it : nullptr;
}

const Record *RecordStore::find(qint64 number) const
{
    const Entry *e = const_cast<RecordStore *>(this)->entry(number);
    return e ? &e->record : nullptr;
}

RecordImage RecordStore::picture(qint64 number) const
{
    const Entry *e = const_cast<RecordStore *>(this)->entry(number);
    return e ? e->picture : RecordImage();
}

QList<Record> RecordStore::records() const
{
    QList<Record> out;
    out.reserve(size());
    for (const Entry &e : entries)
        out.append(e.record);
    return out;
}

std::optional<qint64> RecordStore::highest_number() const
{
    if (entries.empty())
        return std::nullopt;
    return entries.back().record.number;
}

std::optional<CommitFailure> RecordStore::commit(FinishedCapture capture)
{
    Record &record = capture.record;
    if (record.state != RecordState::Failed) {
        if (!QDir().mkpath(image_folder))
            return CommitFailure{CommitFailure::Stage::Folder,
                                 QStringLiteral("%1 を作成できません").arg(image_folder)};
        const QString path = QDir::cleanPath(image_folder + u'/' +
                                             record_image_name(record.number, record.time_stamp));
        QString error;
        if (!write_record_image(path, capture.png, &error))
            return CommitFailure{CommitFailure::Stage::Image, error};
        record.image_file = path;
        if (!history.append(record, &error))
            return CommitFailure{CommitFailure::Stage::Line, error};
    }
    // The receiver's own QImage value; the pixels are shared until either side writes, and the
    // worker writes no more.
    QMetaObject::invokeMethod(
        this, [this, record, image = capture.image] { add(record, image); }, Qt::QueuedConnection);
    return std::nullopt;
}

// A small image is its own thumbnail source; a large one is scaled on the loader's threads, as
// the GUI thread would spend tens of milliseconds on a full-screen one.
RecordImage RecordStore::picture_of(qint64 number, const QImage &image, const QString &path)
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
    jobs.insert(id, {number, picture});
    loader.scale(id, image, box);
    return picture;
}

void RecordStore::add(const Record &record, const QImage &image)
{
    pending.remove(record.number);
    Entry added{record, picture_of(record.number, image, record.image_file)};
    const auto it = locate(record.number);
    if (it != entries.end() && it->record.number == record.number)
        *it = std::move(added);
    else
        entries.insert(it, std::move(added));
    Q_EMIT record_added(record.number);
}

StoredHistory RecordStore::read_history() const
{
    StoredHistory out;
    if (!history.exists()) {
        out.missing = true;
        return out;
    }
    QString error;
    const std::optional<QList<HistoryLine>> lines = history.read_lines(&error);
    if (!lines) {
        out.error = error;
        return out;
    }
    for (qsizetype i = 0; i < lines->size(); ++i) {
        const std::optional<QString> &text = (*lines)[i].text;
        if (!text) {
            out.error = QStringLiteral("%1: %2 行目は UTF-8 として読めません")
                            .arg(history.path())
                            .arg(i + 1);
            return out;
        }
        if (std::optional<Record> record = parse_history_line(*text))
            out.records.append(std::move(*record));
    }
    // Listing a folder it cannot open, the scan would find nothing without a word.
    const QFileInfo folder(image_folder);
    if (folder.isDir() && (!folder.isReadable() || !folder.isExecutable())) {
        out.error = QStringLiteral("%1: フォルダを読み取れません").arg(image_folder);
        return out;
    }
    QHash<qint64, RecordImageFile> first_images;
    for (const RecordImageFile &image : scan_record_images(image_folder)) {
        if (!first_images.contains(image.number))
            first_images.insert(image.number, image);
    }
    for (Record &record : out.records) {
        if (const auto it = first_images.constFind(record.number); it != first_images.cend()) {
            record.image_file = it->path;
            record.time_stamp = it->time_stamp;
        }
    }
    return out;
}

std::optional<QString> RecordStore::restore(bool has_image_library)
{
    // The folder is listed and the file read once: both are what raise_counter_past_disk reads,
    // and a thousand names take milliseconds to list.
    QList<RecordImageFile> images = scan_record_images(image_folder);
    const bool has_history = history.exists();
    QString error;
    const std::optional<QList<HistoryLine>> lines =
        has_history ? history.read_lines(&error) : std::nullopt;
    // First, so that no way out below leaves numbers on disk to be given out again.
    raise_counter_past(images, lines);
    if (!has_history)
        return NO_HISTORY_MESSAGE;
    if (!lines) {
        print_diagnostic(QStringLiteral("履歴読込エラー"), error);
        return std::nullopt;
    }
    // A later line of a number replaces an earlier one; blanks around a line are forgiven.
    QHash<qint64, Record> recorded;
    for (qsizetype i = 0; i < lines->size(); ++i) {
        const std::optional<QString> &text = (*lines)[i].text;
        if (!text) {
            print_diagnostic(
                QStringLiteral("履歴読込エラー"),
                QStringLiteral("%1 の %2 行目は UTF-8 として読み取れないため読み飛ばします")
                    .arg(history.path())
                    .arg(i + 1));
            continue;
        }
        if (const std::optional<Record> record = parse_history_line(text->trimmed()))
            recorded.insert(record->number, *record);
    }
    if (!QDir(image_folder).exists()) {
        QDir().mkpath(image_folder);
        return std::nullopt;
    }

    std::stable_sort(
        images.begin(), images.end(),
        [](const RecordImageFile &a, const RecordImageFile &b) { return a.number < b.number; });
    std::vector<Entry> restored;
    if (has_image_library) {
        for (const RecordImageFile &image : std::as_const(images)) {
            if (!restored.empty() && restored.back().record.number == image.number) {
                print_diagnostic(
                    QStringLiteral("復元エラー (通番 No.%1)").arg(sequence_string(image.number)),
                    QStringLiteral("同じ通番の画像が複数あるため %1 は表示しません")
                        .arg(restored.back().record.image_file));
                restored.pop_back();
            }
            Record record = recorded.value(image.number);
            if (!recorded.contains(image.number)) {
                record.number = image.number;
                record.operation = UNKNOWN_OPERATION;
                record.state = RecordState::ImageOnly;
            }
            record.time_stamp = image.time_stamp;
            record.image_file = image.path;
            restored.push_back({record, RecordImage::from_file(image.path)});
        }
    }
    // Announced also when empty: the views drop what they showed before.
    entries = std::move(restored);
    Q_EMIT records_restored();

    restore_errors.clear();
    restored_count = int(entries.size());
    // Newest first: the records on view at the left end of the strip fill in first, the newest
    // with its full image for the viewer.
    const QSize box = thumbnail_source_box(screen_pixel_ratio());
    bool first = true;
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const quint64 id = ++next_job;
        jobs.insert(id, {it->record.number, it->picture});
        restore_jobs.insert(id);
        loader.decode(id, it->picture.path(), box, first);
        first = false;
    }
    if (restore_jobs.isEmpty())
        finish_restore();
    return std::nullopt;
}

void RecordStore::on_loaded(quint64 id, const DecodedImage &result)
{
    Job job = jobs.take(id);
    const bool restoring_job = restore_jobs.remove(id);
    // A record replaced or deleted meanwhile has nothing more to hear.
    Entry *e = entry(job.number);
    const bool current = e && e->picture == job.picture;
    if (result.error.isEmpty()) {
        job.picture.set_source(result.size, result.source);
        if (current)
            Q_EMIT image_ready(job.number, result.full);
    } else if (restoring_job && current) {
        restore_errors.append({job.number, result.error});
    }
    if (restoring_job && restore_jobs.isEmpty())
        finish_restore();
}

void RecordStore::finish_restore()
{
    std::sort(restore_errors.begin(), restore_errors.end());
    QList<qint64> failed;
    for (const auto &[number, error] : std::as_const(restore_errors)) {
        print_diagnostic(QStringLiteral("復元エラー (通番 No.%1)").arg(sequence_string(number)),
                         error);
        if (const auto it = locate(number); it != entries.end() && it->record.number == number)
            entries.erase(it);
        failed.append(number);
    }
    restore_errors.clear();
    if (!failed.isEmpty())
        Q_EMIT restore_failed(failed);
    Q_EMIT restore_finished(restored_count - int(failed.size()));
}

std::optional<QString> RecordStore::delete_records(const QList<qint64> &numbers)
{
    // One scan for all of them: each takes the first image the folder lists for it.
    const QSet<qint64> wanted(numbers.cbegin(), numbers.cend());
    QHash<qint64, QString> images;
    for (const RecordImageFile &image : scan_record_images(image_folder)) {
        if (wanted.contains(image.number) && !images.contains(image.number))
            images.insert(image.number, image.path);
    }
    for (const qint64 number : numbers) {
        const QString path = images.value(number);
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        QFile file(path);
        if (!file.remove())
            return QStringLiteral("ファイル削除に失敗 (No.%1): %2")
                .arg(sequence_string(number), file.errorString());
    }
    QString error;
    if (history.exists() && !history.remove(wanted, &error))
        return QStringLiteral("履歴更新エラー: %1").arg(error);
    std::erase_if(entries, [&](const Entry &e) { return wanted.contains(e.record.number); });
    for (const qint64 number : numbers)
        pending.remove(number);
    Q_EMIT records_removed(numbers);
    return std::nullopt;
}

std::optional<QString> RecordStore::edit_captions(const QList<Record> &edited,
                                                  const QSet<qint64> &keep)
{
    QList<qint64> changed;
    for (const Record &record : edited) {
        Entry *e = entry(record.number);
        if (!e)
            continue;
        e->record.operation = record.operation;
        e->record.caption = record.caption;
        e->record.extra_fields = record.extra_fields;
        // Its line is written now.
        if (e->record.state == RecordState::ImageOnly)
            e->record.state = RecordState::Saved;
        changed.append(record.number);
    }
    Q_EMIT captions_changed(changed);
    QString error;
    if (!history.rewrite(edited, keep, &error))
        return error;
    return std::nullopt;
}

std::optional<QString> RecordStore::find_image_file(qint64 number) const
{
    for (const RecordImageFile &image : scan_record_images(image_folder)) {
        if (image.number == number)
            return image.path;
    }
    return std::nullopt;
}

void RecordStore::begin_retouch(qint64 number)
{
    if (entry(number))
        Q_EMIT retouch_started(number);
}

void RecordStore::retouch(qint64 number, const QImage &image, const QString &path)
{
    Entry *e = entry(number);
    if (!e)
        return;
    e->record.image_file = path;
    e->picture = picture_of(number, image, path);
    Q_EMIT image_changed(number);
}
