#include "text_lines.h"

namespace {

template <typename Text, typename Char> QList<Text> split_lines(const Text &text, Char cr, Char lf)
{
    QList<Text> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const Char c = text[i];
        if (c != lf && c != cr)
            continue;
        lines.append(text.mid(start, i - start));
        if (c == cr && i + 1 < text.size() && text[i + 1] == lf)
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

} // namespace

QStringList split_text_lines(const QString &text)
{
    return split_lines<QString, QChar>(text, u'\r', u'\n');
}

QList<QByteArray> split_byte_lines(const QByteArray &bytes)
{
    return split_lines<QByteArray, char>(bytes, '\r', '\n');
}
