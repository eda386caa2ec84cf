#include "overlay_window.h"

#include "capture/capture_geometry.h"
#include "capture/frame_beneath.h"
#include "capture/frame_trail.h"
#include "core/diagnostics.h"
#include "platform/facilities.h"
#include "platform/frame_window.h"
#include "platform/platform_error.h"
#include "settings/config_keys.h"
#include "settings/configuration.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int to_int(qint64 v)
{
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min() / 4,
                                  std::numeric_limits<int>::max() / 4));
}

} // namespace

QRect frame_geometry(QPoint pointer, qint64 width, qint64 height, qint64 line_width)
{
    return QRect(to_int(pointer.x() - floor_div(width, 2) - line_width),
                 to_int(pointer.y() - floor_div(height, 2) - line_width),
                 to_int(width + 2 * line_width), to_int(height + 2 * line_width));
}

int frame_ring_width(qint64 line_width)
{
    // The pen is centred on a line one pixel in, so it reaches 1 + b/2 pixels into the window;
    // the capture box starts b pixels in.
    const qint64 reach = qint64(std::ceil(1.0 + double(line_width) / 2.0));
    return to_int(std::max<qint64>(1, std::min(line_width, reach)));
}

QColor frame_colour(const QString &name)
{
    static const QStringList names = {QStringLiteral("red"), QStringLiteral("blue"),
                                      QStringLiteral("green"), QStringLiteral("yellow"),
                                      QStringLiteral("black")};
    return QColor::fromString(names.contains(name) ? name : QStringLiteral("red"));
}

OverlayWindow::OverlayWindow(const std::atomic<bool> &is_running,
                             const Configuration &configuration, const Facilities &facilities,
                             FrameTrail &frame_trail)
    : QWidget(nullptr), is_running(is_running), configuration(configuration),
      facilities(facilities), frame_trail(frame_trail)
{
    // Bypassing the window manager keeps it from wrapping the frame in a decoration that would
    // take the clicks meant for the window beneath.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                   Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

QPoint OverlayWindow::pointer_in_device_pixels() const
{
    if (facilities.cursor_position->available()) {
        if (const std::optional<QPoint> p = facilities.cursor_position->query())
            return *p;
    }
    const QPoint logical = QCursor::pos();
    const QScreen *screen = QGuiApplication::screenAt(logical);
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    return QPoint(std::lround(logical.x() * ratio), std::lround(logical.y() * ratio));
}

bool OverlayWindow::wanted() const
{
    return is_running && configuration.show_frame_var &&
           configuration.current_config.text(config_key::TARGET) == QLatin1String("rect");
}

void OverlayWindow::update_position()
{
    if (wanted())
        place_at(pointer_in_device_pixels());
    else
        hide_frame();
}

void OverlayWindow::pointer_moved(QPoint device_position)
{
    if (wanted())
        place_at(device_position);
    else
        hide_frame();
}

void OverlayWindow::place_at(QPoint pointer)
{
    const ConfigMap &config = configuration.current_config;
    const qint64 line_width = config.number(config_key::LINE_WIDTH, 2);
    const QRect rect = frame_geometry(pointer, config.number(config_key::WIDTH, 80),
                                      config.number(config_key::HEIGHT, 30), line_width);
    if (rect.width() <= 0 || rect.height() <= 0) {
        hide_frame();
        return;
    }
    const int ring = frame_ring_width(line_width);
    const QColor colour = frame_colour(config.text(config_key::LINE_COLOR));
    if (facilities.frame_window->drawn_by_desktop()) {
        show_desktop_frame(rect.translated(-pointer), ring, colour);
        return;
    }
    if (rect == placed && ring == placed_ring && colour == placed_colour && isVisible())
        return;
    const bool reshape = !isVisible() || rect.size() != placed.size() || ring != placed_ring ||
                         colour != placed_colour;
    if (reshape) {
        QPalette colours = palette();
        colours.setColor(QPalette::Window, colour);
        setPalette(colours);
    }
    // Taken while still uncovered, so that OCR can read what the frame will hide.
    const QList<QImage> beneath = facilities.screen_grabber->available()
                                      ? grab_beneath_ring(*facilities.screen_grabber, rect, ring,
                                                          frame_trail.recent(frame_clock_ms()))
                                      : QList<QImage>();
    facilities.frame_window->place(*this, rect, ring, reshape);
    placed = rect;
    placed_ring = ring;
    placed_colour = colour;
    frame_trail.placed(rect, ring, colour.rgb(), frame_clock_ms(), beneath);
    update();
}

void OverlayWindow::show_desktop_frame(const QRect &relative_to_pointer, int ring,
                                       const QColor &colour)
{
    try {
        facilities.frame_window->follow_pointer(relative_to_pointer, ring, colour);
        desktop_frame_shown = true;
    } catch (const std::exception &e) {
        print_diagnostic(QStringLiteral("枠線表示エラー"), error_text(e));
    }
}

void OverlayWindow::hide_frame()
{
    if (desktop_frame_shown) {
        desktop_frame_shown = false;
        try {
            facilities.frame_window->stop_following();
        } catch (const std::exception &e) {
            print_diagnostic(QStringLiteral("枠線表示エラー"), error_text(e));
        }
    }
    if (isVisible())
        hide();
    if (!placed.isNull())
        frame_trail.hidden(frame_clock_ms());
    placed = QRect();
}

void OverlayWindow::paintEvent(QPaintEvent *)
{
    // The window's shape leaves only the ring that the frame's pen covers; painting it solid
    // keeps it free of half-covered pixels, which without a compositor would show black.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}
