#include "html_report.h"

#include "core/constants.h"
#include "core/diagnostics.h"
#include "records/history_format.h"
#include "report_error.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

struct StyleRule
{
    const char *selector;
    const char *declarations;
};

const StyleRule STYLE_RULES[] = {
    {"html", "scroll-behavior: smooth;"},
    {"body", "font-family: sans-serif; margin: 0; background-color: #f5f5f5; display: flex; "
             "justify-content: center;"},
    {".container", "display: flex; width: 100%; max-width: 1200px; padding: 20px; box-sizing: "
                   "border-box;"},
    {".sidebar-wrap", "position: relative; width: 200px; flex-shrink: 0;"},
    {".sidebar", "position: sticky; top: 20px; height: calc(100vh - 40px); background: #fff; "
                 "border: 1px solid #ddd; border-radius: 4px; padding: 15px 10px; overflow-y: "
                 "auto; box-sizing: border-box; user-select: none;"},
    {".sidebar h3",
     "font-size: 15px; margin: 0 0 12px 0; border-left: 4px solid #2196F3; padding-left: 5px;"},
    {".sidebar a", "display: block; padding: 6px 10px; color: #333; text-decoration: none; "
                   "font-size: 13px; border-radius: 4px; margin-bottom: 3px; white-space: nowrap; "
                   "overflow: hidden; text-overflow: ellipsis;"},
    {".sidebar a:hover", "background: #e3f2fd; color: #2196F3;"},
    {".resizer", "position: absolute; top: 0; right: -4px; width: 8px; height: 100%; cursor: "
                 "col-resize; z-index: 10;"},
    {".resizer:hover", "background: rgba(33,150,243,0.3);"},
    {".main-content", "flex-grow: 1; max-width: 1024px; padding-left: 25px; min-width: 0; "
                      "box-sizing: border-box;"},
    {".row", "background: #fff; border: 1px solid #ddd; border-radius: 4px; padding: 15px; "
             "margin-bottom: 15px; scroll-margin-top: 20px;"},
    {".text-container", "display: flex; gap: 15px; border-bottom: 1px solid #eee; "
                        "padding-bottom: 6px; margin-bottom: 10px;"},
    {".item", "font-size: 13px; white-space: nowrap;"},
    {".item:first-child", "font-weight: bold; color: #2196F3; min-width: 35px;"},
    {".image-container img", "max-width: 100%; max-height: 450px; object-fit: contain; border: "
                             "1px solid #eee; cursor: pointer;"},
    {".no-image, .no-data", "font-size: 12px; color: #999; font-style: italic;"},
    {"#modal-overlay", "display: none; position: fixed; top: 0; left: 0; width: 100vw; height: "
                       "100vh; background: rgba(0,0,0,0.7); z-index: 1000; justify-content: "
                       "center; align-items: center;"},
    {"#modal-image", "max-width: 90vw; max-height: 90vh; object-fit: contain; border: 3px solid "
                     "#fff; background: #fff;"},
};

// Fifteen lines, each indented by four spaces in the page.
const char *const SCRIPT_LINES[] = {
    "const overlay = document.getElementById('modal-overlay'), modalImage = "
    "document.getElementById('modal-image');",
    "function openModal(src) {",
    "    modalImage.src = src;",
    "    overlay.style.display = 'flex';",
    "    document.body.style.overflow = 'hidden';",
    "}",
    "function closeModal() {",
    "    overlay.style.display = 'none';",
    "    modalImage.src = '';",
    "    document.body.style.overflow = '';",
    "}",
    "const sideWrap = document.getElementById('sideWrap');",
    "function dragSidebar(e) { sideWrap.style.width = Math.min(500, Math.max(120, e.clientX - "
    "sideWrap.getBoundingClientRect().left)) + 'px'; }",
    "function endDrag() { window.removeEventListener('mousemove', dragSidebar); "
    "window.removeEventListener('mouseup', endDrag); }",
    "document.getElementById('resizer').addEventListener('mousedown', function (e) { "
    "e.preventDefault(); window.addEventListener('mousemove', dragSidebar); "
    "window.addEventListener('mouseup', endDrag); });",
};

const QString NL = QString::fromLatin1(LINE_END);

// Fields are element content only, so quotes stay as they are.
QString escape_field(const QString &text)
{
    QString out = text;
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    return out;
}

QString escape_attribute(const QString &text)
{
    QString out = escape_field(text);
    out.replace(u'"', QStringLiteral("&quot;"));
    out.replace(u'\'', QStringLiteral("&#x27;"));
    return out;
}

// The address inside a single-quoted script string.
QString escape_script_string(const QString &text)
{
    QString out = text;
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'\'', QStringLiteral("\\'"));
    return out;
}

QString build_row(const QString &seq, const QStringList &fields,
                  const std::optional<QString> &image)
{
    QString row = QStringLiteral("<div class=\"row\" id=\"no-%1\">").arg(seq) + NL;
    row += QStringLiteral("    <div class=\"text-container\">") + NL;
    for (const QString &field : fields)
        row += QStringLiteral("        <div class='item'>") + field + QStringLiteral("</div>") + NL;
    row += QStringLiteral("    </div>") + NL;
    if (image) {
        row += QStringLiteral("    <div class=\"image-container\"><img src=\"") +
               escape_attribute(*image) + QStringLiteral("\" alt=\"履歴画像 ") + seq +
               QStringLiteral("\" onclick=\"openModal('") +
               escape_attribute(escape_script_string(*image)) + QStringLiteral("')\"></div>") + NL;
    } else {
        row += QStringLiteral("    <div class=\"no-image\">（画像が見つかりません）</div>") + NL;
    }
    row += QStringLiteral("</div>");
    return row;
}

QString build_page(const QString &menu, const QString &rows)
{
    QStringList page = {
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<html lang=\"ja\">"),
        QStringLiteral("<head>"),
        QStringLiteral("    <meta charset=\"UTF-8\">"),
        QStringLiteral("    <title>履歴表示</title>"),
        QStringLiteral("    <style>"),
    };
    for (const StyleRule &rule : STYLE_RULES) {
        page.append(QStringLiteral("        ") + QString::fromUtf8(rule.selector) +
                    QStringLiteral(" { ") + QString::fromUtf8(rule.declarations) +
                    QStringLiteral(" }"));
    }
    page += {
        QStringLiteral("    </style>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("<div class=\"container\">"),
        QStringLiteral("    <div class=\"sidebar-wrap\" id=\"sideWrap\">"),
        QStringLiteral("        <div class=\"sidebar\"><h3>メニュー</h3>") + menu +
            QStringLiteral("</div>"),
        QStringLiteral("        <div class=\"resizer\" id=\"resizer\"></div>"),
        QStringLiteral("    </div>"),
        QStringLiteral("    <div class=\"main-content\">") + rows + QStringLiteral("</div>"),
        QStringLiteral("</div>"),
        QStringLiteral("<div id=\"modal-overlay\" onclick=\"closeModal()\"><img id=\"modal-image\" "
                       "src=\"\" onclick=\"event.stopPropagation()\"></div>"),
        QStringLiteral("<script>"),
    };
    for (const char *line : SCRIPT_LINES)
        page.append(QStringLiteral("    ") + QString::fromUtf8(line));
    page += {
        QStringLiteral("</script>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    return page.join(NL);
}

void write_page(const QString &path, const QString &page)
{
    // Written aside and renamed into place: a failed write leaves the previous page whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(path + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = page.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw ReportError(path + QStringLiteral(": ") + file.errorString());
}

} // namespace

QString build_history_page(const QList<Record> &records, const QString &page_folder)
{
    const QDir page_dir(page_folder);
    QStringList menu_links;
    QStringList rows;
    for (const Record &record : records) {
        const QString seq = sequence_string(record.number);
        QStringList fields = history_fields(record);
        for (QString &field : fields)
            field = escape_field(field);
        menu_links.append(QStringLiteral("        <a href=\"#no-%1\">").arg(seq) +
                          fields.join(u' ') + QStringLiteral("</a>"));
        // An address relative to the page, with forward slashes on every platform.
        const std::optional<QString> image =
            record.image_file.isEmpty()
                ? std::nullopt
                : std::optional<QString>(
                      QStringLiteral("./") +
                      page_dir.relativeFilePath(QFileInfo(record.image_file).absoluteFilePath()));
        rows.append(build_row(seq, fields, image));
    }
    if (rows.isEmpty()) {
        return build_page(
            QStringLiteral("<span>データなし</span>"),
            QStringLiteral("<div class=\"no-data\">条件に一致する履歴はありません。</div>"));
    }
    return build_page(menu_links.join(NL), rows.join(NL));
}

void create_history_Html(const QList<Record> &records, const QString &output_file)
{
    write_page(output_file, build_history_page(records, QFileInfo(output_file).absolutePath()));
}

void open_html_report(FileOpener &opener, const QString &output_file, const ReportTold &told)
{
    const auto say = [told](const QString &line) {
        print_diagnostic(line);
        if (told)
            told(line);
    };
    const QString absolute_path = QFileInfo(output_file).absoluteFilePath();
    if (!QFileInfo::exists(absolute_path)) {
        say(QStringLiteral("エラー: %1 が見つかりません。").arg(output_file));
        return;
    }
    opener.open(absolute_path, [output_file, absolute_path, say](OpenOutcome outcome,
                                                                 const QString &message) {
        if (outcome == OpenOutcome::Opened) {
            say(QStringLiteral("成功: %1 をブラウザで開きました。").arg(output_file));
            return;
        }
        say(QStringLiteral("【注意】%1 をブラウザで開けませんでした (%2)。ファイルは %3 "
                           "に保存されています。")
                .arg(output_file, message, absolute_path));
    });
}
