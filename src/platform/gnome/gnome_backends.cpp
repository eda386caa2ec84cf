#include "gnome_backends.h"

#include "extension_installer.h"
#include "platform/atspi/glib_handles.h"
#include "platform/platform_error.h"
#include "shell_link.h"

#include <QPainter>
#include <QRegularExpression>
#include <map>
#include <mutex>

namespace {

class GnomeCursorPosition : public CursorPosition
{
public:
    explicit GnomeCursorPosition(std::shared_ptr<ShellLink> link) : link(std::move(link)) {}
    std::optional<QPoint> query() override
    {
        try {
            return link->pointer();
        } catch (const PlatformError &) {
            return std::nullopt;
        }
    }

private:
    std::shared_ptr<ShellLink> link;
};

class GnomeHook : public InputHook
{
public:
    GnomeHook(std::shared_ptr<ShellLink> link, ShellReport::Kind kind,
              ShellLink::ReportHandler handler, const PressGrab &grab)
        : link(std::move(link)), kind(kind), handler(std::move(handler)), grab(grab)
    {
    }
    ~GnomeHook() override { stop(); }

    bool start() override
    {
        if (started)
            return false;
        started = true;
        id = link->watch(kind, handler, grab);
        return id.has_value();
    }

    bool can_start() const override { return !started; }

    void stop() override
    {
        if (id)
            link->unwatch(*id);
        id.reset();
    }

private:
    std::shared_ptr<ShellLink> link;
    const ShellReport::Kind kind;
    const ShellLink::ReportHandler handler;
    const PressGrab grab;
    bool started = false;
    std::optional<int> id;
};

// The shell moves the frame with the pointer itself: no motion crosses the bus.
class AbsentMotionHook : public InputHook
{
public:
    bool start() override { return false; }
    bool can_start() const override { return false; }
    void stop() override {}
};

PressSnapshot snapshot_of(const ShellReport &report)
{
    return PressSnapshot{report.picture, report.picture_origin, report.screen, report.position};
}

class GnomeInputHooks : public InputHooks
{
public:
    explicit GnomeInputHooks(std::shared_ptr<ShellLink> link) : link(std::move(link)) {}

    std::unique_ptr<InputHook> create_mouse_hook(ClickCallback on_click,
                                                 const PressGrab &grab) override
    {
        auto handler = [on_click = std::move(on_click)](const ShellReport &report) {
            if (const std::optional<MouseButton> button = mouse_button_from_number(report.button))
                on_click(report.position.x(), report.position.y(), *button, true,
                         snapshot_of(report));
        };
        return std::make_unique<GnomeHook>(link, ShellReport::Kind::Press, std::move(handler),
                                           grab);
    }

    std::unique_ptr<InputHook> create_motion_hook(MotionCallback) override
    {
        return std::make_unique<AbsentMotionHook>();
    }

    // The extension reports F8 and no other key.
    std::unique_ptr<InputHook> create_keyboard_hook(KeyCallback on_key,
                                                    const PressGrab &grab) override
    {
        auto handler = [on_key = std::move(on_key)](const ShellReport &report) {
            on_key(report.key == QLatin1String("F8") ? Key::F8 : Key::Other, snapshot_of(report));
        };
        return std::make_unique<GnomeHook>(link, ShellReport::Kind::Key, std::move(handler), grab);
    }

private:
    std::shared_ptr<ShellLink> link;
};

class GnomeScreenGrabber : public ScreenGrabber
{
public:
    explicit GnomeScreenGrabber(std::shared_ptr<ShellLink> link) : link(std::move(link)) {}

    // The stage begins at (0, 0) and the extension cuts any area to it.
    QImage grab_all() override
    {
        QPoint origin;
        return link->grab(QRect(0, 0, 32768, 32768), &origin);
    }

    QImage grab_area(const QRect &area) override
    {
        QPoint origin;
        const QImage part = link->grab(area, &origin);
        if (origin == area.topLeft() && part.size() == area.size())
            return part;
        QImage out(area.size(), QImage::Format_RGB32);
        out.fill(Qt::black);
        QPainter(&out).drawImage(origin - area.topLeft(), part);
        return out;
    }

private:
    std::shared_ptr<ShellLink> link;
};

// The shell's windows are all top level. What the extension said of a window is kept for the
// questions that follow at once (its rectangle, its process), a few windows at a time.
class GnomeWindowSystem : public WindowSystem
{
public:
    explicit GnomeWindowSystem(std::shared_ptr<ShellLink> link) : link(std::move(link)) {}

    std::optional<NativeWindow> window_from_point(int x, int y) override
    {
        const std::optional<ShellWindow> window = link->window_at(QPoint(x, y));
        if (!window)
            return std::nullopt;
        const std::lock_guard lock(mutex);
        if (known.size() >= 64)
            known.clear();
        known[NativeWindow(window->id)] = *window;
        return NativeWindow(window->id);
    }

    std::optional<NativeWindow> root_window(NativeWindow window) override { return window; }

    std::optional<QRect> window_rect(NativeWindow window) override
    {
        const std::optional<ShellWindow> found = find(window);
        return found ? std::optional<QRect>(found->frame) : std::nullopt;
    }

    std::optional<qint64> window_pid(NativeWindow window) override
    {
        const std::optional<ShellWindow> found = find(window);
        if (!found || found->pid <= 0)
            return std::nullopt;
        return found->pid;
    }

    std::optional<QPoint> accessibility_origin(NativeWindow window) override
    {
        const std::optional<ShellWindow> found = find(window);
        return found ? ::accessibility_origin(*found) : std::nullopt;
    }

    bool is_popup(NativeWindow window) override
    {
        const std::optional<ShellWindow> found = find(window);
        return found && found->popup;
    }

private:
    std::optional<ShellWindow> find(NativeWindow window)
    {
        const std::lock_guard lock(mutex);
        const auto it = known.find(window);
        return it == known.end() ? std::nullopt : std::optional<ShellWindow>(it->second);
    }

    std::shared_ptr<ShellLink> link;
    std::mutex mutex;
    std::map<NativeWindow, ShellWindow> known;
};

// The shell draws the frame on its own stage and moves it with the pointer.
class GnomeFrameWindow : public FrameWindow
{
public:
    explicit GnomeFrameWindow(std::shared_ptr<ShellLink> link) : link(std::move(link)) {}
    bool drawn_by_desktop() const override { return true; }
    // The program's own frame window is not used here.
    void place(QWidget &, const QRect &, int, bool) override {}
    void follow_pointer(const QRect &relative_to_pointer, int ring_width,
                        const QColor &colour) override
    {
        link->show_frame(relative_to_pointer, ring_width, colour);
    }
    void stop_following() override { link->hide_frame(); }

private:
    std::shared_ptr<ShellLink> link;
};

class GnomeDesktopSetup : public DesktopSetup
{
public:
    explicit GnomeDesktopSetup(Need need) : wanted(need) {}
    Need need() const override { return wanted; }
    QString install_extension() override { return install_gnome_extension(); }

private:
    const Need wanted;
};

bool bus_name_has_owner(const char *name)
{
    if (session_bus_address().isEmpty())
        return false;
    GErrorHolder error;
    const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!bus)
        return false;
    GVariant *reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        2000, nullptr, error.out());
    if (!reply)
        return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

} // namespace

bool is_wayland_session(const QString &session_type, const QString &wayland_display)
{
    if (!session_type.isEmpty())
        return session_type == QLatin1String("wayland");
    return !wayland_display.isEmpty();
}

bool is_gnome_desktop(const QString &current_desktop)
{
    for (const QString &name : current_desktop.split(u':', Qt::SkipEmptyParts)) {
        if (name.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

DesktopSetup::Need desktop_need(bool wayland_session, bool gnome, bool extension_answers)
{
    if (!wayland_session || extension_answers)
        return DesktopSetup::Need::Nothing;
    return gnome ? DesktopSetup::Need::ShellExtension : DesktopSetup::Need::X11OrGnome;
}

std::optional<WindowPlatform> window_platform_for(bool gnome, const QString &qpa_platform,
                                                  const QString &display,
                                                  const QString &shell_display,
                                                  const QString &shell_xauthority)
{
    if (!gnome || !qpa_platform.isEmpty())
        return std::nullopt;
    if (!display.isEmpty())
        return WindowPlatform{QStringLiteral("xcb"), QString(), QString()};
    if (!shell_display.isEmpty())
        return WindowPlatform{QStringLiteral("xcb"), shell_display, shell_xauthority};
    return WindowPlatform{QStringLiteral("wayland"), QString(), QString()};
}

GnomeProbe gnome_backends(std::shared_ptr<ShellLink> link)
{
    GnomeProbe probe;
    probe.wayland_session = true;
    probe.cursor_position = std::make_shared<GnomeCursorPosition>(link);
    probe.input_hooks = std::make_shared<GnomeInputHooks>(link);
    probe.screen_grabber = std::make_shared<GnomeScreenGrabber>(link);
    probe.window_system = std::make_shared<GnomeWindowSystem>(link);
    probe.frame_window = std::make_shared<GnomeFrameWindow>(link);
    probe.desktop_setup = std::make_shared<GnomeDesktopSetup>(DesktopSetup::Need::Nothing);
    return probe;
}

GnomeProbe probe_gnome_session()
{
    if (!is_wayland_session(qEnvironmentVariable("XDG_SESSION_TYPE"),
                            qEnvironmentVariable("WAYLAND_DISPLAY")))
        return {};
    QString failure;
    std::shared_ptr<ShellLink> link = ShellLink::connect(&failure);
    const bool gnome = link || bus_name_has_owner("org.gnome.Shell") ||
                       is_gnome_desktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    // Running but serving another copy of the program: installing it again would not help.
    const bool extension_running = link || bus_name_has_owner(SHELL_RECORDER_NAME);
    if (const std::optional<WindowPlatform> platform = window_platform_for(
            gnome, qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
            link ? link->x_display() : QString(), link ? link->x_authority() : QString())) {
        qputenv("QT_QPA_PLATFORM", platform->qpa_platform.toLocal8Bit());
        if (!platform->display.isEmpty()) {
            qputenv("DISPLAY", platform->display.toLocal8Bit());
            if (!platform->xauthority.isEmpty())
                qputenv("XAUTHORITY", platform->xauthority.toLocal8Bit());
        }
    }
    if (link)
        return gnome_backends(std::move(link));

    GnomeProbe probe;
    probe.wayland_session = true;
    const DesktopSetup::Need need = desktop_need(true, gnome, extension_running);
    probe.desktop_setup = std::make_shared<GnomeDesktopSetup>(need);
    probe.failure = need == DesktopSetup::Need::X11OrGnome
                        ? QStringLiteral("Wayland セッションでは X11 セッションか GNOME が必要です")
                        : failure;
    return probe;
}
