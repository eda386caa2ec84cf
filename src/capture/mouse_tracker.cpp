#include "mouse_tracker.h"

#include "core/diagnostics.h"
#include "platform/facilities.h"
#include "platform/platform_error.h"
#include "settings/config_store.h"

#include <QCoreApplication>
#include <QImage>
#include <limits>

QString operation_type(MouseButton button)
{
    return button == MouseButton::Left ? QStringLiteral("L-Click") : QStringLiteral("R-Click");
}

std::optional<CaptureRect> get_active_window_rect(WindowSystem &windows, int x, int y)
{
    try {
        const std::optional<NativeWindow> window = windows.window_from_point(x, y);
        if (!window)
            return std::nullopt;
        const std::optional<NativeWindow> root = windows.root_window(*window);
        if (!root)
            return std::nullopt;
        const std::optional<QRect> rect = windows.window_rect(*root);
        if (!rect)
            return std::nullopt;
        return CaptureRect{rect->left(), rect->top(), qint64(rect->left()) + rect->width(),
                           qint64(rect->top()) + rect->height()};
    } catch (...) {
        return std::nullopt;
    }
}

CaptureRect capture_rect_for(const QString &target, int x, int y, qint64 width, qint64 height,
                             QRect desktop, WindowSystem &windows)
{
    if (target == QLatin1String("desktop"))
        return CaptureRect{desktop.left(), desktop.top(), qint64(desktop.left()) + desktop.width(),
                           qint64(desktop.top()) + desktop.height()};
    if (target == QLatin1String("window")) {
        if (const std::optional<CaptureRect> rect = get_active_window_rect(windows, x, y))
            return *rect;
    }
    return rect_around_click(x, y, width, height);
}

MouseTracker::MouseTracker(const std::atomic<bool> &is_running, const ConfigMap &config,
                           const Facilities &facilities, CaptureSink sink, LookupStart lookup)
    : is_running(is_running), config(config), facilities(facilities), sink(std::move(sink)),
      lookup(std::move(lookup)), own_pid(QCoreApplication::applicationPid())
{
}

bool MouseTracker::is_own_window(int x, int y)
{
    try {
        const NativeWindow own = own_window;
        const std::optional<NativeWindow> window =
            facilities.window_system->window_from_point(x, y);
        if (!window)
            return false;
        if (*window == own)
            return true;
        const std::optional<NativeWindow> root = facilities.window_system->root_window(*window);
        if (!root)
            return false;
        if (*root == own)
            return true;
        // Where the desktop names windows otherwise than the toolkit does (GNOME Shell on
        // Wayland), the process that owns the window tells.
        const std::optional<qint64> pid = facilities.window_system->window_pid(*root);
        return pid && *pid == own_pid;
    } catch (const std::exception &e) {
        print_diagnostic(QStringLiteral("ハンドル比較除外処理エラー"), error_text(e));
        return false;
    }
}

namespace {

// The request carries plain ints; a rectangle from a hand-edited size may not fit one,
// and saturating keeps its clamped crop unchanged.
int saturate(qint64 v)
{
    return int(
        std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

void MouseTracker::handle_click(int x, int y, MouseButton button, bool pressed,
                                const PressSnapshot &snapshot)
{
    if (!is_running || !pressed)
        return;
    if (is_own_window(x, y))
        return;
    if (!facilities.has_image_library ||
        (snapshot.empty() && !facilities.screen_grabber->available()))
        return;
    try {
        // One copy of the settings for the whole capture, the lookup included.
        const CaptureSettings settings = CaptureSettings::from(config);
        // First, before the grab: the application under the press reacts to it, and to the
        // release that follows within about a tenth of a second, while the lookup asks it what is
        // there.
        PendingCaption press_caption;
        if (lookup && settings.use_uia && facilities.uia_client->available())
            press_caption = lookup(x, y, settings.enable_header_fallback);
        const QImage image =
            snapshot.empty() ? facilities.screen_grabber->grab_all() : snapshot.image;
        const QRect screen = snapshot.empty()
                                 ? QRect(facilities.screen_grabber->image_origin(), image.size())
                                 : snapshot.screen;
        const QPoint origin = screen.topLeft();
        const CaptureRect rect = to_image_coordinates(
            capture_rect_for(settings.target, x, y, settings.width, settings.height, screen,
                             *facilities.window_system),
            origin);
        const QPoint click = to_image_coordinates(QPoint(x, y), origin);
        CaptureRequest request{image,
                               saturate(rect.start_x),
                               saturate(rect.start_y),
                               saturate(rect.end_x),
                               saturate(rect.end_y),
                               click.x(),
                               click.y(),
                               operation_type(button),
                               settings};
        // The desktop grabbed only the part the capture reads: the request says where it lies.
        if (!snapshot.empty()) {
            request.offset = snapshot.origin - origin;
            request.screen_size = screen.size();
        }
        request.press_caption = std::move(press_caption);
        if (!sink || !sink(std::move(request)))
            throw PlatformError(QStringLiteral("trigger_ocr_task を呼び出せません"));
    } catch (const std::exception &e) {
        print_diagnostic(QStringLiteral("キャプチャトリガー失敗"), error_text(e));
    }
}
