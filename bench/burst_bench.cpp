#include "app/main_window.h"
#include "bench_util.h"
#include "capture/recording_session.h"
#include "platform/facilities.h"
#include "records/record_store.h"
#include "settings/configuration.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

// Xlib last: its macros (None, Bool, Type…) clash with Qt's names.
#include "platform/x11/x11_support.h"

#include <X11/extensions/XTest.h>

namespace {

int history_line_count()
{
    QFile f(QStringLiteral("history/history.txt"));
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
}

// Fifty clicks at twenty a second on the real hooks, grabber and readers, each grabbing the whole
// screen: every one must become a record, with its number in the list, and memory must come
// back down. target: what a record keeps, the box around the click or the whole desktop.
void measure_target(const QString &target)
{
    DisplayPtr input = open_display();
    if (!input) {
        std::printf("skipped: no X display (run under scripts/test-desktop.sh)\n");
        return;
    }
    QTemporaryDir cwd;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(cwd.path());

    const Facilities facilities = probe_facilities();
    if (!facilities.input_hooks->available() || !facilities.screen_grabber->available()) {
        std::printf("skipped: no hooks or grabber\n");
        return;
    }
    Configuration configuration;
    configuration.current_config.set(QStringLiteral("target"), target);
    RecordStore store;
    RecordingSession session(configuration, store, facilities);
    MainWindow window(configuration, store, session, facilities);
    const QAbstractItemModel *list =
        window.findChild<QListView *>(QStringLiteral("list_widget"))->model();
    window.show();
    QCoreApplication::processEvents();
    // As at the program's start: the first engine is made behind the window, before any click.
    if (facilities.tesseract)
        facilities.tesseract->prepare();
    window.toggle_capture();

    constexpr int clicks = 50;
    constexpr int per_second = 20;
    // Settled first: what the window and the hooks take is not the burst's.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double resident_before = resident_mib();
    double resident_peak = resident_before;
    qint64 last_click_ms = -1;
    qint64 on_disk_ms = -1;
    qint64 in_list_ms = -1;
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        XTestFakeMotionEvent(input.get(), -1, 1200 + 14 * sent, 300 + 12 * sent, CurrentTime);
        XTestFakeButtonEvent(input.get(), 1, True, CurrentTime);
        XTestFakeButtonEvent(input.get(), 1, False, CurrentTime);
        XSync(input.get(), False);
        if (++sent == clicks) {
            clicker.stop();
            last_click_ms = clock.elapsed();
        }
    });
    clicker.start(1000 / per_second);
    qint64 sampled = 0;
    while ((sent < clicks || list->rowCount() < clicks || !session.running_workers().isEmpty()) &&
           clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (clock.elapsed() - sampled < 10)
            continue;
        sampled = clock.elapsed();
        resident_peak = std::max(resident_peak, resident_mib());
        if (on_disk_ms < 0 && history_line_count() >= clicks)
            on_disk_ms = clock.elapsed();
        if (in_list_ms < 0 && list->rowCount() >= clicks)
            in_list_ms = clock.elapsed();
    }
    if (in_list_ms < 0 && list->rowCount() >= clicks)
        in_list_ms = clock.elapsed();
    if (on_disk_ms < 0 && history_line_count() >= clicks)
        on_disk_ms = clock.elapsed();
    const double elapsed = clock.nsecsElapsed() / 1e6;
    window.toggle_capture();
    // Engines made for the burst are let go after 3 s without work.
    QElapsedTimer after;
    after.start();
    double resident_3s = 0;
    while (after.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        resident_peak = std::max(resident_peak, resident_mib());
        if (resident_3s == 0 && after.elapsed() >= 3000)
            resident_3s = resident_mib();
    }
    const double resident_after = resident_mib();

    QStringList numbers;
    for (int row = 0; row < list->rowCount(); ++row)
        numbers.append(list->index(row, 0).data().toString().left(3));
    QStringList descending = numbers;
    std::sort(descending.begin(), descending.end(), std::greater<>());
    QStringList expected;
    for (int n = clicks; n >= 1; --n)
        expected.append(QStringLiteral("%1").arg(n, 3, 10, QChar(u'0')));
    const int history_lines = history_line_count();
    const int pngs =
        int(QDir(QStringLiteral("history")).entryList({QStringLiteral("*.png")}).size());
    std::printf("target %s:\n", qPrintable(target));
    std::printf("clicks sent %d in %.0f ms; records %d, history lines %d, images %d\n", sent,
                elapsed, int(numbers.size()), history_lines, pngs);
    std::printf("every number present: %s; list newest first by number: %s\n",
                descending == expected ? "yes" : "no", numbers == expected ? "yes" : "no");
    std::printf("list (top to bottom): %s\n", qPrintable(numbers.join(u' ')));
    std::printf("last record on disk %lld ms and in the list %lld ms after the last click "
                "(target: on disk within 1000 ms)\n",
                static_cast<long long>(on_disk_ms < 0 ? -1 : on_disk_ms - last_click_ms),
                static_cast<long long>(in_list_ms < 0 ? -1 : in_list_ms - last_click_ms));
    std::printf("resident %.1f MiB before, peak %.1f MiB (+%.1f; target: at most +250), %.1f MiB "
                "3 s after the end (+%.1f), %.1f MiB 5 s after (+%.1f; target: within 64)\n",
                resident_before, resident_peak, resident_peak - resident_before, resident_3s,
                resident_3s - resident_before, resident_after, resident_after - resident_before);
    QDir::setCurrent(previous);
}

void run()
{
    // TOREBINA_BURST_TARGETS=desktop measures one target alone, with nothing left over from the
    // other in the process.
    const QStringList targets =
        qEnvironmentVariable("TOREBINA_BURST_TARGETS", QStringLiteral("rect,desktop"))
            .split(u',', Qt::SkipEmptyParts);
    with_openmp_thread_limit("burst", [&] {
        for (const QString &target : targets)
            measure_target(target);
    });
}

const BenchmarkRegistration registration("burst", run);

} // namespace
