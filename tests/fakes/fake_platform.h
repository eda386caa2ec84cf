#pragma once

#include "platform/cursor_position.h"
#include "platform/desktop_setup.h"
#include "platform/frame_window.h"
#include "platform/input_hooks.h"
#include "platform/platform_error.h"
#include "platform/screen_grabber.h"
#include "platform/window_system.h"

#include <QImage>
#include <QRect>
#include <map>
#include <optional>

// Hands out a fixed image, or fails.
class FakeScreenGrabber : public ScreenGrabber
{
public:
    QImage image;
    bool fail = false;
    int grabs = 0;

    QImage grab_all() override
    {
        ++grabs;
        if (fail)
            throw PlatformError(QStringLiteral("grab failed"));
        return image;
    }
};

// A desktop of top-level windows, each with child windows inside; the first window in the
// list that contains a point is the topmost there.
class FakeWindowSystem : public WindowSystem
{
public:
    struct Window
    {
        NativeWindow id;
        QRect rect;
        qint64 pid = 0;
        NativeWindow top_level = 0; // 0 for a top-level window itself
    };
    std::vector<Window> windows;
    bool fail = false;

    std::optional<NativeWindow> window_from_point(int x, int y) override
    {
        check();
        for (const Window &w : windows) {
            if (w.rect.contains(x, y))
                return w.id;
        }
        return std::nullopt;
    }
    std::optional<NativeWindow> root_window(NativeWindow window) override
    {
        check();
        const Window *w = find(window);
        if (!w)
            return std::nullopt;
        return w->top_level ? w->top_level : w->id;
    }
    std::optional<QRect> window_rect(NativeWindow window) override
    {
        check();
        const Window *w = find(window);
        return w ? std::optional<QRect>(w->rect) : std::nullopt;
    }
    std::optional<qint64> window_pid(NativeWindow window) override
    {
        check();
        const Window *w = find(window);
        return w ? std::optional<qint64>(w->pid) : std::nullopt;
    }
    bool is_popup(NativeWindow) override
    {
        check();
        return false;
    }

private:
    void check() const
    {
        if (fail)
            throw PlatformError(QStringLiteral("window query failed"));
    }
    const Window *find(NativeWindow id) const
    {
        for (const Window &w : windows) {
            if (w.id == id)
                return &w;
        }
        return nullptr;
    }
};

// A frame that the desktop draws: what it was last told.
class FakeDesktopFrame : public FrameWindow
{
public:
    struct Shown
    {
        QRect relative;
        int ring;
        QColor colour;
        bool operator==(const Shown &) const = default;
    };
    std::optional<Shown> shown;
    int shows = 0;

    bool drawn_by_desktop() const override { return true; }
    // Never called where the desktop draws the frame.
    void place(QWidget &, const QRect &, int, bool) override { ++places; }
    void follow_pointer(const QRect &relative, int ring, const QColor &colour) override
    {
        ++shows;
        shown = Shown{relative, ring, colour};
    }
    void stop_following() override { shown.reset(); }
    int places = 0;
};

// A desktop that lacks something before it can record.
class FakeDesktopSetup : public DesktopSetup
{
public:
    explicit FakeDesktopSetup(Need need) : wanted(need) {}
    Need wanted;
    int installs = 0;
    bool fail = false;

    Need need() const override { return wanted; }
    QString install_extension() override
    {
        ++installs;
        if (fail)
            throw PlatformError(QStringLiteral("disk full"));
        return QStringLiteral("installed");
    }
};

class FakeCursorPosition : public CursorPosition
{
public:
    std::optional<QPoint> position;
    std::optional<QPoint> query() override { return position; }
};

// Hooks that the test drives by hand. The fake keeps every hook it made, so a test can still
// look at one after the program has let it go.
class FakeInputHooks : public InputHooks
{
public:
    struct Hook
    {
        bool running = false;
        bool released = false; // the program dropped its handle
        int starts = 0;
    };
    struct MouseHook : Hook
    {
        ClickCallback on_click;
        PressGrab grab;
    };
    struct KeyboardHook : Hook
    {
        KeyCallback on_key;
        PressGrab grab;
    };
    struct MotionHook : Hook
    {
        MotionCallback on_motion;
    };
    std::vector<MouseHook *> mouse_hooks;
    std::vector<KeyboardHook *> keyboard_hooks;
    std::vector<MotionHook *> motion_hooks;

    std::unique_ptr<InputHook> create_mouse_hook(ClickCallback on_click,
                                                 const PressGrab &grab) override
    {
        auto &hook = *owned_mouse.emplace_back(std::make_unique<MouseHook>());
        hook.on_click = std::move(on_click);
        hook.grab = grab;
        mouse_hooks.push_back(&hook);
        return std::make_unique<Handle>(hook);
    }
    std::unique_ptr<InputHook> create_motion_hook(MotionCallback on_motion) override
    {
        auto &hook = *owned_motion.emplace_back(std::make_unique<MotionHook>());
        hook.on_motion = std::move(on_motion);
        motion_hooks.push_back(&hook);
        return std::make_unique<Handle>(hook);
    }
    std::unique_ptr<InputHook> create_keyboard_hook(KeyCallback on_key,
                                                    const PressGrab &grab) override
    {
        auto &hook = *owned_keyboard.emplace_back(std::make_unique<KeyboardHook>());
        hook.on_key = std::move(on_key);
        hook.grab = grab;
        keyboard_hooks.push_back(&hook);
        return std::make_unique<Handle>(hook);
    }

private:
    struct Handle : InputHook
    {
        explicit Handle(Hook &hook) : hook(hook) {}
        ~Handle() override { hook.released = true; }
        bool start() override
        {
            ++hook.starts;
            hook.running = true;
            return true;
        }
        bool can_start() const override { return hook.starts == 0; }
        void stop() override { hook.running = false; }
        Hook &hook;
    };
    std::vector<std::unique_ptr<MouseHook>> owned_mouse;
    std::vector<std::unique_ptr<KeyboardHook>> owned_keyboard;
    std::vector<std::unique_ptr<MotionHook>> owned_motion;
};
