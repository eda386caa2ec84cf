#include "bench_util.h"
#include "platform/x11/x11_input_hooks.h"
#include "platform/x11/x11_screen_grabber.h"
#include "platform/x11/x11_support.h"

#include <QElapsedTimer>
#include <X11/extensions/XTest.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// From sending an XTEST press (its round trip included) to the callback on the hook thread, and
// from the callback's entry to the grabbed 1920 x 1080 image in hand, as the click handler does it.
void run()
{
    DisplayPtr input = open_display();
    if (!input) {
        std::printf("skipped: no X display (run under scripts/test-desktop.sh)\n");
        return;
    }
    QString failure;
    const auto grabber = make_x11_screen_grabber(&failure);
    if (!grabber) {
        std::printf("skipped: %s\n", qPrintable(failure));
        return;
    }

    std::mutex mutex;
    std::vector<double> to_hook;
    std::vector<double> to_image;
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> sent_ns{0};
    std::atomic<int> received{0};
    QSize size;

    X11InputHooks hooks;
    auto hook = hooks.create_mouse_hook(
        [&](int, int, MouseButton, bool pressed, const PressSnapshot &) {
            if (!pressed)
                return;
            const qint64 entered = clock.nsecsElapsed();
            const QImage image = grabber->grab_all();
            const qint64 done = clock.nsecsElapsed();
            const std::lock_guard lock(mutex);
            size = image.size();
            to_hook.push_back((entered - sent_ns) / 1e6);
            to_image.push_back((done - entered) / 1e6);
            ++received;
        },
        PressGrab());
    if (!hook->start()) {
        std::printf("skipped: the mouse hook did not start\n");
        return;
    }
    constexpr int clicks = 200;
    for (int i = 0; i < clicks; ++i) {
        XTestFakeMotionEvent(input.get(), -1, 100 + i, 100, CurrentTime);
        XSync(input.get(), False);
        sent_ns = clock.nsecsElapsed();
        XTestFakeButtonEvent(input.get(), 1, True, CurrentTime);
        XTestFakeButtonEvent(input.get(), 1, False, CurrentTime);
        XSync(input.get(), False);
        const qint64 deadline = clock.elapsed() + 2000;
        while (received <= i && clock.elapsed() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (received <= i) {
            std::printf("click %d was not seen within 2 s\n", i);
            return;
        }
    }
    hook->stop();
    std::printf("image size                 %dx%d\n", size.width(), size.height());
    std::printf("press -> hook thread       median %.3f ms  max %.3f ms\n", median_ms(to_hook),
                *std::max_element(to_hook.begin(), to_hook.end()));
    std::printf(
        "hook -> grabbed image      median %.3f ms  max %.3f ms   (target: median < 2 ms)\n",
        median_ms(to_image), *std::max_element(to_image.begin(), to_image.end()));
}

const BenchmarkRegistration registration("hooks", run);

} // namespace
