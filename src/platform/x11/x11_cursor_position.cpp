#include "x11_cursor_position.h"

#include "x11_support.h"

#include <mutex>

namespace {

class X11CursorPosition : public CursorPosition
{
public:
    explicit X11CursorPosition(DisplayPtr display) : display(std::move(display)) {}

    std::optional<QPoint> query() override
    {
        const std::lock_guard lock(mutex);
        Window root = 0;
        Window child = 0;
        int root_x = 0;
        int root_y = 0;
        int win_x = 0;
        int win_y = 0;
        unsigned int mask = 0;
        if (!XQueryPointer(display.get(), DefaultRootWindow(display.get()), &root, &child,
                           &root_x, &root_y, &win_x, &win_y, &mask))
            return std::nullopt;
        return QPoint(root_x, root_y);
    }

private:
    std::mutex mutex;
    DisplayPtr display;
};

} // namespace

std::shared_ptr<CursorPosition> make_x11_cursor_position()
{
    DisplayPtr display = open_display();
    if (!display)
        return nullptr;
    return std::make_shared<X11CursorPosition>(std::move(display));
}
