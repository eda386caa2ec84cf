#pragma once

#include <functional>
#include <memory>

enum class MouseButton
{
    Left,
    Right,
    Middle,
    Extra
};
enum class Key
{
    F8,
    Other
};

// Called on the hook's own thread: screen position in device pixels, button, true on press.
using ClickCallback = std::function<void(int x, int y, MouseButton button, bool pressed)>;
// Called on the hook's own thread for every physical key press (auto-repeat excluded).
using KeyCallback = std::function<void(Key key)>;
// Called on the hook's own thread as the pointer moves: its position in device pixels.
using MotionCallback = std::function<void(int x, int y)>;

// A global hook only watches: the input still reaches the window it was meant for.
class InputHook
{
public:
    virtual ~InputHook() = default;
    // Starts delivery on a thread of the hook's own; false when it cannot start. A hook starts
    // once: after a start, failed or not, a new hook is made to listen again.
    virtual bool start() = 0;
    // Whether start() may still be tried.
    virtual bool can_start() const = 0;
    // Ends delivery; no callback runs after it returns. Safe to call twice.
    virtual void stop() = 0;
};

class InputHooks
{
public:
    virtual ~InputHooks() = default;
    // Whether the facility is there; a null backend answers that it is not.
    virtual bool available() const { return true; }
    virtual std::unique_ptr<InputHook> create_mouse_hook(ClickCallback on_click) = 0;
    virtual std::unique_ptr<InputHook> create_motion_hook(MotionCallback on_motion) = 0;
    virtual std::unique_ptr<InputHook> create_keyboard_hook(KeyCallback on_key) = 0;
};
