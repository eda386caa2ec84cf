#include "caption.h"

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

QString clean_caption(const QString &text, qint64 click_x, qint64 click_y, bool remove_spaces)
{
    if (text.isEmpty())
        return QStringLiteral("座標(%1,%2)付近の操作").arg(click_x).arg(click_y);
    QString line = text;
    for (QChar &c : line) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    }
    return remove_spaces ? remove_all_whitespace(line) : line.trimmed();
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
