#include "record_deletion.h"

#include "editing/prompts.h"
#include "records/record_store.h"

#include <algorithm>

RecordDeletion::RecordDeletion(RecordStore &store, Prompts &prompts,
                               std::function<bool()> is_recording, QObject *parent)
    : QObject(parent), store(store), prompts(prompts), is_recording(std::move(is_recording))
{
}

void RecordDeletion::delete_record(const QList<qint64> &targets)
{
    if (is_recording() || targets.isEmpty())
        return;
    // The lowest and the highest number name the range in the texts.
    const auto [lowest, highest] = std::minmax_element(targets.cbegin(), targets.cend());
    const QString first = sequence_string(*lowest);
    const QString last = sequence_string(*highest);
    const QString notice = QStringLiteral("\n(画像ファイルと履歴データが完全に消去されます。)");
    const QString question =
        targets.size() == 1
            ? QStringLiteral("通番 No.%1 を削除してよろしいですか？").arg(first) + notice
            : QStringLiteral("通番 %1 から %2 までを削除してよろしいですか？").arg(first, last) +
                  notice;
    if (!prompts.question(QStringLiteral("削除の確認"), question))
        return;

    if (const std::optional<QString> failure = store.delete_records(targets)) {
        Q_EMIT status_message(*failure);
        return;
    }
    Q_EMIT status_message(
        targets.size() == 1
            ? QStringLiteral("通番 No.%1 を正常に削除しました。").arg(first)
            : QStringLiteral("通番 %1 ～ %2 を正常に削除しました。").arg(first, last));
}
