#include "docx_report.h"

#include "core/diagnostics.h"
#include "docx_writer.h"
#include "history_input.h"
#include "platform/platform_error.h"
#include "records/record_format.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

create_history_Docx::create_history_Docx(FileOpener &opener, const QString &input_folder,
                                         const QString &input_file_name,
                                         const QString &output_file_name)
    : input_folder(input_folder),
      input_file(QDir::toNativeSeparators(input_folder + u'/' + input_file_name)),
      output_file(output_file_name), opener(opener)
{
}

bool create_history_Docx::create()
{
    if (!QFileInfo::exists(input_file)) {
        print_diagnostic(QStringLiteral("エラー: %1 が見つかりません。").arg(input_file));
        return false;
    }

    DocxDocument document;
    bool has_record = false;
    // Listed once for the whole export: listing the folder for every record would make the
    // export grow with the square of the number of records.
    listing.emplace(input_folder);
    const auto forget_listing = qScopeGuard([this] { listing.reset(); });
    for (const QString &line : read_history_lines(input_file)) {
        const std::optional<QString> seq = match_record_line(line);
        if (!seq)
            continue;
        has_record = true;
        document.add_heading(line.split(u'\t').join(QStringLiteral("  ")), 1);

        const std::optional<QString> image = _find_image_by_number(*seq);
        if (image && QFileInfo::exists(*image)) {
            document.add_picture(*image, PICTURE_WIDTH_EMU);
        } else {
            const DocxDocument::ParagraphRef paragraph = document.add_paragraph();
            const DocxDocument::RunRef run =
                document.add_run(paragraph, QStringLiteral("（画像が見つかりません）"));
            document.set_italic(run, true);
            document.set_color(run, {150, 150, 150});
        }
    }
    if (!has_record)
        document.add_paragraph(QStringLiteral("条件に一致する履歴はありません。"));

    document.save(output_file);
    print_diagnostic(QStringLiteral("成功: %1 を作成しました。").arg(output_file));
    _open_in_word();
    return true;
}

std::optional<QString> create_history_Docx::_find_image_by_number(const QString &seq)
{
    const std::optional<QString> name =
        listing ? listing->find(seq) : RecordImageListing(input_folder).find(seq);
    if (!name)
        return std::nullopt;
    return QDir::toNativeSeparators(input_folder + u'/' + *name);
}

void create_history_Docx::_open_in_word()
{
    const QString absolute_path = QFileInfo(output_file).absoluteFilePath();
    print_diagnostic(QStringLiteral("_open_in_word"));
    print_diagnostic(QDir::toNativeSeparators(absolute_path));
    opener.open(absolute_path, [output_file = output_file,
                                shown_path = QDir::toNativeSeparators(absolute_path)](
                                   OpenOutcome outcome, const QString &) {
        switch (outcome) {
        case OpenOutcome::Opened:
            print_diagnostic(QStringLiteral("成功: %1 をWordで開きました。").arg(output_file));
            break;
        case OpenOutcome::NoOpener:
            print_diagnostic(QStringLiteral("【注意】お使いのOS環境ではWordの自動起動をサポートして"
                                            "いません。ファイルは %1 に保存されています。")
                                 .arg(shown_path));
            break;
        case OpenOutcome::NoApplication:
        case OpenOutcome::Failed:
        case OpenOutcome::Missing:
            print_diagnostic(
                QStringLiteral("【注意】Microsoft Wordがインストールされていないか、.docxファイル"
                               "に関連付けられていません。ファイルは %1 に保存されています。")
                    .arg(shown_path));
            break;
        }
    });
}

void run_docx_creator(FileOpener &opener)
{
    try {
        create_history_Docx report(opener);
        report.create();
    } catch (const std::exception &e) {
        print_diagnostic(QStringLiteral("Word作成中にエラーが発生しました"), error_text(e));
    }
}
