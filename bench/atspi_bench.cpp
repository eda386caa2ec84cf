#include "bench_util.h"
#include "capture/uia_probe.h"
#include "platform/atspi/atspi_backend.h"
#include "platform/x11/x11_window_system.h"
#ifdef TOREBINA_BENCH_FIXTURES
#include "support/build_paths.h"
#endif

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QThread>
#include <cstdio>
#include <thread>

namespace {

QPoint centre(const QRect &rect)
{
    return {rect.x() + rect.width() / 2, rect.y() + rect.height() / 2};
}

void measure(UiaClient &client, const QMap<QString, QRect> &places)
{
    for (const char *name : {"button", "field", "cell00", "header0"}) {
        const QPoint point = centre(places.value(QLatin1String(name)));
        std::optional<QString> text;
        const auto runs = time_runs(
            50, [&] { text = get_uia_text_at_point(point.x(), point.y(), client, false); });
        std::printf("%-8s median %6.2f ms   (%s)\n", name, median_ms(runs),
                    qPrintable(text.value_or(QStringLiteral("<nothing>"))));
    }
}

void run()
{
#ifndef TOREBINA_BENCH_FIXTURES
    std::printf("skipped: built without the tests' fixture window\n");
#else
    if (qEnvironmentVariableIsEmpty("DISPLAY") ||
        qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::printf("skipped: no X display or D-Bus session "
                    "(run as scripts/test-desktop.sh build/test/bench/bench atspi)\n");
        return;
    }
    const std::shared_ptr<WindowSystem> windows = make_x11_window_system();
    const AtspiProbe probe = probe_atspi(windows);
    if (!probe.client) {
        std::printf("skipped: %s\n", qPrintable(probe.failure));
        return;
    }
    QProcess fixture;
    // The bench itself runs on Qt's offscreen platform; the fixture must be a real X window.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    fixture.setProcessEnvironment(environment);
    fixture.start(build_paths::fixture_app(), {});
    QMap<QString, QRect> places;
    bool ready = false;
    while (!ready && fixture.waitForReadyRead(15000)) {
        while (fixture.canReadLine()) {
            const QStringList parts = QString::fromUtf8(fixture.readLine()).trimmed().split(u' ');
            if (parts.value(0) == QLatin1String("READY"))
                ready = true;
            else if (parts.size() == 5)
                places.insert(parts[0], QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(),
                                              parts[4].toInt()));
        }
    }
    if (!ready) {
        std::printf("skipped: the fixture window did not start\n");
        return;
    }
    // Lookups never run on the GUI thread.
    std::thread worker([&] {
        const QPoint button = centre(places.value(QStringLiteral("button")));
        QElapsedTimer published;
        published.start();
        while (!get_uia_text_at_point(button.x(), button.y(), *probe.client, false) &&
               published.elapsed() < 10000)
            QThread::msleep(20);
        std::printf("AT-SPI caption lookup against the Qt fixture window (50 runs each)\n");
        measure(*probe.client, places);
    });
    worker.join();
    fixture.terminate();
    fixture.waitForFinished(5000);
#endif
}

const BenchmarkRegistration registration("atspi", run);

} // namespace
