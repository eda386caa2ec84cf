#pragma once

#include <X11/Xlib.h>

// Xlib's default error handler ends the process, and the handler is one for the whole process.
// install_x11_error_handler() replaces it, once, by one that only counts errors per thread; an
// X11ErrorTrap then tells whether the requests made on its thread since it began failed.
void install_x11_error_handler();

class X11ErrorTrap
{
public:
    explicit X11ErrorTrap(Display *display);
    X11ErrorTrap(const X11ErrorTrap &) = delete;
    X11ErrorTrap &operator=(const X11ErrorTrap &) = delete;

    // Waits for the server to answer every request made so far.
    bool failed() const;

private:
    Display *display;
    int errors_before;
};
