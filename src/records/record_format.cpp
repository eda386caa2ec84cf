#include "record_format.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QStringList>

namespace {

const QString LIST_SEPARATOR = QStringLiteral("   ");

// Anchored at \A and \z: "$" alone would also accept a name ending in a line feed.
const QRegularExpression &record_image_pattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{3})_[0-9]+\\.png")));
    return pattern;
}

const QRegularExpression &record_line_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\A([0-9]{3})\\t"));
    return pattern;
}

std::optional<QString> first_capture(const QRegularExpression &pattern, const QString &text)
{
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

} // namespace

QString sequence_string(int number)
{
    return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

QString make_record_line(const QString &seq, const QString &action, const QString &caption)
{
    return seq + u'\t' + action + u'\t' + caption;
}

RecordFields split_record_line(const QString &line)
{
    const QStringList fields = line.split(u'\t');
    return {fields.value(0), fields.value(1), fields.value(2)};
}

QString make_image_name(const QString &seq, const QDateTime &saved_at)
{
    return seq + u'_' + saved_at.toString(QStringLiteral("yyyyMMddHHmmss")) +
           QStringLiteral(".png");
}

QString history_image_path(const QString &file_name, const QString &folder)
{
    return QDir::cleanPath(folder + u'/' + file_name);
}

std::optional<QString> get_image_path_by_seq(const QString &seq_str, const QString &folder)
{
    if (!QDir(folder).exists())
        return std::nullopt;
    const QString prefix = seq_str + u'_';
    // QDirIterator keeps the order of the directory listing; QDir would sort.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString name = it.nextFileInfo().fileName();
        if (name.startsWith(prefix) && name.endsWith(QStringLiteral(".png")))
            return history_image_path(name, folder);
    }
    return std::nullopt;
}

QString format_list_item_text(const QString &seq, const QString &action, const QString &comment)
{
    return seq + LIST_SEPARATOR + action + LIST_SEPARATOR + comment;
}

ListItemParts parse_list_item_text(const QString &display_text)
{
    QStringList pieces;
    for (const QString &piece : display_text.split(LIST_SEPARATOR)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
    }
    if (pieces.size() < 2)
        return {std::nullopt, std::nullopt, QString()};
    return {pieces[0], pieces[1], pieces.mid(2).join(u' ')};
}

std::optional<QString> match_record_image_name(const QString &file_name)
{
    return first_capture(record_image_pattern(), file_name);
}

std::optional<QString> match_record_line(const QString &line)
{
    return first_capture(record_line_pattern(), line);
}

QString remove_all_whitespace(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            out.append(c);
    }
    return out;
}

QString shown_record_line(const QString &record_line, bool remove_spaces)
{
    if (!remove_spaces)
        return record_line;
    const RecordFields fields = split_record_line(record_line);
    return make_record_line(fields.seq, fields.action, remove_all_whitespace(fields.caption));
}
