#include "uia_probe.h"

#include "core/diagnostics.h"
#include "platform/platform_error.h"

#include <QMutex>
#include <QSet>
#include <array>
#include <exception>
#include <utility>

namespace {

// Tried in this order around a click that hits no element.
constexpr std::array<std::pair<int, int>, 6> RETRY_OFFSETS = {
    {{-5, 0}, {5, 0}, {0, -5}, {0, 5}, {-10, -10}, {10, 10}}};

const QStringList REFUSED_CONTROL_TYPES = {QStringLiteral("Header"), QStringLiteral("HeaderItem")};

bool is_white_space(QChar c)
{
    // QChar::isSpace leaves out the four information separators that Unicode counts as white
    // space (U+001C to U+001F).
    return c.isSpace() || (c.unicode() >= 0x1c && c.unicode() <= 0x1f);
}

// A bus that times out does so at every click of a session: each cause is printed once.
void print_failure_once(const QString &error)
{
    static QMutex mutex;
    static QSet<QString> printed;
    {
        const QMutexLocker lock(&mutex);
        if (printed.contains(error))
            return;
        printed.insert(error);
    }
    print_diagnostic(QStringLiteral("UIA取得エラー"), error);
}

template <typename F> auto guarded(F &&read) -> std::optional<decltype(read())>
{
    try {
        return read();
    } catch (...) {
        return std::nullopt;
    }
}

// Toolkits put U+FFFC OBJECT REPLACEMENT CHARACTER where a child object (an image, a link, a
// control) sits in a text: Chromium's document and frame texts are mostly these. They name
// nothing, so they are dropped, and a text of nothing else is no text. A run of blanks left where
// one stood becomes one.
QString readable(const QString &text)
{
    if (!text.contains(QChar(0xfffc)))
        return trim_text(text);
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() == 0xfffc)
            continue;
        if (is_white_space(c) && !kept.isEmpty() && is_white_space(kept.back()))
            continue;
        kept.append(c);
    }
    return trim_text(kept);
}

std::optional<QString> text_of(UiaClient &client, const UiaElement &element)
{
    if (const auto list = guarded([&] { return client.text_list(element); })) {
        QStringList parts;
        for (const QString &text : *list) {
            const QString trimmed = readable(text);
            if (!trimmed.isEmpty())
                parts.append(trimmed);
        }
        const QString joined = parts.join(u' ');
        if (!joined.isEmpty())
            return joined;
    }
    if (const auto value = guarded([&] { return client.legacy_value(element); }); value && *value) {
        const QString trimmed = readable(**value);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    if (const auto text = guarded([&] { return client.window_text(element); }); text && *text) {
        const QString trimmed = readable(**text);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

UiaElementPtr find_element(UiaClient &client, int x, int y)
{
    if (UiaElementPtr element = client.element_from_point(x, y))
        return element;
    for (const auto &[dx, dy] : RETRY_OFFSETS) {
        if (UiaElementPtr element = client.element_from_point(x + dx, y + dy))
            return element;
    }
    return nullptr;
}

} // namespace

QString trim_text(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_white_space(text[begin]))
        ++begin;
    while (end > begin && is_white_space(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<QString> get_uia_text_at_point(int x, int y, UiaClient &client,
                                             bool enable_header_fallback)
{
    if (!client.available())
        return std::nullopt;

    UiaElementPtr element;
    try {
        element = find_element(client, x, y);
        if (!element)
            return std::nullopt;
        const QString control_type = client.control_type_name(*element);
        if (enable_header_fallback && REFUSED_CONTROL_TYPES.contains(control_type)) {
            print_diagnostic(
                QStringLiteral("[スマート判別] コントロールタイプが '%1' (列名) のため却下し、"
                               "OCRへ切り替えます。")
                    .arg(control_type));
            return std::nullopt;
        }
    } catch (const std::exception &e) {
        print_failure_once(error_text(e));
        return std::nullopt;
    } catch (...) {
        print_failure_once(QStringLiteral("不明なエラー"));
        return std::nullopt;
    }

    std::vector<UiaElementPtr> candidates{element};
    if (auto parent = guarded([&] { return client.parent(*element); }); parent && *parent)
        candidates.push_back(*parent);

    for (const UiaElementPtr &candidate : candidates) {
        if (auto text = text_of(client, *candidate))
            return text;
    }
    return std::nullopt;
}
