#pragma once

#include "platform/window_system.h"

#include <memory>

// The window-manager queries over Xlib, on a connection of their own; nothing without X11.
std::shared_ptr<WindowSystem> make_x11_window_system();
