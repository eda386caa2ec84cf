#include "bulk_edit.h"

#include "editing/bulk_edit_dialog.h"
#include "editing/prompts.h"
#include "records/record_store.h"
#include "records/records_panel.h"

#include <QSet>

BulkEdit::BulkEdit(RecordStore &store, RecordsPanel &panel, Prompts &prompts, QWidget *window)
    : store(store), panel(panel), prompts(prompts), window(window)
{
}

void BulkEdit::open_bulk_edit_window()
{
    const QStringList lines = store.lines();
    if (lines.isEmpty()) {
        prompts.information(QStringLiteral("情報"),
                            QStringLiteral("編集する履歴データがありません。"));
        return;
    }
    // Captures still running when the dialog opens may finish while it is open: their records
    // are not among its rows, and they keep their list entries and history lines.
    const QSet<QString> finishing = store.pending_sequences();
    QSet<QString> shown;
    for (const QString &line : lines)
        shown.insert(line.section(u'\t', 0, 0));

    BulkEditDialog dialog(lines, panel.selected_seq(), window);
    if (!prompts.run(dialog))
        return;
    const QStringList updated = dialog.get_updated_lines();

    QStringList listed = updated;
    for (const QString &line : store.lines()) {
        if (!shown.contains(line.section(u'\t', 0, 0)))
            listed.append(line);
    }
    panel.rebuild_list(listed);
    for (const QString &line : updated) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() >= 2)
            store.replace_line(fields.first(), line);
    }
    if (const std::optional<QString> error = store.rewrite_history(updated, finishing)) {
        Q_EMIT status_message(QStringLiteral("履歴保存エラー: %1").arg(*error));
        prompts.critical(QStringLiteral("エラー"),
                         QStringLiteral("ファイル保存に失敗しました:\n%1").arg(*error));
        return;
    }
    Q_EMIT status_message(QStringLiteral("一括編集を保存しました。"));
    prompts.information(QStringLiteral("完了"),
                        QStringLiteral("一括編集内容をファイルへ反映しました。"));
}
