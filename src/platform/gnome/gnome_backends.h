#pragma once

#include "platform/cursor_position.h"
#include "platform/desktop_setup.h"
#include "platform/frame_window.h"
#include "platform/input_hooks.h"
#include "platform/screen_grabber.h"
#include "platform/window_system.h"

#include <QString>
#include <memory>
#include <optional>

class ShellLink;

// A Wayland client sees no global presses, no pointer outside its windows and no screen. Under
// GNOME the program's shell extension, which runs inside the compositor, serves them; these are
// the backends over it.
struct GnomeProbe
{
    // Outside a Wayland session nothing below applies: X11 serves.
    bool wayland_session = false;
    // Set when the extension answers; empty otherwise, for the reason in failure.
    std::shared_ptr<CursorPosition> cursor_position;
    std::shared_ptr<InputHooks> input_hooks;
    std::shared_ptr<ScreenGrabber> screen_grabber;
    std::shared_ptr<WindowSystem> window_system;
    std::shared_ptr<FrameWindow> frame_window;
    QString failure;
    // Always set in a Wayland session.
    std::shared_ptr<DesktopSetup> desktop_setup;
};

// In a Wayland session, registers with the extension and picks how the program's window reaches
// the screen (QT_QPA_PLATFORM, DISPLAY): so it runs before the QApplication is made.
GnomeProbe probe_gnome_session();

// The backends over a link to the extension.
GnomeProbe gnome_backends(std::shared_ptr<ShellLink> link);

// XDG_SESSION_TYPE decides; without it, WAYLAND_DISPLAY does.
bool is_wayland_session(const QString &session_type, const QString &wayland_display);
// XDG_CURRENT_DESKTOP, a colon-separated list such as "ubuntu:GNOME".
bool is_gnome_desktop(const QString &current_desktop);
DesktopSetup::Need desktop_need(bool wayland_session, bool gnome, bool extension_answers);

// How the window reaches the screen on GNOME under Wayland: through Xwayland. Wayland lets a
// window neither place itself nor stay above the others, and Qt does not learn where the
// compositor put it, so the stored position could be neither restored nor kept; Mutter honours
// both for X11 windows. Without any X display the window still shows through Qt's Wayland
// plugin. Nothing to set when the user chose a platform (qpa_platform) or outside GNOME.
struct WindowPlatform
{
    QString qpa_platform;
    QString display; // empty: leave DISPLAY and XAUTHORITY as they are
    QString xauthority;
};
std::optional<WindowPlatform> window_platform_for(bool gnome, const QString &qpa_platform,
                                                  const QString &display,
                                                  const QString &shell_display,
                                                  const QString &shell_xauthority);

