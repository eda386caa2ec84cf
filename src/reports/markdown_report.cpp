#include "markdown_report.h"

#include "record_order.h"
#include "records/history_format.h"
#include "report_error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace {

// CommonMark lets any ASCII punctuation be escaped; these are the ones that mean something
// inline in CommonMark or in GitHub's dialect ("~" strike-through, "|" tables, "$" maths).
bool needs_escape(QChar c)
{
    return QStringView(u"\\`*_[]<>#!&~|$").contains(c);
}

} // namespace

QString escape_markdown_text(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    for (QChar c : text) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
        if (needs_escape(c))
            out += u'\\';
        out += c;
    }
    // At the start of a line these begin a list item, a block quote or a setext underline.
    static const QRegularExpression leading_marker(QStringLiteral("\\A(\\s*)([-+=]|[0-9]+[.)])"));
    const QRegularExpressionMatch match = leading_marker.match(out);
    if (match.hasMatch()) {
        const qsizetype marker_end = match.capturedEnd(2);
        out.insert(marker_end - 1, u'\\');
    }
    return out;
}

QString markdown_link_destination(const QString &relative_path)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(relative_path, QByteArrayLiteral("/")));
}

QString build_history_markdown(const QList<Record> &records, const QString &document_folder)
{
    const QDir document_dir(document_folder);
    QStringList lines{QStringLiteral("# 履歴表示"), QString()};
    if (records.isEmpty())
        lines += {QStringLiteral("条件に一致する履歴はありません。"), QString()};
    for (const Record &record : records) {
        // Field by field, so that a caption's own leading marker is escaped too.
        QStringList fields = history_fields(record);
        for (QString &field : fields)
            field = escape_markdown_text(field);
        lines += {QStringLiteral("## ") + fields.join(QStringLiteral("  ")), QString()};
        if (record.image_file.isEmpty()) {
            lines.append(QStringLiteral("*（画像が見つかりません）*"));
        } else {
            const QString relative =
                document_dir.relativeFilePath(QFileInfo(record.image_file).absoluteFilePath());
            lines.append(
                QStringLiteral("![履歴画像 %1](%2)")
                    .arg(sequence_string(record.number), markdown_link_destination(relative)));
        }
        lines.append(QString());
    }
    return lines.join(u'\n');
}

void write_history_markdown(const QList<Record> &records, const QString &output_file)
{
    QSaveFile file(output_file);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(output_file + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes =
        build_history_markdown(in_number_order(records), QFileInfo(output_file).absolutePath())
            .toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw ReportError(output_file + QStringLiteral(": ") + file.errorString());
}
