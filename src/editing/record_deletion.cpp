#include "record_deletion.h"

#include "editing/prompts.h"
#include "records/record_store.h"
#include "records/records_panel.h"

#include <QRegularExpression>
#include <algorithm>

QStringList sorted_deletion_list(const QStringList &seqs)
{
    static const QRegularExpression decimal(QStringLiteral("\\A[0-9]+\\z"));
    QStringList sorted = seqs;
    const bool numeric = std::all_of(
        seqs.begin(), seqs.end(), [](const QString &seq) { return decimal.match(seq).hasMatch(); });
    if (numeric)
        std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return a.toULongLong() < b.toULongLong();
        });
    else
        std::stable_sort(sorted.begin(), sorted.end());
    return sorted;
}

RecordDeletion::RecordDeletion(RecordStore &store, RecordsPanel &panel, Prompts &prompts,
                               std::function<bool()> is_recording, QObject *parent)
    : QObject(parent), store(store), panel(panel), prompts(prompts),
      is_recording(std::move(is_recording))
{
}

void RecordDeletion::delete_record(const QStringList &targets)
{
    if (is_recording() || targets.isEmpty())
        return;
    const QStringList sorted = sorted_deletion_list(targets);
    const QString notice = QStringLiteral("\n(画像ファイルと履歴データが完全に消去されます。)");
    const QString question =
        targets.size() == 1
            ? QStringLiteral("通番 No.%1 を削除してよろしいですか？").arg(targets.first()) + notice
            : QStringLiteral("通番 %1 から %2 までを削除してよろしいですか？")
                      .arg(sorted.first(), sorted.last()) +
                  notice;
    if (!prompts.question(QStringLiteral("削除の確認"), question))
        return;

    if (const std::optional<QString> failure = store.delete_records(targets)) {
        Q_EMIT status_message(*failure);
        return;
    }
    panel.clear_display(QStringLiteral("削除されました"));
    Q_EMIT status_message(
        targets.size() == 1
            ? QStringLiteral("通番 No.%1 を正常に削除しました。").arg(targets.first())
            : QStringLiteral("通番 %1 ～ %2 を正常に削除しました。")
                  .arg(sorted.first(), sorted.last()));
}
