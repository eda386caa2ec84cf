#include "x11_window_system.h"

std::shared_ptr<WindowSystem> make_x11_window_system()
{
    return nullptr;
}
