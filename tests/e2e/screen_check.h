#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

class ScreenGrabber;

// Screenshots of the whole root window, taken by the test itself with the program's grabber.
class Screen
{
public:
    Screen();
    ~Screen();
    bool available() const { return grabber != nullptr; }
    QString failure() const { return why; }
    // A null image when the grab fails.
    QImage grab();

private:
    std::shared_ptr<ScreenGrabber> grabber;
    QString why;
};

// The frame's colour: QColor("red").
inline constexpr QRgb FRAME_RED = 0xffff0000;

// The smallest rectangle around every pixel of exactly this colour inside within.
std::optional<QRect> colour_bounds(const QImage &image, QRgb colour, const QRect &within);

int count_colour(const QImage &image, QRgb colour, const QRect &within);

// Every pixel right outside box, on all four sides (corners left out), has the colour, and no
// pixel inside box has it.
bool outlined_by(const QImage &image, const QRect &box, QRgb colour);

// Empty when both images have the same size and pixels; else what differs, for a failure message.
QString image_difference(const QImage &actual, const QImage &expected);
