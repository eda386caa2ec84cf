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

struct RecordImageFile
{
    QString seq; // the digits of the name
    QString file_name;
};

// The folder's record images, ascending by number; names with one number keep the order of
// the directory listing.
std::vector<RecordImageFile> list_record_images(const QString &folder);

// Puts the records that earlier runs left in the store's folder into the store, and numbering
// continues after the highest number on disk, whether or not its record can be shown. A history
// line that is not valid UTF-8 is reported with its line number and counts as missing. Reads
// only: nothing on disk is changed. The images are decoded by the store after this returns, and
// a file that does not decode is reported then (RecordStore::restore_finished ends the restore).
// The status text for the window when the restore ends here.
std::optional<QString> load_history_on_startup(RecordStore &store, bool has_image_library);
