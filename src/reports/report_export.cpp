#include "report_export.h"

#include "core/diagnostics.h"
#include "platform/facilities.h"
#include "platform/platform_error.h"
#include "records/record_store.h"
#include "report_error.h"
#include "reports/docx_report.h"
#include "reports/html_report.h"
#include "reports/markdown_report.h"
#include "reports/pdf_report.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

namespace {

// The PDF and the Markdown document go to whichever application the desktop has for them; the
// success line only once one took the file. The line is told as well as printed.
void open_with_desktop_application(FileOpener &opener, const QString &output_file,
                                   const ReportTold &told)
{
    const QString absolute_path = QFileInfo(output_file).absoluteFilePath();
    opener.open(absolute_path, [output_file, absolute_path, told](OpenOutcome outcome,
                                                                  const QString &message) {
        const QString line =
            outcome == OpenOutcome::Opened
                ? QStringLiteral("成功: %1 を既定のアプリケーションで開きました。").arg(output_file)
                : QStringLiteral("【注意】%1 を開けませんでした (%2)。ファイルは %3 "
                                 "に保存されています。")
                      .arg(output_file, message, absolute_path);
        print_diagnostic(line);
        if (told)
            told(line);
    });
}

} // namespace

ReportExport::ReportExport(const RecordStore &store, const Facilities &facilities, QObject *parent)
    : QObject(parent), store(store), facilities(facilities)
{
    export_thread.setMaxThreadCount(1);
}

ReportExport::~ReportExport()
{
    export_thread.waitForDone();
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

void ReportExport::create_pdf()
{
    run({QStringLiteral("PDF作成"), QStringLiteral("PDF作成中にエラーが発生しました"),
         QStringLiteral("成功: %1 を作成しました。"), PDF_OUTPUT_FILE, &write_history_pdf,
         &open_with_desktop_application});
}

void ReportExport::create_markdown()
{
    run({QStringLiteral("Markdown作成"), QStringLiteral("Markdown作成中にエラーが発生しました"),
         QStringLiteral("成功: %1 を作成しました。"), MARKDOWN_OUTPUT_FILE, &write_history_markdown,
         &open_with_desktop_application});
}

void ReportExport::run(const Kind &kind)
{
    ++running;
    Q_EMIT status_message(kind.title + QStringLiteral("中..."));
    export_thread.start([this, kind] {
        const Outcome outcome = write(kind);
        QMetaObject::invokeMethod(
            this, [this, kind, outcome] { finish(kind, outcome); }, Qt::QueuedConnection);
    });
}

ReportExport::Outcome ReportExport::write(const Kind &kind) const
{
    const StoredHistory history = store.read_history();
    if (history.missing)
        return {Outcome::State::NoHistory, {}};
    try {
        if (history.error)
            throw ReportError(*history.error);
        kind.write(history.records, kind.output_file);
    } catch (const std::exception &e) {
        return {Outcome::State::Failed, error_text(e)};
    }
    return {Outcome::State::Written, {}};
}

void ReportExport::finish(const Kind &kind, const Outcome &outcome)
{
    --running;
    switch (outcome.state) {
    case Outcome::State::NoHistory: {
        const QString missing = QStringLiteral("%1 が見つかりません。")
                                    .arg(QDir::cleanPath(store.history_file().path()));
        print_diagnostic(QStringLiteral("エラー: ") + missing);
        Q_EMIT status_message(kind.title + QStringLiteral("に失敗しました: ") + missing);
        return;
    }
    case Outcome::State::Failed:
        print_diagnostic(kind.failure_label, outcome.error);
        Q_EMIT status_message(kind.title + QStringLiteral("に失敗しました: ") + outcome.error);
        return;
    case Outcome::State::Written:
        print_diagnostic(kind.written.arg(kind.output_file));
        Q_EMIT status_message(kind.title + QStringLiteral("が完了しました: ") + kind.output_file);
        kind.open(*facilities.file_opener, kind.output_file,
                  [self = QPointer<ReportExport>(this)](const QString &line) {
                      if (self)
                          Q_EMIT self->status_message(line);
                  });
        return;
    }
}
