#include "x11_window_system.h"

#include "platform/platform_error.h"
#include "x11_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <memory>
#include <mutex>

namespace {

class X11WindowSystem : public WindowSystem
{
public:
    explicit X11WindowSystem(DisplayPtr display)
        : display(std::move(display)), root(DefaultRootWindow(this->display.get())),
          wm_state(XInternAtom(this->display.get(), "WM_STATE", False)),
          net_wm_pid(XInternAtom(this->display.get(), "_NET_WM_PID", False))
    {
        int event_base = 0;
        int error_base = 0;
        int major = 0;
        int minor = 0;
        // Client ids with their process arrived in version 1.2.
        has_xres = XResQueryExtension(this->display.get(), &event_base, &error_base) &&
                   XResQueryVersion(this->display.get(), &major, &minor) &&
                   (major > 1 || (major == 1 && minor >= 2));
    }

    std::optional<NativeWindow> window_from_point(int x, int y) override
    {
        const std::lock_guard lock(mutex);
        const X11ErrorTrap errors(display.get());
        int local_x = 0;
        int local_y = 0;
        Window child = 0;
        if (!XTranslateCoordinates(display.get(), root, root, x, y, &local_x, &local_y, &child))
            throw PlatformError(QStringLiteral("XTranslateCoordinates に失敗しました"));
        if (errors.failed())
            throw PlatformError(QStringLiteral("X サーバーがウィンドウの問い合わせを拒否しました"));
        if (child == 0)
            return std::nullopt;
        return NativeWindow(child);
    }

    std::optional<NativeWindow> root_window(NativeWindow window) override
    {
        const std::lock_guard lock(mutex);
        const X11ErrorTrap errors(display.get());
        const Window top = top_level_of(Window(window));
        if (top == 0)
            return std::nullopt;
        if (has_property(top, wm_state))
            return NativeWindow(top);
        // Under a window manager the top level is its frame; the client is the child that
        // carries WM_STATE.
        if (const Window client = find_client(top, 3))
            return NativeWindow(client);
        if (errors.failed())
            return std::nullopt;
        return NativeWindow(top);
    }

    std::optional<QRect> window_rect(NativeWindow window) override
    {
        const std::lock_guard lock(mutex);
        const X11ErrorTrap errors(display.get());
        // The frame, if any, is what the user sees.
        const Window top = top_level_of(Window(window));
        if (top == 0)
            return std::nullopt;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display.get(), top, &attributes) || errors.failed())
            return std::nullopt;
        return QRect(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                     attributes.height + 2 * attributes.border_width);
    }

    std::optional<qint64> window_pid(NativeWindow window) override
    {
        const std::lock_guard lock(mutex);
        const X11ErrorTrap errors(display.get());
        Window target = Window(window);
        if (!has_property(target, net_wm_pid)) {
            if (const Window client = find_client(target, 3))
                target = client;
        }
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char *raw = nullptr;
        const int status =
            XGetWindowProperty(display.get(), target, net_wm_pid, 0, 1, False, XA_CARDINAL, &type,
                               &format, &count, &remaining, &raw);
        const XPtr<unsigned char> data(raw);
        if (status == Success && !errors.failed() && data && type == XA_CARDINAL && format == 32 &&
            count == 1)
            // Format-32 properties arrive as longs, whatever their size.
            return qint64(*reinterpret_cast<const unsigned long *>(data.get()));
        // Popups (override-redirect menus and lists) often carry no _NET_WM_PID: the server
        // knows the process of the client that made the window.
        return client_pid(target);
    }

    bool is_popup(NativeWindow window) override
    {
        const std::lock_guard lock(mutex);
        const X11ErrorTrap errors(display.get());
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display.get(), Window(window), &attributes) &&
               !errors.failed() && attributes.override_redirect;
    }

private:
    // The child of the root that holds the window, or 0 when the window is gone.
    Window top_level_of(Window window)
    {
        Window current = window;
        for (int depth = 0; depth < 64; ++depth) {
            Window root_return = 0;
            Window parent = 0;
            Window *children = nullptr;
            unsigned int count = 0;
            const Status status =
                XQueryTree(display.get(), current, &root_return, &parent, &children, &count);
            const XPtr<Window> owned(children);
            if (!status)
                return 0;
            if (current == root || parent == 0)
                return 0;
            if (parent == root)
                return current;
            current = parent;
        }
        return 0;
    }

    std::optional<qint64> client_pid(Window window)
    {
        if (!has_xres)
            return std::nullopt;
        XResClientIdSpec wanted{window, XRES_CLIENT_ID_PID_MASK};
        long count = 0;
        XResClientIdValue *values = nullptr;
        if (XResQueryClientIds(display.get(), 1, &wanted, &count, &values) != Success)
            return std::nullopt;
        std::optional<qint64> pid;
        for (long i = 0; i < count && !pid; ++i) {
            const pid_t found = XResGetClientPid(&values[i]);
            if (found > 0)
                pid = found;
        }
        XResClientIdsDestroy(count, values);
        return pid;
    }

    bool has_property(Window window, Atom property)
    {
        int count = 0;
        const XPtr<Atom> atoms(XListProperties(display.get(), window, &count));
        for (int i = 0; i < count; ++i) {
            if (atoms.get()[i] == property)
                return true;
        }
        return false;
    }

    // Breadth-first: the client sits one or two levels below the frame.
    Window find_client(Window window, int depth)
    {
        if (depth == 0)
            return 0;
        Window root_return = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display.get(), window, &root_return, &parent, &children, &count))
            return 0;
        const XPtr<Window> owned(children);
        for (unsigned int i = count; i-- > 0;) {
            if (has_property(children[i], wm_state))
                return children[i];
        }
        for (unsigned int i = count; i-- > 0;) {
            if (const Window client = find_client(children[i], depth - 1))
                return client;
        }
        return 0;
    }

    // Called from hook threads and capture workers at once; Xlib's own locking is not enough
    // for the multi-request sequences above.
    std::mutex mutex;
    DisplayPtr display;
    Window root;
    Atom wm_state;
    Atom net_wm_pid;
    bool has_xres = false;
};

} // namespace

std::shared_ptr<WindowSystem> make_x11_window_system()
{
    DisplayPtr display = open_display();
    if (!display)
        return nullptr;
    return std::make_shared<X11WindowSystem>(std::move(display));
}
