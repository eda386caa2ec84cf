#include "e2e_common.h"

#include <QBuffer>
#include <QImage>

std::optional<QRect> wait_for_toggle(Screen &screen, QRgb colour)
{
    return wait_for_toggle_in([&] { return screen.grab(); }, colour, DEADLINE_MS);
}

std::optional<QRect> wait_for_toggle_in(const std::function<QImage()> &grab, QRgb colour,
                                        int timeout_ms)
{
    std::optional<QRect> found;
    std::optional<QRect> previous;
    wait_until(
        [&] {
            const QImage image = grab();
            std::optional<QRect> bounds = colour_bounds(image, colour, image.rect());
            // The button is 90 x 32 logical pixels; a stray pixel of the colour is not it, and
            // a grab in the middle of a repaint may hold only part of it.
            if (bounds && (bounds->width() < 60 || bounds->height() < 20))
                bounds.reset();
            if (bounds && bounds == previous)
                found = bounds;
            previous = bounds;
            return found.has_value();
        },
        timeout_ms);
    return found;
}

std::optional<QImage> wait_for_steady_screen(Screen &screen, const QRect &region,
                                             const std::optional<QRect> &framed_box)
{
    std::optional<QImage> steady;
    QImage previous;
    wait_until(
        [&] {
            const QImage image = screen.grab();
            const bool framed = !framed_box || outlined_by(image, *framed_box, FRAME_RED);
            if (framed && !previous.isNull() && image.copy(region) == previous.copy(region))
                steady = image;
            previous = framed ? image : QImage();
            return steady.has_value();
        },
        DEADLINE_MS);
    return steady;
}

bool click(int button)
{
    return xdotool({QStringLiteral("click"), QString::number(button)});
}

bool click_at(QPoint point, int button)
{
    return move_pointer(point) && click(button);
}

bool press_toggle(QPoint toggle)
{
    return click_at(toggle, 1) && move_pointer(toggle + QPoint(0, 80));
}

QByteArray solid_png(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
