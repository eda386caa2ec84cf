#include "x11_backends.h"

#include "x11_cursor_position.h"
#include "x11_input_hooks.h"
#include "x11_screen_grabber.h"
#include "x11_support.h"
#include "x11_window_system.h"

X11Probe probe_x11()
{
    X11Probe probe;
    const QString no_display = QStringLiteral("X11 ディスプレイに接続できません");
    init_x11_support();
    if (!open_display()) {
        probe.cursor_position_failure = no_display;
        probe.input_hooks_failure = no_display;
        probe.screen_grabber_failure = no_display;
        return probe;
    }

    probe.cursor_position = make_x11_cursor_position();
    if (!probe.cursor_position)
        probe.cursor_position_failure = no_display;
    if (x11_input_hooks_supported(&probe.input_hooks_failure))
        probe.input_hooks = std::make_shared<X11InputHooks>();
    probe.screen_grabber = make_x11_screen_grabber(&probe.screen_grabber_failure);
    probe.window_system = make_x11_window_system();
    return probe;
}
