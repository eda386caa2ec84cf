#include "x11_error_trap.h"

#include <mutex>

namespace {

// Errors are delivered on the thread that reads the reply, which is the thread that waits.
thread_local int x_errors = 0;

int count_error(Display *, XErrorEvent *)
{
    ++x_errors;
    return 0;
}

} // namespace

void install_x11_error_handler()
{
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(count_error); });
}

X11ErrorTrap::X11ErrorTrap(Display *display) : display(display)
{
    install_x11_error_handler();
    XSync(display, False);
    errors_before = x_errors;
}

bool X11ErrorTrap::failed() const
{
    XSync(display, False);
    return x_errors != errors_before;
}
