#include "bulk_edit.h"

#include "editing/bulk_edit_dialog.h"
#include "editing/prompts.h"
#include "records/record_store.h"

BulkEdit::BulkEdit(RecordStore &store, Prompts &prompts, QWidget *window)
    : store(store), prompts(prompts), window(window)
{
}

void BulkEdit::open_bulk_edit_window(std::optional<qint64> current)
{
    const QList<Record> records = store.records();
    if (records.isEmpty()) {
        prompts.information(QStringLiteral("情報"),
                            QStringLiteral("編集する履歴データがありません。"));
        return;
    }
    // Captures still running when the dialog opens may finish while it is open: their records
    // are not among its rows, and they keep their lines.
    const QSet<qint64> finishing = store.pending_numbers();
    BulkEditDialog dialog(records, current, window);
    if (!prompts.run(dialog))
        return;
    if (const std::optional<QString> error =
            store.edit_captions(dialog.get_updated_records(), finishing)) {
        Q_EMIT status_message(QStringLiteral("履歴保存エラー: %1").arg(*error));
        prompts.critical(QStringLiteral("エラー"),
                         QStringLiteral("ファイル保存に失敗しました:\n%1").arg(*error));
        return;
    }
    Q_EMIT status_message(QStringLiteral("一括編集を保存しました。"));
    prompts.information(QStringLiteral("完了"),
                        QStringLiteral("一括編集内容をファイルへ反映しました。"));
}
