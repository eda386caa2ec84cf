#include "window_geometry.h"

#include "settings/config_store.h"

#include <QRegularExpression>

#include <limits>

namespace {

std::optional<int> to_int(const QString &text)
{
    const std::optional<qint64> number = parse_whole_number(text.trimmed());
    if (!number || *number < std::numeric_limits<int>::min() ||
        *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*number);
}

} // namespace

std::optional<QRect> parse_win_geometry(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[x+]"));
    const QStringList parts = text.split(separators);
    if (parts.size() < 4)
        return std::nullopt;
    const std::optional<int> w = to_int(parts[0]);
    const std::optional<int> h = to_int(parts[1]);
    std::optional<int> x = to_int(parts[2]);
    std::optional<int> y = to_int(parts[3]);
    if (!w || !h || !x || !y)
        return std::nullopt;
    if (*y < 40)
        y = 100;
    if (*x < 0)
        x = 100;
    return QRect(*x, *y, *w, *h);
}

int parse_sash_pos(const QString &text)
{
    return to_int(text).value_or(450);
}

QString format_win_geometry(int width, int height, int x, int y)
{
    return QStringLiteral("%1x%2+%3+%4").arg(width).arg(height).arg(x).arg(y);
}
