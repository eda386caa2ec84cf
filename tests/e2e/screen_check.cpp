#include "screen_check.h"

#include "platform/x11/x11_screen_grabber.h"

#include <exception>

Screen::Screen() : grabber(make_x11_screen_grabber(&why)) {}

Screen::~Screen() = default;

QImage Screen::grab()
{
    if (!grabber)
        return {};
    try {
        return grabber->grab_all().convertToFormat(QImage::Format_RGB32);
    } catch (const std::exception &) {
        return {};
    }
}

namespace {

bool has_colour(const QImage &image, int x, int y, QRgb colour)
{
    return image.valid(x, y) && (image.pixel(x, y) | 0xff000000) == colour;
}

} // namespace

std::optional<QRect> colour_bounds(const QImage &image, QRgb colour, const QRect &within)
{
    const QRect area = within.intersected(image.rect());
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (has_colour(image, x, y, colour))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    if (bounds.isEmpty())
        return std::nullopt;
    return bounds;
}

int count_colour(const QImage &image, QRgb colour, const QRect &within)
{
    const QRect area = within.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += has_colour(image, x, y, colour) ? 1 : 0;
    }
    return count;
}

bool outlined_by(const QImage &image, const QRect &box, QRgb colour)
{
    if (count_colour(image, colour, box) != 0)
        return false;
    for (int x = box.left(); x <= box.right(); ++x) {
        if (!has_colour(image, x, box.top() - 1, colour) ||
            !has_colour(image, x, box.bottom() + 1, colour))
            return false;
    }
    for (int y = box.top(); y <= box.bottom(); ++y) {
        if (!has_colour(image, box.left() - 1, y, colour) ||
            !has_colour(image, box.right() + 1, y, colour))
            return false;
    }
    return true;
}

QString image_difference(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage e = expected.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    QString first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == e.pixel(x, y))
                continue;
            if (differing++ == 0)
                first = QStringLiteral("first at %1,%2: %3 instead of %4")
                            .arg(x)
                            .arg(y)
                            .arg(a.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'))
                            .arg(e.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'));
        }
    }
    if (differing == 0)
        return {};
    return QStringLiteral("%1 of %2 pixels differ, %3")
        .arg(differing)
        .arg(a.width() * a.height())
        .arg(first);
}
