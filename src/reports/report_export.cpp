#include "report_export.h"

#include "core/diagnostics.h"
#include "platform/facilities.h"
#include "platform/platform_error.h"
#include "records/record_store.h"
#include "report_error.h"
#include "reports/docx_report.h"
#include "reports/html_report.h"

#include <QDir>

ReportExport::ReportExport(const RecordStore &store, const Facilities &facilities, QObject *parent)
    : QObject(parent), store(store), facilities(facilities)
{
}

void ReportExport::create_html()
{
    run({QStringLiteral("HTML作成"), QStringLiteral("HTML作成中にエラーが発生しました"),
         QStringLiteral("成功: %1 を修正・更新しました。"), HTML_OUTPUT_FILE, &create_history_Html,
         &open_html_report});
}

void ReportExport::create_docx()
{
    run({QStringLiteral("ワードドキュメント作成"),
         QStringLiteral("Word作成中にエラーが発生しました"),
         QStringLiteral("成功: %1 を作成しました。"), DOCX_OUTPUT_FILE, &create_history_Docx,
         &_open_in_word});
}

void ReportExport::run(const Kind &kind)
{
    Q_EMIT status_message(kind.title + QStringLiteral("中..."));
    const StoredHistory history = store.read_history();
    if (history.missing) {
        const QString missing = QStringLiteral("%1 が見つかりません。")
                                    .arg(QDir::cleanPath(store.history_file().path()));
        print_diagnostic(QStringLiteral("エラー: ") + missing);
        Q_EMIT status_message(kind.title + QStringLiteral("に失敗しました: ") + missing);
        return;
    }
    try {
        if (history.error)
            throw ReportError(*history.error);
        kind.write(history.records, kind.output_file);
    } catch (const std::exception &e) {
        print_diagnostic(kind.failure_label, error_text(e));
        Q_EMIT status_message(kind.title + QStringLiteral("に失敗しました: ") + error_text(e));
        return;
    }
    print_diagnostic(kind.written.arg(kind.output_file));
    kind.open(*facilities.file_opener, kind.output_file);
    Q_EMIT status_message(kind.title + QStringLiteral("が完了しました: ") + kind.output_file);
}
