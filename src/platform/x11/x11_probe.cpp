#include "x11_backends.h"

#include "x11_window_system.h"

X11Probe probe_x11()
{
    X11Probe probe;
    const QString not_built = QStringLiteral("このビルドには未搭載");
    probe.cursor_position_failure = not_built;
    probe.input_hooks_failure = not_built;
    probe.screen_grabber_failure = not_built;
    probe.window_system = make_x11_window_system();
    return probe;
}
