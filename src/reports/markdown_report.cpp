#include "markdown_report.h"

#include "report_error.h"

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

QString build_history_markdown(const QList<ReportRecord> &records)
{
    QStringList lines{QStringLiteral("# 履歴表示"), QString()};
    if (records.isEmpty())
        lines += {QStringLiteral("条件に一致する履歴はありません。"), QString()};
    for (const ReportRecord &record : records) {
        // Field by field, so that a caption's own leading marker is escaped too.
        const QStringList fields{escape_markdown_text(record.seq),
                                 escape_markdown_text(record.operation),
                                 escape_markdown_text(record.caption)};
        lines += {QStringLiteral("## ") + fields.join(QStringLiteral("  ")), QString()};
        if (record.image_path.isEmpty()) {
            lines.append(QStringLiteral("*（画像が見つかりません）*"));
        } else {
            lines.append(QStringLiteral("![履歴画像 %1](%2)")
                             .arg(escape_markdown_text(record.seq),
                                  markdown_link_destination(record.image_path)));
        }
        lines.append(QString());
    }
    return lines.join(u'\n');
}

void write_history_markdown(const QList<ReportRecord> &records, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(path + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = build_history_markdown(records).toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw ReportError(path + QStringLiteral(": ") + file.errorString());
}
