#pragma once

#include "platform/cursor_position.h"
#include "platform/input_hooks.h"
#include "platform/screen_grabber.h"
#include "platform/window_system.h"

#include <QString>

#include <memory>

// The X11 counterparts of the cursor-position query, the global hooks, the screen grabber and
// the window-manager queries. A backend left empty is absent, for the reason given.
struct X11Probe
{
    std::shared_ptr<CursorPosition> cursor_position;
    std::shared_ptr<InputHooks> input_hooks;
    std::shared_ptr<ScreenGrabber> screen_grabber;
    std::shared_ptr<WindowSystem> window_system;
    QString cursor_position_failure;
    QString input_hooks_failure;
    QString screen_grabber_failure;
};

X11Probe probe_x11();
