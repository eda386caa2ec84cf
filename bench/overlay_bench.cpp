#include "bench_util.h"
#include "capture/overlay_window.h"
#include "capture/recording_session.h"
#include "platform/facilities.h"
#include "records/record_store.h"
#include "settings/configuration.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

// Xlib last: its macros (None, Bool, Type…) clash with Qt's names.
#include "platform/x11/x11_support.h"

#include <X11/extensions/XTest.h>

namespace {

// Context switches of the GUI thread: every wake-up of an idle thread is one.
long long gui_thread_switches()
{
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(::getpid()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    long long total = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:") ||
            line.startsWith("nonvoluntary_ctxt_switches:"))
            total += line.split(':').value(1).trimmed().toLongLong();
    }
    return total;
}

double wakeups_per_second(int ms)
{
    const long long before = gui_thread_switches();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return (gui_thread_switches() - before) * 1000.0 / ms;
}

// The frame following the pointer on the real desktop: how long after the pointer moves the
// frame stands around it, and how often the GUI thread wakes up when nothing moves.
void measure()
{
    DisplayPtr input = open_display();
    if (!input) {
        std::printf("skipped: no X display (run under scripts/test-desktop.sh)\n");
        return;
    }
    Facilities facilities = probe_facilities();
    facilities.frame_window = probe_frame_window(facilities);
    if (!facilities.input_hooks->available() || !facilities.cursor_position->available()) {
        std::printf("skipped: no hooks or pointer query\n");
        return;
    }
    Configuration configuration;
    RecordStore store;
    RecordingSession session(configuration, store, facilities);
    OverlayWindow *overlay = session.create_overlay();
    QCoreApplication::processEvents();

    std::printf("GUI thread wake-ups, not recording        %7.1f /s\n", wakeups_per_second(3000));
    session.toggle_capture();
    QCoreApplication::processEvents();
    std::printf("GUI thread wake-ups, recording, still     %7.1f /s\n", wakeups_per_second(3000));

    std::vector<double> lags;
    int missed = 0;
    QRandomGenerator random(7);
    for (int i = 0; i < 60; ++i) {
        // A pause of its own before each move, so that moves fall anywhere between ticks.
        QElapsedTimer pause;
        pause.start();
        const int pause_ms = random.bounded(20);
        while (pause.elapsed() < pause_ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const QPoint to(200 + random.bounded(1500), 150 + random.bounded(800));
        const QRect expected = frame_geometry(to, 80, 30, 2);
        XTestFakeMotionEvent(input.get(), -1, to.x(), to.y(), CurrentTime);
        XSync(input.get(), False);
        QElapsedTimer clock;
        clock.start();
        while (overlay->placed_rect() != expected && clock.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (overlay->placed_rect() == expected)
            lags.push_back(clock.nsecsElapsed() / 1e6);
        else
            ++missed;
    }
    std::printf("frame lag behind the pointer              median %.2f ms  max %.2f ms  (%d of %d "
                "moves not followed)\n",
                median_ms(lags), lags.empty() ? 0.0 : *std::max_element(lags.begin(), lags.end()),
                missed, 60);
    session.toggle_capture();
}

const BenchmarkRegistration registration("overlay", measure);

} // namespace
