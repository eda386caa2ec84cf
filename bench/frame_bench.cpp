#include "bench_util.h"
#include "capture/frame_trail.h"
#include "capture/overlay_window.h"
#include "fakes/fake_platform.h"
#include "platform/facilities.h"
#include "platform/x11/x11_screen_grabber.h"
#include "settings/configuration.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <cstdio>

namespace {

// What one move of the frame overlay costs on the GUI thread, with and without keeping what its
// ring is about to cover. Needs an X display:
// scripts/test-desktop.sh build/test/bench/bench frame

std::vector<double> time_moves(bool keep_beneath, int moves)
{
    std::atomic<bool> is_running{true};
    Configuration configuration;
    FrameTrail trail;
    Facilities facilities = Facilities::absent();
    QString failure;
    if (std::shared_ptr<ScreenGrabber> grabber = make_x11_screen_grabber(&failure);
        grabber && keep_beneath)
        facilities.screen_grabber = grabber;
    // As the program chooses it at its start.
    facilities.frame_window = probe_frame_window(facilities);
    OverlayWindow overlay(is_running, configuration, facilities, trail);
    std::vector<double> times;
    for (int i = 0; i < moves; ++i) {
        // A pointer that wanders a few pixels per motion, as a hand does.
        const QPoint position(400 + (i % 200) * 3, 400 + (i / 200) * 5 + i % 3);
        QElapsedTimer timer;
        timer.start();
        overlay.pointer_moved(position);
        times.push_back(timer.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }
    return times;
}

double percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[size_t(p * double(samples.size() - 1))];
}

void run()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("skipped: no X display (run through scripts/test-desktop.sh)\n");
        return;
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        // The overlay must be a real X window: the same benchmark again on Qt's xcb platform.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("TOREBINA_BENCH_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        child.setStandardErrorFile(QProcess::nullDevice());
        std::fflush(stdout);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("frame")});
        child.waitForFinished(300000);
        return;
    }
    constexpr int moves = 1000;
    const std::vector<double> plain = time_moves(false, moves);
    const std::vector<double> keeping = time_moves(true, moves);
    std::printf("one move of the frame overlay (default 84 x 34, ring 2), GUI thread, %d moves\n",
                moves);
    std::printf("%-40s %10s %10s\n", "", "median ms", "95th ms");
    std::printf("%-40s %10.3f %10.3f\n", "moving only", median_ms(plain), percentile(plain, 0.95));
    std::printf("%-40s %10.3f %10.3f\n", "keeping what the ring will cover", median_ms(keeping),
                percentile(keeping, 0.95));
}

const BenchmarkRegistration registration("frame", run);

} // namespace
