#include "window_geometry.h"

#include "settings/config_store.h"

#include <QRegularExpression>
#include <algorithm>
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
    std::optional<int> w = to_int(parts[0]);
    std::optional<int> h = to_int(parts[1]);
    std::optional<int> x = to_int(parts[2]);
    std::optional<int> y = to_int(parts[3]);
    if (!w || !h || !x || !y)
        return std::nullopt;
    // Far beyond any screen, yet the sums of place and size still fit in an int.
    constexpr int limit = 1000000;
    for (std::optional<int> *part : {&w, &h, &x, &y})
        **part = std::clamp(**part, -limit, limit);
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

namespace {

// In 64 bits: a stored size can reach past the end of int when added to its place.
qint64 overlap(const QRect &a, qint64 x, qint64 y, qint64 w, qint64 h)
{
    const qint64 across =
        std::min<qint64>(a.x() + qint64(a.width()), x + w) - std::max<qint64>(a.x(), x);
    const qint64 down =
        std::min<qint64>(a.y() + qint64(a.height()), y + h) - std::max<qint64>(a.y(), y);
    return across > 0 && down > 0 ? across * down : 0;
}

} // namespace

QRect fit_to_screens(const QRect &client, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return client;
    QRect screen = screens.first();
    const auto holder = std::find_if(screens.cbegin(), screens.cend(),
                                     [&](const QRect &s) { return s.contains(client.topLeft()); });
    if (holder != screens.cend()) {
        screen = *holder;
    } else {
        qint64 best = 0;
        for (const QRect &s : screens) {
            const qint64 area = overlap(s, client.x(), client.y(), client.width(), client.height());
            if (area > best) {
                best = area;
                screen = s;
            }
        }
    }
    const int width = std::min(client.width(), screen.width());
    const int height = std::min(client.height(), std::max(1, screen.height() - TITLE_BAR_ROOM));
    const int x = std::clamp(client.x(), screen.x(),
                             std::max(screen.x(), screen.x() + screen.width() - width));
    const int top = screen.y() + std::min(TITLE_BAR_ROOM, screen.height() - height);
    const int y = std::clamp(client.y(), top, std::max(top, screen.y() + screen.height() - height));
    return QRect(x, y, width, height);
}

QList<int> fit_sash(int stored, int room, int upper_min, int lower_min)
{
    const int upper = std::max(upper_min, std::min(stored, room - lower_min));
    return {upper, std::max(lower_min, room - upper)};
}
