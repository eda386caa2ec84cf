#include "history_restore.h"

#include "core/diagnostics.h"
#include "records/history_file.h"
#include "records/record_format.h"
#include "records/record_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace {

QString placeholder_line(const QString &seq)
{
    return make_record_line(seq, UNKNOWN_OPERATION, QString());
}

} // namespace

QHash<QString, QString> history_line_map(const QStringList &lines)
{
    QHash<QString, QString> map;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(u'\t');
        if (fields.size() >= 2)
            map.insert(fields.first(), line);
    }
    return map;
}

std::vector<RecordImageFile> list_record_images(const QString &folder)
{
    std::vector<RecordImageFile> images;
    // QDirIterator keeps the order of the directory listing; QDir would sort.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString name = it.nextFileInfo().fileName();
        if (const std::optional<QString> seq = match_record_image_name(name))
            images.push_back({*seq, name});
    }
    std::stable_sort(images.begin(), images.end(),
                     [](const RecordImageFile &a, const RecordImageFile &b) {
                         return a.seq.toLongLong() < b.seq.toLongLong();
                     });
    return images;
}

std::optional<QString> load_history_on_startup(RecordStore &store, bool has_image_library)
{
    // First, so that no way out below leaves numbers on disk to be given out again.
    store.raise_counter_past_disk();
    const HistoryFile history = store.history_file();
    if (!QFileInfo::exists(history.path()))
        return NO_HISTORY_MESSAGE;
    QString error;
    const std::optional<QList<HistoryLine>> file_lines = history.read_lines(&error);
    if (!file_lines) {
        print_diagnostic(QStringLiteral("履歴読込エラー"), error);
        return std::nullopt;
    }
    QStringList readable;
    readable.reserve(file_lines->size());
    for (qsizetype i = 0; i < file_lines->size(); ++i) {
        if (const std::optional<QString> &text = (*file_lines)[i].text) {
            readable.append(*text);
            continue;
        }
        print_diagnostic(
            QStringLiteral("履歴読込エラー"),
            QStringLiteral("%1 の %2 行目は UTF-8 として読み取れないため読み飛ばします")
                .arg(history.path())
                .arg(i + 1));
    }
    const QHash<QString, QString> lines = history_line_map(readable);
    if (!QDir(store.folder()).exists()) {
        QDir().mkpath(store.folder());
        return std::nullopt;
    }
    const std::vector<RecordImageFile> images = list_record_images(store.folder());
    QList<StoredRecord> restored;
    if (has_image_library) {
        for (const RecordImageFile &record : images)
            restored.append(
                {record.seq,
                 RecordImage::from_file(history_image_path(record.file_name, store.folder())),
                 lines.value(record.seq, placeholder_line(record.seq))});
    }
    // Announced also when empty: the views drop what they showed before.
    store.add_restored(restored);
    return std::nullopt;
}
