#include "x11_backends.h"

X11Probe probe_x11()
{
    X11Probe probe;
    const QString not_built = QStringLiteral("このビルドには未搭載");
    probe.cursor_position_failure = not_built;
    probe.input_hooks_failure = not_built;
    probe.screen_grabber_failure = not_built;
    return probe;
}
