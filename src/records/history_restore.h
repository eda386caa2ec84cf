#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class RecordStore;

inline const QString RESTORE_DONE_MESSAGE = QStringLiteral("過去の記録履歴を完全に復元しました。");
inline const QString NO_HISTORY_MESSAGE =
    QStringLiteral("過去の履歴はありません。新規開始可能です。");

// Sequence string to the whole trimmed line; lines without a TAB are left out and a later
// line replaces an earlier one with the same first field.
QHash<QString, QString> history_line_map(const QStringList &lines);

struct RecordImage
{
    QString seq; // the three digits of the name
    QString file_name;
};

// The folder's record images, ascending by number; names with one number keep the order of
// the directory listing.
std::vector<RecordImage> list_record_images(const QString &folder);

// Puts the records that earlier runs left in the store's folder into the store, and numbering
// continues after the highest. Reads only: nothing on disk is changed. The status text for the
// window, when the restore has one.
std::optional<QString> load_history_on_startup(RecordStore &store, bool has_image_library);
