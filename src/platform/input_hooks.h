#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

enum class MouseButton
{
    Left,
    Right,
    Middle,
    Extra
};

// A button as X11 numbers them, which Clutter, and so GNOME's shell, keeps: 1 left, 2 middle,
// 3 right, 4 to 7 the wheel's steps, which are no clicks, 8 and up the extra buttons; 0 is none.
inline std::optional<MouseButton> mouse_button_from_number(unsigned int button)
{
    switch (button) {
    case 1:
        return MouseButton::Left;
    case 2:
        return MouseButton::Middle;
    case 3:
        return MouseButton::Right;
    case 0:
    case 4:
    case 5:
    case 6:
    case 7:
        return std::nullopt;
    default:
        return MouseButton::Extra;
    }
}
enum class Key
{
    F8,
    Other
};

// What a desktop that grabs the screen itself at each press took, before any application could
// repaint: the part of the screen a capture reads, where it lies, the whole screen's area, and
// where the pointer was. Hooks whose desktop grabs nothing give it empty, and the screen is
// grabbed after the callback.
struct PressSnapshot
{
    QImage image;   // null when nothing was taken
    QPoint origin;  // screen position of image's pixel (0, 0), in device pixels
    QRect screen;   // every monitor together, in device pixels
    QPoint pointer; // where the pointer was
    bool empty() const { return image.isNull(); }
};

// What such a desktop grabs around each press: a box and the strip that OCR reads (both relative
// to the pointer, in device pixels), the window under the pointer with them, or the whole screen.
struct PressGrab
{
    enum class Target
    {
        None,
        Box,
        Window,
        Desktop
    };
    Target target = Target::None;
    QRect box;
    QRect strip;
    bool operator==(const PressGrab &) const = default;
};

// Called on the hook's own thread: screen position in device pixels, button, true on press, and
// what the desktop grabbed at the press.
using ClickCallback = std::function<void(int x, int y, MouseButton button, bool pressed,
                                         const PressSnapshot &snapshot)>;
// Called on the hook's own thread for every physical key press (auto-repeat excluded), with what
// the desktop grabbed around the pointer at the press.
using KeyCallback = std::function<void(Key key, const PressSnapshot &snapshot)>;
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
    // grab: what a desktop that grabs at presses takes around each; the others ignore it.
    virtual std::unique_ptr<InputHook> create_mouse_hook(ClickCallback on_click,
                                                         const PressGrab &grab) = 0;
    virtual std::unique_ptr<InputHook> create_motion_hook(MotionCallback on_motion) = 0;
    virtual std::unique_ptr<InputHook> create_keyboard_hook(KeyCallback on_key,
                                                            const PressGrab &grab) = 0;
};
