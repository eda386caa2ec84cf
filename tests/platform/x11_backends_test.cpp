// gtest comes first: Xlib defines macros such as None and Bool that clash with it.
// clang-format off
#include <QDir>
#include <gtest/gtest.h>
// clang-format on

#include "platform/x11/x11_cursor_position.h"
#include "platform/x11/x11_input_hooks.h"
#include "platform/x11/x11_screen_grabber.h"
#include "platform/x11/x11_support.h"
#include "platform/x11/x11_window_system.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <chrono>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Click
{
    int x;
    int y;
    MouseButton button;
    bool pressed;
    bool operator==(const Click &) const = default;
};

// Collects what a hook delivers, from the hook's thread.
template <typename T> class Inbox
{
public:
    void add(const T &item)
    {
        const std::lock_guard lock(mutex);
        items.push_back(item);
    }
    // Waits until n items arrived (or a generous deadline passes) and returns them all.
    std::vector<T> wait_for(size_t n)
    {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < deadline) {
            {
                const std::lock_guard lock(mutex);
                if (items.size() >= n)
                    break;
            }
            std::this_thread::sleep_for(5ms);
        }
        const std::lock_guard lock(mutex);
        return items;
    }

private:
    std::mutex mutex;
    std::vector<T> items;
};

// Synthesises input the way xdotool does, on a connection of the test's own.
class FakeInput
{
public:
    FakeInput() : display(open_display()) {}
    Display *get() const { return display.get(); }

    void click(int x, int y, unsigned int button)
    {
        XTestFakeMotionEvent(get(), -1, x, y, CurrentTime);
        XTestFakeButtonEvent(get(), button, True, CurrentTime);
        // The pointer moves on at once, as a fast user's does.
        XTestFakeMotionEvent(get(), -1, x + 37, y + 11, CurrentTime);
        XTestFakeButtonEvent(get(), button, False, CurrentTime);
        XSync(get(), False);
    }
    void key(KeySym sym, bool press)
    {
        XTestFakeKeyEvent(get(), XKeysymToKeycode(get(), sym), press, CurrentTime);
        XSync(get(), False);
    }

private:
    DisplayPtr display;
};

class X11Backends : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!open_display())
            GTEST_SKIP() << "no X display";
    }
};

TEST_F(X11Backends, MouseHookReportsEveryButtonAtItsExactPosition)
{
    Inbox<Click> inbox;
    X11InputHooks hooks;
    auto hook = hooks.create_mouse_hook(
        [&](int x, int y, MouseButton b, bool pressed, const PressSnapshot &) {
            inbox.add({x, y, b, pressed});
        },
        PressGrab());
    ASSERT_TRUE(hook->start());

    FakeInput input;
    input.click(100, 200, 1);
    input.click(300, 40, 3);
    input.click(5, 6, 4); // a wheel step is no click
    input.click(7, 8, 2);
    input.click(1919, 1079, 8);
    const std::vector<Click> expected = {
        {100, 200, MouseButton::Left, true},    {137, 211, MouseButton::Left, false},
        {300, 40, MouseButton::Right, true},    {337, 51, MouseButton::Right, false},
        {7, 8, MouseButton::Middle, true},      {44, 19, MouseButton::Middle, false},
        {1919, 1079, MouseButton::Extra, true}, {1919, 1079, MouseButton::Extra, false},
    };
    EXPECT_EQ(inbox.wait_for(expected.size()), expected);

    hook->stop();
    input.click(50, 50, 1);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(inbox.wait_for(0).size(), expected.size());
}

TEST_F(X11Backends, MotionHookReportsWhereThePointerWent)
{
    Inbox<QPoint> inbox;
    X11InputHooks hooks;
    auto hook = hooks.create_motion_hook([&](int x, int y) { inbox.add(QPoint(x, y)); });
    ASSERT_TRUE(hook->start());
    FakeInput input;
    for (const QPoint &to : {QPoint(10, 20), QPoint(1500, 900), QPoint(640, 480)})
        XTestFakeMotionEvent(input.get(), -1, to.x(), to.y(), CurrentTime);
    XSync(input.get(), False);
    EXPECT_EQ(inbox.wait_for(3), (std::vector<QPoint>{{10, 20}, {1500, 900}, {640, 480}}));

    hook->stop();
    XTestFakeMotionEvent(input.get(), -1, 50, 50, CurrentTime);
    XSync(input.get(), False);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(inbox.wait_for(0).size(), 3u);
}

TEST_F(X11Backends, HooksStillSeeInputWhileAnotherClientGrabs)
{
    Inbox<Click> clicks;
    Inbox<Key> keys;
    X11InputHooks hooks;
    auto mouse = hooks.create_mouse_hook(
        [&](int x, int y, MouseButton b, bool pressed, const PressSnapshot &) {
            clicks.add({x, y, b, pressed});
        },
        PressGrab());
    auto keyboard =
        hooks.create_keyboard_hook([&](Key k, const PressSnapshot &) { keys.add(k); }, PressGrab());
    ASSERT_TRUE(mouse->start());
    ASSERT_TRUE(keyboard->start());

    // An open popup menu holds both grabs like this.
    DisplayPtr menu = open_display();
    const Window root = DefaultRootWindow(menu.get());
    const Window popup = XCreateSimpleWindow(menu.get(), root, 10, 10, 50, 50, 0, 0, 0);
    XSetWindowAttributes override{};
    override.override_redirect = True;
    XChangeWindowAttributes(menu.get(), popup, CWOverrideRedirect, &override);
    XMapRaised(menu.get(), popup);
    XSync(menu.get(), False);
    ASSERT_EQ(XGrabPointer(menu.get(), popup, False, ButtonPressMask | ButtonReleaseMask,
                           GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    ASSERT_EQ(XGrabKeyboard(menu.get(), popup, False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XSync(menu.get(), False);

    FakeInput input;
    input.click(400, 300, 1);
    input.key(XK_F8, true);
    input.key(XK_F8, false);
    EXPECT_EQ(clicks.wait_for(2).front(), (Click{400, 300, MouseButton::Left, true}));
    EXPECT_EQ(keys.wait_for(1), std::vector<Key>{Key::F8});
}

TEST_F(X11Backends, KeyboardHookGivesOneEventPerPhysicalPress)
{
    Inbox<Key> keys;
    X11InputHooks hooks;
    auto hook =
        hooks.create_keyboard_hook([&](Key k, const PressSnapshot &) { keys.add(k); }, PressGrab());
    ASSERT_TRUE(hook->start());

    FakeInput input;
    input.key(XK_F8, true);
    std::this_thread::sleep_for(1200ms); // long enough for the server to auto-repeat
    input.key(XK_F8, false);
    input.key(XK_a, true);
    input.key(XK_a, false);
    input.key(XK_F8, true);
    input.key(XK_F8, false);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(keys.wait_for(3), (std::vector<Key>{Key::F8, Key::Other, Key::F8}));
}

// A hook starts once and says so; listening again takes a new hook.
TEST_F(X11Backends, AHookStartsOnceAndANewOneListensAgain)
{
    Inbox<Click> inbox;
    X11InputHooks hooks;
    FakeInput input;
    for (int round = 0; round < 2; ++round) {
        auto hook = hooks.create_mouse_hook(
            [&](int x, int y, MouseButton b, bool pressed, const PressSnapshot &) {
                inbox.add({x, y, b, pressed});
            },
            PressGrab());
        EXPECT_TRUE(hook->can_start());
        ASSERT_TRUE(hook->start());
        EXPECT_FALSE(hook->can_start());
        input.click(10 + round, 20, 1);
        ASSERT_EQ(inbox.wait_for(2 * (round + 1)).size(), size_t(2 * (round + 1)));
        hook->stop();
        EXPECT_FALSE(hook->can_start());
        EXPECT_FALSE(hook->start());
    }
}

int open_descriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// A hook that cannot reach its display fails to start without leaving a descriptor open, and
// says that it cannot be started again.
TEST_F(X11Backends, AHookThatCannotStartLeavesNothingOpen)
{
    X11InputHooks hooks;
    const QByteArray display = qgetenv("DISPLAY");
    const int before = open_descriptors();
    qputenv("DISPLAY", ":97");
    std::vector<std::unique_ptr<InputHook>> made;
    made.push_back(
        hooks.create_mouse_hook([](int, int, MouseButton, bool, const PressSnapshot &) {}, {}));
    made.push_back(hooks.create_motion_hook([](int, int) {}));
    made.push_back(hooks.create_keyboard_hook([](Key, const PressSnapshot &) {}, {}));
    for (const std::unique_ptr<InputHook> &hook : made) {
        EXPECT_TRUE(hook->can_start());
        EXPECT_FALSE(hook->start());
        EXPECT_FALSE(hook->can_start());
        EXPECT_FALSE(hook->start());
    }
    qputenv("DISPLAY", display);
    EXPECT_EQ(open_descriptors(), before);
    made.clear();
    EXPECT_EQ(open_descriptors(), before);
}

TEST_F(X11Backends, GrabberSeesWhatIsOnScreen)
{
    QString failure;
    const auto grabber = make_x11_screen_grabber(&failure);
    ASSERT_TRUE(grabber) << failure.toStdString();

    DisplayPtr display = open_display();
    const Window root = DefaultRootWindow(display.get());
    XColor colour{};
    colour.red = 0x1200;
    colour.green = 0x3400;
    colour.blue = 0x5600;
    XAllocColor(display.get(), DefaultColormap(display.get(), 0), &colour);
    const Window window =
        XCreateSimpleWindow(display.get(), root, 300, 200, 40, 30, 0, 0, colour.pixel);
    XSetWindowAttributes override{};
    override.override_redirect = True;
    XChangeWindowAttributes(display.get(), window, CWOverrideRedirect, &override);
    XMapRaised(display.get(), window);
    XSync(display.get(), False);
    std::this_thread::sleep_for(50ms);

    const QImage image = grabber->grab_all();
    EXPECT_EQ(image.size(), QSize(DisplayWidth(display.get(), 0), DisplayHeight(display.get(), 0)));
    EXPECT_EQ(image.pixel(300, 200), qRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(image.pixel(339, 229), qRgb(0x12, 0x34, 0x56));
    EXPECT_NE(image.pixel(340, 230), qRgb(0x12, 0x34, 0x56));
}

// A popup menu without _NET_WM_PID over a window that has one: the window at the point is the
// popup, and its process is the X client that made it (here, this test).
TEST_F(X11Backends, APopupWithoutItsProcessIdIsOwnedByItsClient)
{
    const std::shared_ptr<WindowSystem> windows = make_x11_window_system();
    ASSERT_TRUE(windows);
    DisplayPtr display = open_display();
    const Window root = DefaultRootWindow(display.get());
    const Window below = XCreateSimpleWindow(display.get(), root, 500, 400, 200, 200, 0, 0, 0);
    const unsigned long other_pid = 1;
    XChangeProperty(display.get(), below, XInternAtom(display.get(), "_NET_WM_PID", False),
                    XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&other_pid), 1);
    XMapRaised(display.get(), below);
    const Window popup = XCreateSimpleWindow(display.get(), root, 550, 450, 60, 40, 0, 0, 0);
    XSetWindowAttributes override{};
    override.override_redirect = True;
    XChangeWindowAttributes(display.get(), popup, CWOverrideRedirect, &override);
    XMapRaised(display.get(), popup);
    XSync(display.get(), False);

    const std::optional<NativeWindow> at_popup = windows->window_from_point(560, 460);
    ASSERT_EQ(at_popup, std::optional<NativeWindow>(popup));
    EXPECT_TRUE(windows->is_popup(*at_popup));
    EXPECT_EQ(windows->window_pid(*at_popup), std::optional<qint64>(getpid()));

    const std::optional<NativeWindow> beside = windows->window_from_point(510, 410);
    ASSERT_EQ(beside, std::optional<NativeWindow>(below));
    EXPECT_FALSE(windows->is_popup(*beside));
    EXPECT_EQ(windows->window_pid(*beside), std::optional<qint64>(1));
    XDestroyWindow(display.get(), popup);
    XDestroyWindow(display.get(), below);
    XSync(display.get(), False);
}

TEST_F(X11Backends, CursorPositionFollowsThePointer)
{
    const auto cursor = make_x11_cursor_position();
    ASSERT_TRUE(cursor);
    FakeInput input;
    XTestFakeMotionEvent(input.get(), -1, 123, 45, CurrentTime);
    XSync(input.get(), False);
    EXPECT_EQ(cursor->query(), QPoint(123, 45));
}

} // namespace
