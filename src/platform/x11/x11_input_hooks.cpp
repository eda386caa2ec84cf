#include "x11_input_hooks.h"

#include "x11_support.h"

#include <QString>
#include <X11/XKBlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// One X connection that a hook thread watches, and what the thread does with its events.
class HookSource
{
public:
    virtual ~HookSource() = default;
    // On the caller's thread, before the hook thread starts.
    virtual bool prepare() = 0;
    // On the hook thread: until ready, then the display whose descriptor is polled; nothing when
    // it cannot listen.
    virtual Display *begin() = 0;
    // On the hook thread, whenever the display's descriptor is readable.
    virtual void process() = 0;
    // On the caller's thread once the hook thread has ended, and after a start that failed.
    virtual void finish() {}

    // Set before the hook thread is asked to end: no callback runs after it.
    std::atomic<bool> stopping{false};
};

// The thread that waits on a source's X connection and a wake-up descriptor; start() returns
// once the hook is really listening. It owns its source, so it can stop itself whatever the
// source is, and it starts once.
class HookThread final : public InputHook
{
public:
    explicit HookThread(std::unique_ptr<HookSource> source) : source(std::move(source)) {}
    ~HookThread() override { stop(); }

    bool start() override
    {
        if (started)
            return false;
        started = true;
        wake_fd = UniqueFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!wake_fd.valid() || !source->prepare()) {
            give_up();
            return false;
        }
        worker = std::thread([this] { run(); });
        std::unique_lock lock(ready_mutex);
        ready_changed.wait(lock, [this] { return ready_state != Ready::Waiting; });
        if (ready_state == Ready::Failed) {
            worker.join();
            give_up();
            return false;
        }
        return true;
    }

    bool can_start() const override { return !started; }

    void stop() override
    {
        if (!worker.joinable())
            return;
        source->stopping = true;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wake_fd.get(), &one, sizeof one);
        worker.join();
        source->finish();
        wake_fd.reset();
    }

private:
    enum class Ready
    {
        Waiting,
        Ready,
        Failed
    };

    // A descriptor closed with its owner, so that no way out of start() leaks it.
    class UniqueFd
    {
    public:
        UniqueFd() = default;
        explicit UniqueFd(int fd) : fd(fd) {}
        ~UniqueFd() { reset(); }
        UniqueFd(UniqueFd &&other) noexcept : fd(std::exchange(other.fd, -1)) {}
        UniqueFd &operator=(UniqueFd &&other) noexcept
        {
            if (this != &other) {
                reset();
                fd = std::exchange(other.fd, -1);
            }
            return *this;
        }
        bool valid() const { return fd >= 0; }
        int get() const { return fd; }
        void reset()
        {
            if (fd >= 0)
                close(fd);
            fd = -1;
        }

    private:
        int fd = -1;
    };

    void give_up()
    {
        source->finish();
        wake_fd.reset();
    }

    void announce(Ready state)
    {
        {
            const std::lock_guard lock(ready_mutex);
            ready_state = state;
        }
        ready_changed.notify_all();
    }

    void run()
    {
        Display *display = source->begin();
        if (!display) {
            announce(Ready::Failed);
            return;
        }
        announce(Ready::Ready);
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_fd.get(), POLLIN, 0}};
        while (!source->stopping) {
            source->process();
            if (source->stopping)
                break;
            fds[0].revents = fds[1].revents = 0;
            if (poll(fds, 2, -1) < 0 && errno != EINTR)
                break;
            if (fds[0].revents & (POLLERR | POLLHUP))
                break;
        }
    }

    const std::unique_ptr<HookSource> source;
    bool started = false;
    std::thread worker;
    UniqueFd wake_fd;
    std::mutex ready_mutex;
    std::condition_variable ready_changed;
    Ready ready_state = Ready::Waiting;
};

// The device events of one range, recorded from every client of the server.
class RecordHook : public HookSource
{
public:
    RecordHook(int first_event, int last_event) : first_event(first_event), last_event(last_event)
    {
    }

protected:
    // On the hook thread, for each recorded event of the range.
    virtual void deliver(int type, const xEvent &event) = 0;

private:
    bool prepare() override
    {
        control = open_display();
        data = open_display();
        if (!control || !data)
            return false;
        XRecordClientSpec clients = XRecordAllClients;
        XPtr<XRecordRange> range(XRecordAllocRange());
        if (!range)
            return false;
        range->device_events.first = (unsigned char)first_event;
        range->device_events.last = (unsigned char)last_event;
        XRecordRange *ranges[] = {range.get()};
        context = XRecordCreateContext(control.get(), 0, &clients, 1, ranges, 1);
        XSync(control.get(), False);
        return context != 0;
    }

    Display *begin() override
    {
        if (!XRecordEnableContextAsync(data.get(), context, &RecordHook::intercept,
                                       reinterpret_cast<XPointer>(this)))
            return nullptr;
        // The server answers the enable with a start-of-data reply once it records.
        while (!started && !failed_to_start) {
            XRecordProcessReplies(data.get());
            if (started)
                break;
            pollfd fd{ConnectionNumber(data.get()), POLLIN, 0};
            if (poll(&fd, 1, 2000) <= 0)
                failed_to_start = true;
        }
        return started ? data.get() : nullptr;
    }

    void process() override { XRecordProcessReplies(data.get()); }

    void finish() override
    {
        if (control && context) {
            XRecordDisableContext(control.get(), context);
            XRecordFreeContext(control.get(), context);
            XSync(control.get(), False);
        }
        context = 0;
        data.reset();
        control.reset();
    }

    static void intercept(XPointer closure, XRecordInterceptData *record)
    {
        auto *self = reinterpret_cast<RecordHook *>(closure);
        if (record->category == XRecordStartOfData) {
            self->started = true;
        } else if (record->category == XRecordFromServer &&
                   record->data_len * 4 >= sizeof(xEvent)) {
            const auto &event = *reinterpret_cast<const xEvent *>(record->data);
            const int type = event.u.u.type & 0x7f;
            if (!self->stopping && type >= self->first_event && type <= self->last_event)
                self->deliver(type, event);
        }
        XRecordFreeData(record);
    }

    const int first_event;
    const int last_event;
    DisplayPtr control;
    DisplayPtr data;
    XRecordContext context = 0;
    bool started = false;
    bool failed_to_start = false;
};

class RecordMouseHook : public RecordHook
{
public:
    explicit RecordMouseHook(ClickCallback on_click)
        : RecordHook(ButtonPress, ButtonRelease), on_click(std::move(on_click))
    {
    }

private:
    void deliver(int type, const xEvent &event) override
    {
        const std::optional<MouseButton> button = mouse_button_from_number(event.u.u.detail);
        if (!button)
            return;
        on_click(event.u.keyButtonPointer.rootX, event.u.keyButtonPointer.rootY, *button,
                 type == ButtonPress, PressSnapshot());
    }

    ClickCallback on_click;
};

// Motion with its exact root position, as the server saw it: no query, so a still pointer costs
// nothing at all.
class RecordMotionHook : public RecordHook
{
public:
    explicit RecordMotionHook(MotionCallback on_motion)
        : RecordHook(MotionNotify, MotionNotify), on_motion(std::move(on_motion))
    {
    }

private:
    void deliver(int, const xEvent &event) override
    {
        on_motion(event.u.keyButtonPointer.rootX, event.u.keyButtonPointer.rootY);
    }

    MotionCallback on_motion;
};

class RawKeyboardHook : public HookSource
{
public:
    explicit RawKeyboardHook(KeyCallback on_key) : on_key(std::move(on_key)) {}

private:
    bool prepare() override
    {
        display = open_display();
        if (!display)
            return false;
        int event = 0;
        int error = 0;
        if (!XQueryExtension(display.get(), "XInputExtension", &xi_opcode, &event, &error))
            return false;
        int major = 2;
        int minor = 2;
        return XIQueryVersion(display.get(), &major, &minor) == Success;
    }

    Display *begin() override
    {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        XISelectEvents(display.get(), DefaultRootWindow(display.get()), &mask, 1);
        XSync(display.get(), False);
        return display.get();
    }

    void process() override
    {
        while (XPending(display.get())) {
            XEvent event;
            XNextEvent(display.get(), &event);
            XGenericEventCookie *cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != xi_opcode ||
                !XGetEventData(display.get(), cookie))
                continue;
            if (cookie->evtype == XI_RawKeyPress && !stopping) {
                const auto *raw = static_cast<const XIRawEvent *>(cookie->data);
                const KeySym sym = XkbKeycodeToKeysym(display.get(), KeyCode(raw->detail), 0, 0);
                on_key(sym == XK_F8 ? Key::F8 : Key::Other, PressSnapshot());
            }
            XFreeEventData(display.get(), cookie);
        }
    }

    void finish() override { display.reset(); }

    KeyCallback on_key;
    DisplayPtr display;
    int xi_opcode = 0;
};

} // namespace

std::unique_ptr<InputHook> X11InputHooks::create_mouse_hook(ClickCallback on_click,
                                                            const PressGrab &)
{
    return std::make_unique<HookThread>(std::make_unique<RecordMouseHook>(std::move(on_click)));
}

std::unique_ptr<InputHook> X11InputHooks::create_motion_hook(MotionCallback on_motion)
{
    return std::make_unique<HookThread>(std::make_unique<RecordMotionHook>(std::move(on_motion)));
}

std::unique_ptr<InputHook> X11InputHooks::create_keyboard_hook(KeyCallback on_key,
                                                               const PressGrab &)
{
    return std::make_unique<HookThread>(std::make_unique<RawKeyboardHook>(std::move(on_key)));
}

bool x11_input_hooks_supported(QString *reason)
{
    DisplayPtr display = open_display();
    if (!display) {
        *reason = QStringLiteral("X11 ディスプレイに接続できません");
        return false;
    }
    int major = 0;
    int minor = 0;
    if (!XRecordQueryVersion(display.get(), &major, &minor)) {
        *reason = QStringLiteral("X サーバーに RECORD 拡張がありません");
        return false;
    }
    int opcode = 0;
    int event = 0;
    int error = 0;
    major = 2;
    minor = 2;
    if (!XQueryExtension(display.get(), "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display.get(), &major, &minor) != Success || major < 2 ||
        (major == 2 && minor < 2)) {
        *reason = QStringLiteral("X サーバーに XInput 2.2 がありません");
        return false;
    }
    return true;
}
