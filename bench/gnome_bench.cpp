#include "bench_util.h"
#include "e2e/e2e_common.h"
#include "gnome/gnome_session.h"
#include "platform/gnome/shell_link.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

// GNOME's Wayland session, run inside scripts/test-gnome.sh (see README): presses injected
// through Mutter's remote desktop, timed from the press's own event time (the monotonic clock in
// milliseconds) or from the injection.
namespace {

double monotonic_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

void print_row(const char *what, const std::vector<double> &ms)
{
    if (ms.empty()) {
        std::printf("%-44s no samples\n", what);
        return;
    }
    std::printf("%-44s median %6.1f ms  min %6.1f  max %6.1f  (%zu)\n", what, median_ms(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                ms.size());
}

QString load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2)
                                          : QString();
}

// The headless shell paints with llvmpipe for no display: a painted frame is rendered only
// when something reads pixels back, so the grab at a press also renders every frame painted
// since the last grab (each move of the pointer, each change of the program's window), tens of
// milliseconds apiece here. A display renders each frame as it shows it. With this on, a pixel
// read back after every paint does the same, and the rows so marked leave that cost out.
bool render_each_frame(GnomeShell &shell, bool on)
{
    const QString script =
        on ? QStringLiteral(
                 "(() => { const {Clutter, Gio, Shell, cairo} = imports.gi;"
                 "  if (global._benchPaintId) return true;"
                 "  global._benchPaintId = global.stage.connect('after-paint', () => {"
                 "    const r = new cairo.RectangleInt(); r.x = 0; r.y = 0; r.width = 1;"
                 "    r.height = 1;"
                 "    const c = global.stage.paint_to_content(r, 1, Clutter.PaintFlag.NO_CURSORS);"
                 "    Shell.Screenshot.composite_to_stream(c.get_texture(), 0, 0, -1, -1, 1, null,"
                 "      0, 0, 1, Gio.MemoryOutputStream.new_resizable(), () => {});"
                 "  });"
                 "  return true; })()")
           : QStringLiteral("(() => { if (global._benchPaintId)"
                            "  global.stage.disconnect(global._benchPaintId);"
                            "  global._benchPaintId = 0; return true; })()");
    return shell.eval(script) == QStringLiteral("true");
}

// From the press, as the shell stamps it, to the pixels grabbed then in this process.
void press_to_pixels()
{
    QString failure;
    const std::shared_ptr<ShellLink> link = ShellLink::connect(&failure);
    GnomeShell shell;
    RemoteInput input;
    if (!link || !input.ready()) {
        std::printf("skipped: %s\n",
                    qPrintable(link ? QStringLiteral("no remote desktop") : failure));
        return;
    }
    struct Run
    {
        PressGrab::Target target;
        bool each_frame;
        const char *name;
    };
    for (const Run &run :
         {Run{PressGrab::Target::Box, false, "press to 120 x 40 pixels (rect)"},
          Run{PressGrab::Target::Box, true, "  the same, each frame rendered when painted"},
          Run{PressGrab::Target::Desktop, false, "press to 1920 x 1080 pixels (desktop)"}}) {
        const PressGrab::Target target = run.target;
        if (!render_each_frame(shell, run.each_frame)) {
            std::printf("skipped: the shell's Eval failed\n");
            return;
        }
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<double> samples;
        QSize size;
        const PressGrab grab{target, QRect(-40, -15, 80, 30), QRect(-60, -20, 120, 40)};
        const std::optional<int> id = link->watch(
            ShellReport::Kind::Press,
            [&](const ShellReport &report) {
                const double now = monotonic_ms();
                const std::lock_guard lock(mutex);
                samples.push_back(now - report.time_ms);
                size = report.picture.size();
                arrived.notify_all();
            },
            grab);
        const int presses = target == PressGrab::Target::Box ? 40 : 10;
        for (int i = 0; i < presses; ++i) {
            input.click(QPoint(300 + 20 * i, 700));
            std::unique_lock lock(mutex);
            arrived.wait_for(lock, std::chrono::seconds(5),
                             [&] { return samples.size() > size_t(i); });
            lock.unlock();
            QThread::msleep(150);
        }
        if (id)
            link->unwatch(*id);
        print_row(run.name, samples);
        if (!run.each_frame)
            std::printf("%-44s %dx%d\n", "  picture", size.width(), size.height());
    }
    render_each_frame(shell, false);
}

// From the injected press to the program's 80 x 30 record on disk: its image, then its history
// line. Readers off: the capture pipeline alone.
void press_to_record()
{
    GnomeShell shell;
    RemoteInput input;
    TorebinaProcess app({QStringLiteral("capture_cursor = False"),
                         QStringLiteral("use_uia = False"), QStringLiteral("use_ocr = False"),
                         QStringLiteral("win_geometry = 900x620+20+40")});
    const std::optional<QRect> toggle = wait_for_colour_block(shell, START_GREEN, DEADLINE_MS);
    // Off the button after the click: its hover colour would hide the state it shows.
    if (!input.ready() || !toggle || !input.click(centre(*toggle)) ||
        !input.move(centre(*toggle) + QPoint(0, 80)) ||
        !wait_for_colour_block(shell, STOP_RED, DEADLINE_MS)) {
        std::printf("skipped: the program did not start recording\n");
        return;
    }
    // Waiting on inotify, not by polling: the bench takes no CPU from the program meanwhile.
    const QString folder = app.history_path(QString());
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CLOSE_WRITE);
    const auto wait_for = [&](const std::function<bool()> &done, double since,
                              std::vector<double> &samples) {
        while (!done()) {
            pollfd ready{watch, POLLIN, 0};
            if (poll(&ready, 1, 5000) <= 0)
                return;
            char events[4096];
            [[maybe_unused]] const ssize_t n = read(watch, events, sizeof events);
        }
        samples.push_back(monotonic_ms() - since);
    };
    int recorded = 0;
    for (const bool each_frame : {false, true}) {
        if (!render_each_frame(shell, each_frame)) {
            std::printf("skipped: the shell's Eval failed\n");
            return;
        }
        std::vector<double> to_image;
        std::vector<double> to_line;
        for (int i = 0; i < 20; ++i, ++recorded) {
            const QPoint at(1000 + 20 * i, 800);
            input.move(at);
            QThread::msleep(100);
            const double pressed = monotonic_ms();
            input.press(1, true);
            input.press(1, false);
            wait_for([&] { return app.history_images().size() > recorded; }, pressed, to_image);
            wait_for([&] { return app.history_lines().size() > recorded; }, pressed, to_line);
            QThread::msleep(300);
        }
        print_row(each_frame ? "  PNG, each frame rendered when painted"
                             : "press to the record's PNG (80 x 30)",
                  to_image);
        print_row(each_frame ? "  line, each frame rendered when painted"
                             : "press to the record's history line",
                  to_line);
    }
    render_each_frame(shell, false);
    close(watch);

    // A burst: 50 presses at 20 per second, none lost, in order.
    const int before = int(app.history_lines().size());
    QElapsedTimer burst;
    burst.start();
    for (int i = 0; i < 50; ++i) {
        input.click(QPoint(200 + 30 * i, 900));
        const qint64 next = 50LL * (i + 1);
        while (burst.elapsed() < next)
            QThread::usleep(500);
    }
    wait_until([&] { return app.history_lines().size() >= before + 50; }, 60000);
    const QStringList lines = app.history_lines().mid(before);
    int in_order = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].endsWith(QStringLiteral("座標(%1,900)付近の操作").arg(200 + 30 * i)))
            ++in_order;
    }
    std::printf("%-44s %lld of 50 recorded, %d in press order, all on disk after %lld ms\n",
                "burst of 50 presses at 20/s", qlonglong(lines.size()), in_order,
                qlonglong(burst.elapsed()));
}

// The shell's own CPU time over a quiet spell: the pointer still, nothing recorded.
void shell_cpu()
{
    QString shell_stat;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "gnome-shell")
            shell_stat = QStringLiteral("/proc/%1/stat").arg(pid);
    }
    const auto cpu_ticks = [&] {
        QFile stat(shell_stat);
        if (!stat.open(QIODevice::ReadOnly))
            return -1LL;
        const QStringList fields = QString::fromLatin1(stat.readAll()).section(u')', 1).split(u' ');
        return fields.value(12).toLongLong() + fields.value(13).toLongLong();
    };
    const int seconds = qEnvironmentVariableIntValue("TOREBINA_BENCH_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("TOREBINA_BENCH_SECONDS")
                            : 20;
    // Settling after start-up.
    QThread::sleep(5);
    const long long start = cpu_ticks();
    QThread::sleep(seconds);
    const long long end = cpu_ticks();
    if (start < 0 || end < 0) {
        std::printf("skipped: no gnome-shell process\n");
        return;
    }
    const double ms = double(end - start) * 1000.0 / double(sysconf(_SC_CLK_TCK));
    std::printf("%-44s %.0f ms CPU in %d s (%.2f %%)\n",
                qEnvironmentVariableIsSet("TOREBINA_BENCH_LABEL")
                    ? qPrintable(qEnvironmentVariable("TOREBINA_BENCH_LABEL"))
                    : "gnome-shell idle",
                ms, seconds, ms / (10.0 * seconds));
}

const BenchmarkRegistration registered_pixels("gnome_pixels", [] {
    std::printf("load %s\n", qPrintable(load()));
    press_to_pixels();
});
const BenchmarkRegistration registered_record("gnome_record", [] {
    std::printf("load %s\n", qPrintable(load()));
    press_to_record();
});
const BenchmarkRegistration registered_cpu("gnome_shell_cpu", [] {
    std::printf("load %s\n", qPrintable(load()));
    shell_cpu();
});

} // namespace
