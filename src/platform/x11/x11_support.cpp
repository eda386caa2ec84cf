#include "x11_support.h"

#include <mutex>

namespace {

thread_local int *trapped_error = nullptr;

int record_error(Display *, XErrorEvent *event)
{
    if (trapped_error)
        *trapped_error = event->error_code;
    return 0;
}

} // namespace

void init_x11_support()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(record_error);
    });
}

DisplayPtr open_display()
{
    init_x11_support();
    return DisplayPtr(XOpenDisplay(nullptr));
}

X11ErrorTrap::X11ErrorTrap(Display *display) : display(display), previous(trapped_error)
{
    init_x11_support();
    // Earlier requests' errors are not this trap's.
    XSync(display, False);
    trapped_error = &code;
}

X11ErrorTrap::~X11ErrorTrap()
{
    XSync(display, False);
    trapped_error = previous;
}

bool X11ErrorTrap::failed() const
{
    XSync(display, False);
    return code != 0;
}

QString X11ErrorTrap::error_text() const
{
    char text[256] = {};
    XGetErrorText(display, code, text, sizeof text);
    return QStringLiteral("X エラー %1 (%2)").arg(code).arg(QString::fromLocal8Bit(text));
}
