#include "caption.h"

#include <QList>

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

QString clean_caption(const QString &text, qint64 click_x, qint64 click_y, bool remove_spaces)
{
    if (text.isEmpty())
        return QStringLiteral("座標(%1,%2)付近の操作").arg(click_x).arg(click_y);
    QString line = text;
    for (QChar &c : line) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    }
    return remove_spaces ? remove_unneeded_spaces(line) : line.trimmed();
}

QString status_tag(char uia, char ocr)
{
    return QStringLiteral("uia(%1), ocr(%2)")
        .arg(QChar::fromLatin1(uia))
        .arg(QChar::fromLatin1(ocr));
}

QString capture_status_message(const QString &tag)
{
    if (tag.contains(QStringLiteral("(o)")))
        return QStringLiteral("テキストの取得に成功！ [状態: %1]").arg(tag);
    return QStringLiteral("テキストを読み取れませんでした。 [状態: %1]").arg(tag);
}
