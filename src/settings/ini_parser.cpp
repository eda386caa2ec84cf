#include "ini_parser.h"

#include "core/text_lines.h"

#include <QStringDecoder>

#include <limits>

std::optional<QString> IniSection::value(const QString &key) const
{
    for (const auto &[k, v] : entries) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

const IniSection *IniDocument::section(const QString &name) const
{
    for (const IniSection &s : sections) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

namespace {

qsizetype indent_of(QStringView line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (!line[i].isSpace())
            return i;
    }
    return line.size();
}

IniParseResult failure(const QString &message, int line_number)
{
    return {std::nullopt, QStringLiteral("%1 (%2 行目)").arg(message).arg(line_number)};
}

} // namespace

IniParseResult parse_ini(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                       QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {std::nullopt, QStringLiteral("UTF-8 として読み取れない文字があります")};

    IniDocument document;
    IniSection *section = nullptr;
    QString *entry_value = nullptr; // value of the entry that a deeper line continues
    qsizetype indent_level = std::numeric_limits<qsizetype>::max();

    int line_number = 0;
    for (const QString &line : split_text_lines(text)) {
        ++line_number;
        const QStringView stripped = QStringView(line).trimmed();
        if (stripped.isEmpty() || stripped.startsWith(u'#') || stripped.startsWith(u';'))
            continue;

        const qsizetype indent = indent_of(line);
        if (entry_value && indent > indent_level) {
            *entry_value += u'\n' + stripped.toString();
            continue;
        }
        indent_level = indent;

        if (stripped.size() > 2 && stripped.startsWith(u'[') && stripped.endsWith(u']')) {
            const QString name = stripped.mid(1, stripped.size() - 2).toString();
            if (document.section(name))
                return failure(QStringLiteral("セクション [%1] が重複しています").arg(name),
                               line_number);
            document.sections.append(IniSection{name, {}});
            section = &document.sections.last();
            entry_value = nullptr;
            continue;
        }
        if (!section)
            return failure(QStringLiteral("セクション見出しより前に項目があります"), line_number);

        qsizetype delimiter = -1;
        for (qsizetype i = 0; i < stripped.size(); ++i) {
            if (stripped[i] == u'=' || stripped[i] == u':') {
                delimiter = i;
                break;
            }
        }
        const QString key = delimiter < 0 ? QString()
                                          : stripped.left(delimiter).trimmed().toString().toLower();
        if (key.isEmpty())
            return failure(QStringLiteral("解釈できない行です"), line_number);
        if (section->value(key))
            return failure(QStringLiteral("キー '%1' が重複しています").arg(key), line_number);
        section->entries.append({key, stripped.mid(delimiter + 1).trimmed().toString()});
        entry_value = &section->entries.last().second;
    }
    return {std::move(document), QString()};
}
