#include "history_restore.h"

#include "app/app_state.h"
#include "core/constants.h"
#include "core/diagnostics.h"
#include "app/main_window.h"
#include "platform/facilities.h"
#include "records/history_file.h"
#include "records/record_format.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QListWidget>

#include <algorithm>
#include <optional>

namespace {

struct RestoredRecord
{
    QImage image;
    QString line;
};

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

// One image becomes a thumbnail, a list entry and possibly the next number's floor.
std::optional<RestoredRecord> restore_one(MainWindow &window, AppState &state,
                                          const RecordImage &record,
                                          const QHash<QString, QString> &lines)
{
    QString error;
    const std::optional<QImage> image = load_image(history_image_path(record.file_name), &error);
    if (!image) {
        print_diagnostic(QStringLiteral("復元エラー (通番 No.%1)").arg(record.seq), error);
        return std::nullopt;
    }
    const QString line = lines.value(record.seq, placeholder_line(record.seq));
    window.add_thumbnail_to_timeline(*image, record.seq, line, false);
    const RecordFields fields = split_record_line(line);
    window.list_widget->insertItem(
        0, format_list_item_text(fields.seq, fields.action, fields.caption));
    state.save_counter = std::max(state.save_counter, record.seq.toInt() + 1);
    return RestoredRecord{*image, line};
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

void load_history_on_startup(MainWindow &window, AppState &state, const Facilities &facilities)
{
    if (!QFileInfo::exists(HISTORY_FILE)) {
        window.set_status_message(NO_HISTORY_MESSAGE);
        return;
    }
    QString error;
    const std::optional<QStringList> file_lines = HistoryFile(HISTORY_FILE).read_lines(&error);
    if (!file_lines) {
        print_diagnostic(QStringLiteral("履歴読込エラー"), error);
        return;
    }
    const QHash<QString, QString> lines = history_line_map(*file_lines);
    if (!QDir(IMG_DIR).exists()) {
        QDir().mkpath(IMG_DIR);
        return;
    }
    const std::vector<RecordImage> images = list_record_images(IMG_DIR);
    window.list_widget->clear();
    if (!facilities.has_image_library)
        return;

    // Every thumbnail shown into a visible strip lays the whole strip out again; filled while
    // hidden, the strip is laid out once.
    window.scroll_area_widget->hide();
    std::optional<RestoredRecord> last;
    for (const RecordImage &record : images) {
        if (std::optional<RestoredRecord> restored = restore_one(window, state, record, lines))
            last = std::move(restored);
    }
    window.scroll_area_widget->show();
    if (!last)
        return;
    window.update_main_display(last->image, last->line);
    window.set_status_message(RESTORE_DONE_MESSAGE);
    window.adjust_thumbnails_by_sash();
}
