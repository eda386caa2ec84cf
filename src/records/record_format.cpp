#include "record_format.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QStringList>
#include <limits>

namespace {

const QString LIST_SEPARATOR = QStringLiteral("   ");

// Anchored at \A and \z: "$" alone would also accept a name ending in a line feed.
const QRegularExpression &record_image_pattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{3,})_[0-9]+\\.png")));
    return pattern;
}

const QRegularExpression &record_line_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\A([0-9]{3,})\\t"));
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

QString sequence_string(qint64 number)
{
    return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

std::optional<qint64> record_number(const QString &seq)
{
    static const QRegularExpression digits(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{3,}")));
    if (!digits.match(seq).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 number = seq.toLongLong(&ok);
    // One short of the largest, so that the next number still exists.
    if (!ok || number == std::numeric_limits<qint64>::max())
        return std::nullopt;
    return number;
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

namespace {

// Kana, kanji (the extensions beyond the first plane too), CJK punctuation and the full-width and
// half-width forms; the ideographic space is white space, not one of them.
bool is_cjk(char32_t c)
{
    return (c >= 0x3001 && c <= 0x303f) || (c >= 0x3040 && c <= 0x30ff) ||
           (c >= 0x31f0 && c <= 0x31ff) || (c >= 0x3400 && c <= 0x4dbf) ||
           (c >= 0x4e00 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) ||
           (c >= 0xff00 && c <= 0xffef) || (c >= 0x20000 && c <= 0x3ffff);
}

bool is_blank(char32_t c)
{
    return QChar::isSpace(c);
}

} // namespace

QString remove_unneeded_spaces(const QString &text)
{
    const QList<uint> points = text.toUcs4();
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < points.size()) {
        if (!is_blank(points[i])) {
            const char32_t c = points[i++];
            out.append(QString::fromUcs4(&c, 1));
            continue;
        }
        const qsizetype run_start = i;
        while (i < points.size() && is_blank(points[i]))
            ++i;
        if (run_start == 0 || i == points.size())
            continue;
        if (!is_cjk(points[run_start - 1]) && !is_cjk(points[i]))
            out.append(u' ');
    }
    return out;
}

QString shown_record_line(const QString &record_line, bool remove_spaces)
{
    if (!remove_spaces)
        return record_line;
    const RecordFields fields = split_record_line(record_line);
    return make_record_line(fields.seq, fields.action, remove_unneeded_spaces(fields.caption));
}
