#include "docx_report.h"

#include "core/diagnostics.h"
#include "docx_writer.h"
#include "records/history_format.h"

#include <QDir>
#include <QFileInfo>

void create_history_Docx(const QList<Record> &records, const QString &output_file)
{
    DocxDocument document;
    for (const Record &record : records) {
        document.add_heading(history_fields(record).join(QStringLiteral("  ")), 1);
        if (!record.image_file.isEmpty() && QFileInfo::exists(record.image_file)) {
            document.add_picture(record.image_file, PICTURE_WIDTH_EMU);
        } else {
            const DocxDocument::ParagraphRef paragraph = document.add_paragraph();
            const DocxDocument::RunRef run =
                document.add_run(paragraph, QStringLiteral("（画像が見つかりません）"));
            document.set_italic(run, true);
            document.set_color(run, {150, 150, 150});
        }
    }
    if (records.isEmpty())
        document.add_paragraph(QStringLiteral("条件に一致する履歴はありません。"));
    document.save(output_file);
}

void _open_in_word(FileOpener &opener, const QString &output_file, const ReportTold &told)
{
    const QString absolute_path = QFileInfo(output_file).absoluteFilePath();
    print_diagnostic(QDir::toNativeSeparators(absolute_path));
    opener.open(absolute_path, [output_file, shown_path = QDir::toNativeSeparators(absolute_path),
                                told](OpenOutcome outcome, const QString &) {
        QString line;
        switch (outcome) {
        case OpenOutcome::Opened:
            line = QStringLiteral("成功: %1 をWordで開きました。").arg(output_file);
            break;
        case OpenOutcome::NoOpener:
            line = QStringLiteral("【注意】お使いのOS環境ではWordの自動起動をサポートして"
                                  "いません。ファイルは %1 に保存されています。")
                       .arg(shown_path);
            break;
        case OpenOutcome::NoApplication:
        case OpenOutcome::Failed:
        case OpenOutcome::Missing:
            line =
                QStringLiteral("【注意】Microsoft Wordがインストールされていないか、.docxファイル"
                               "に関連付けられていません。ファイルは %1 に保存されています。")
                    .arg(shown_path);
            break;
        }
        print_diagnostic(line);
        if (told)
            told(line);
    });
}
