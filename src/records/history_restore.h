#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

struct AppState;
struct Facilities;
class MainWindow;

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

// Shows the records kept on disk by earlier runs and continues numbering after the highest.
// Reads only: nothing on disk is changed.
void load_history_on_startup(MainWindow &window, AppState &state, const Facilities &facilities);
