#include "history_restore.h"

#include "core/diagnostics.h"
#include "records/history_file.h"
#include "records/record_format.h"
#include "records/record_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <optional>

namespace {

std::optional<QImage> load_image(const QString &path, QString *error)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        *error = QStringLiteral("画像として読み込めません (%1)").arg(path);
        return std::nullopt;
    }
    return image;
}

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

std::vector<RecordImage> list_record_images(const QString &folder)
{
    std::vector<RecordImage> images;
    // QDirIterator keeps the order of the directory listing; QDir would sort.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString name = it.nextFileInfo().fileName();
        if (const std::optional<QString> seq = match_record_image_name(name))
            images.push_back({*seq, name});
    }
    std::stable_sort(images.begin(), images.end(), [](const RecordImage &a, const RecordImage &b) {
        return a.seq.toInt() < b.seq.toInt();
    });
    return images;
}

std::optional<QString> load_history_on_startup(RecordStore &store, bool has_image_library)
{
    const HistoryFile history = store.history_file();
    if (!QFileInfo::exists(history.path()))
        return NO_HISTORY_MESSAGE;
    QString error;
    const std::optional<QStringList> file_lines = history.read_lines(&error);
    if (!file_lines) {
        print_diagnostic(QStringLiteral("履歴読込エラー"), error);
        return std::nullopt;
    }
    const QHash<QString, QString> lines = history_line_map(*file_lines);
    if (!QDir(store.folder()).exists()) {
        QDir().mkpath(store.folder());
        return std::nullopt;
    }
    const std::vector<RecordImage> images = list_record_images(store.folder());
    QList<StoredRecord> restored;
    if (has_image_library) {
        for (const RecordImage &record : images) {
            const std::optional<QImage> image =
                load_image(history_image_path(record.file_name, store.folder()), &error);
            if (!image) {
                print_diagnostic(QStringLiteral("復元エラー (通番 No.%1)").arg(record.seq), error);
                continue;
            }
            restored.append(
                {record.seq, *image, lines.value(record.seq, placeholder_line(record.seq))});
        }
    }
    // Announced also when empty: the views drop what they showed before.
    store.add_restored(restored);
    if (restored.isEmpty())
        return std::nullopt;
    return RESTORE_DONE_MESSAGE;
}
