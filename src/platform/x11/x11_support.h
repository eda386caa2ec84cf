#pragma once

#include <QString>

#include <X11/Xlib.h>

#include <memory>

// Xlib's default error handler ends the process; ours records the error for the thread that
// made the request, so a window that vanishes mid-query is an ordinary failure. Also makes Xlib
// thread-safe. Call before the first Xlib call.
void init_x11_support();

struct DisplayCloser
{
    void operator()(Display *display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A connection of its own to the display named by DISPLAY; empty when there is none.
DisplayPtr open_display();

struct XFreeDeleter
{
    void operator()(void *data) const
    {
        if (data)
            XFree(data);
    }
};
template <typename T> using XPtr = std::unique_ptr<T, XFreeDeleter>;

// Catches the X errors of the requests made on this thread while it lives.
class X11ErrorTrap
{
public:
    explicit X11ErrorTrap(Display *display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap &) = delete;
    X11ErrorTrap &operator=(const X11ErrorTrap &) = delete;

    // Waits for every request sent so far; true when one made since the trap began failed.
    bool failed() const;
    QString error_text() const;

private:
    Display *display;
    int *previous;
    int code = 0;
};
