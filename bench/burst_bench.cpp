#include "app/main_window.h"
#include "bench_util.h"
#include "capture/recording_session.h"
#include "platform/facilities.h"
#include "records/record_store.h"
#include "records/records_panel.h"
#include "settings/configuration.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

// Xlib last: its macros (None, Bool, Type…) clash with Qt's names.
#include "platform/x11/x11_support.h"

#include <X11/extensions/XTest.h>

namespace {

// Twenty clicks within one second on the real hooks, grabber and readers, as a fast user makes
// them: every one must become a record, with its number in the list.
void measure()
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
    if (!facilities.has_input_hooks || !facilities.has_screen_grabber) {
        std::printf("skipped: no hooks or grabber\n");
        return;
    }
    Configuration configuration;
    RecordStore store;
    RecordingSession session(configuration, store, facilities);
    MainWindow window(configuration, store, session, facilities);
    QListWidget *list = window.records_panel().list();
    window.show();
    QCoreApplication::processEvents();
    window.toggle_capture();

    constexpr int clicks = 20;
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        XTestFakeMotionEvent(input.get(), -1, 1200 + 20 * sent, 300 + 25 * sent, CurrentTime);
        XTestFakeButtonEvent(input.get(), 1, True, CurrentTime);
        XTestFakeButtonEvent(input.get(), 1, False, CurrentTime);
        XSync(input.get(), False);
        if (++sent == clicks)
            clicker.stop();
    });
    clicker.start(1000 / clicks);
    while ((sent < clicks || list->count() < clicks || !session.running_workers().isEmpty()) &&
           clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double elapsed = clock.nsecsElapsed() / 1e6;
    window.toggle_capture();

    QStringList numbers;
    for (int row = 0; row < list->count(); ++row)
        numbers.append(list->item(row)->text().left(3));
    QStringList descending = numbers;
    std::sort(descending.begin(), descending.end(), std::greater<>());
    QStringList expected;
    for (int n = clicks; n >= 1; --n)
        expected.append(QStringLiteral("%1").arg(n, 3, 10, QChar(u'0')));
    const int history_lines =
        int(QString::fromUtf8([&] {
                QFile f(QStringLiteral("history/history.txt"));
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }())
                .count(u'\n'));
    const int pngs =
        int(QDir(QStringLiteral("history")).entryList({QStringLiteral("*.png")}).size());
    std::printf("clicks sent %d in %.0f ms; records %d, history lines %d, images %d\n", sent,
                elapsed, int(numbers.size()), history_lines, pngs);
    std::printf("every number present: %s; list newest first by number: %s\n",
                descending == expected ? "yes" : "no", numbers == expected ? "yes" : "no");
    std::printf("list (top to bottom): %s\n", qPrintable(numbers.join(u' ')));
    QDir::setCurrent(previous);
}

void run()
{
    with_openmp_thread_limit("burst", measure);
}

const BenchmarkRegistration registration("burst", run);

} // namespace
