#include "app/main_window.h"
#include "bench_util.h"
#include "capture/png_writer.h"
#include "capture/recording_session.h"
#include "editing/record_deletion.h"
#include "fakes/fake_prompts.h"
#include "platform/facilities.h"
#include "records/history_format.h"
#include "records/record_store.h"
#include "records/records_panel.h"
#include "records/thumbnail_strip.h"
#include "records/thumbnail_widget.h"
#include "settings/configuration.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QProcess>
#include <QSplitter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

struct Case
{
    const char *label;
    int records;
    QSize size;
    int runs;
    const char *targets;
};

const Case CASES[] = {
    {"a",
     999,
     {80, 30},
     3,
     "targets: longest GUI stall < 50 ms, new record median < 2 ms and worst < 16 ms, sizing "
     "pass < 16 ms"},
    {"b",
     100,
     {1920, 1080},
     3,
     "targets: longest GUI stall < 50 ms, thumbnails 3x sooner, <= 0.5 MiB per record, "
     "selecting < 50 ms, new record median < 2 ms and worst < 16 ms, sizing pass < 16 ms"},
    {"c", 1000, {1920, 1080}, 1, "target: well under 1 GiB"},
};

// Which cases run, by label: all when unset. The unchanged program would need 8 GiB for
// case c.
const char ONLY_VARIABLE[] = "TOREBINA_RESTORE_BENCH_CASES";
const char DIR_VARIABLE[] = "TOREBINA_RESTORE_BENCH_DIR";
const char CASE_VARIABLE[] = "TOREBINA_RESTORE_BENCH_CASE";

// Something like a desktop: flat panels, a title bar, lines of text; saved by the program's own
// writer, as a capture is.
QByteArray screenshot_png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xf3, 0xf3, 0xf3));
    QPainter painter(&image);
    const int unit = std::max(1, size.height() / 30);
    painter.fillRect(0, 0, size.width(), 2 * unit, QColor(0x2b, 0x57, 0x9a));
    painter.fillRect(0, 2 * unit, size.width() / 5, size.height(), QColor(0xe1, 0xe4, 0xe8));
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(std::max(6, unit));
    painter.setFont(font);
    for (int y = 3 * unit; y < size.height(); y += 2 * unit)
        painter.drawText(size.width() / 5 + unit, y,
                         QStringLiteral("ファイル 編集 表示 record line %1 の本文").arg(y));
    painter.end();
    return encode_png(image).value_or(QByteArray());
}

void write_fixture(const QString &root, const Case &c)
{
    QDir(root).mkpath("history");
    const QByteArray png = screenshot_png(c.size);
    QByteArray lines;
    for (int n = 1; n <= c.records; ++n) {
        const QString seq = sequence_string(n);
        QFile image(root + "/history/" + seq + "_20250314093005.png");
        if (image.open(QIODevice::WriteOnly))
            image.write(png);
        Record record;
        record.number = n;
        record.operation = QStringLiteral("L-Click");
        record.caption = QStringLiteral("ボタン %1").arg(n);
        lines += format_history_line(record).toUtf8();
        lines += '\n';
    }
    QFile history(root + "/history/history.txt");
    if (history.open(QIODevice::WriteOnly))
        history.write(lines);
}

bool all_thumbnails_drawn(MainWindow &window, int records)
{
    const QList<ThumbnailWidget *> thumbs = window.findChild<ThumbnailStrip *>()->thumbnails();
    if (thumbs.size() < records)
        return false;
    for (const ThumbnailWidget *thumb : thumbs) {
        if (thumb->lbl_image->pixmap().isNull())
            return false;
    }
    return true;
}

// How late a 5 ms timer fires while the GUI thread works: the longest time the window does not
// answer.
class StallWatch
{
public:
    StallWatch()
    {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, (now - last) / 1e6 - 5.0);
            last = now;
        });
        clock.start();
        last = clock.nsecsElapsed();
        timer.start(5);
    }
    // The wait from the last tick up to now counts as well: the caller may have blocked.
    double worst_ms()
    {
        worst = std::max(worst, (clock.nsecsElapsed() - last) / 1e6 - 5.0);
        return std::max(0.0, worst);
    }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    double worst = 0;
};

// Mean absolute difference per channel between the thumbnail as drawn and the full image
// scaled straight to the same size.
double thumbnail_difference(const ThumbnailWidget &thumb, const QImage &full)
{
    const QImage shown = thumb.lbl_image->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.isNull())
        return -1;
    const QImage expected =
        full.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x)
            sum += std::abs(qRed(a[x]) - qRed(b[x])) + std::abs(qGreen(a[x]) - qGreen(b[x])) +
                   std::abs(qBlue(a[x]) - qBlue(b[x]));
    }
    return sum / (3.0 * shown.width() * shown.height());
}

// One process per case, so that its peak resident memory is its own.
void measure_in_this_process(const Case &c)
{
    QDir::setCurrent(qEnvironmentVariable(DIR_VARIABLE));
    const Facilities facilities = Facilities::absent();
    const double peak_before = peak_resident_mib();
    const double resident_before = resident_mib();
    const QImage full(QStringLiteral("history/001_20250314093005.png"));

    std::vector<double> restores;
    std::vector<double> stalls;
    std::vector<double> ready;
    std::vector<double> settles;
    std::vector<double> same_height;
    std::vector<double> new_height;
    std::vector<double> selects;
    std::vector<double> selects_shown;
    std::vector<double> adds;
    std::vector<double> after_adds;
    double differences = 0;
    int compared = 0;
    double peak_after_first = 0;
    double resident_after_first = 0;
    double resident_empty_window = 0;
    double deletion_ms = 0;
    int deleted = 0;
    for (int run = 0; run < c.runs; ++run) {
        Configuration configuration;
        RecordStore store;
        RecordingSession session(configuration, store, facilities);
        auto window = std::make_unique<MainWindow>(configuration, store, session, facilities);
        window->show();
        QApplication::processEvents();
        if (run == 0)
            resident_empty_window = resident_mib();
        {
            StallWatch watch;
            QElapsedTimer clock;
            clock.start();
            window->restore_history();
            restores.push_back(clock.nsecsElapsed() / 1e6);
            qint64 polled = 0;
            while (clock.elapsed() < 600000) {
                // Waits for the next event (at the latest the watch's tick): a busy loop here
                // would take a core from the decoding threads.
                QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
                if (clock.elapsed() - polled < 20)
                    continue;
                polled = clock.elapsed();
                if (all_thumbnails_drawn(*window, c.records))
                    break;
            }
            ready.push_back(clock.nsecsElapsed() / 1e6);
            stalls.push_back(watch.worst_ms());
        }
        settles.push_back(time_runs(1, [] { QApplication::processEvents(); })[0]);
        if (store.size() != c.records)
            std::printf("  restored %lld of %d records\n", static_cast<long long>(store.size()),
                        c.records);
        if (run == 0)
            resident_after_first = resident_mib();

        // Selecting older records in the list: the time the GUI thread is held, and the time
        // until the record's full picture is on view.
        auto *list = window->findChild<QListView *>(QStringLiteral("list_widget"));
        const RecordsPanel *panel = window->findChild<RecordsPanel *>();
        for (int row : {1, 7, 3, 20, 11}) {
            QElapsedTimer clock;
            clock.start();
            list->selectionModel()->select(
                list->model()->index(std::min(row, list->model()->rowCount() - 1), 0),
                QItemSelectionModel::ClearAndSelect);
            selects.push_back(clock.nsecsElapsed() / 1e6);
            while (panel->decoding() && clock.elapsed() < 5000)
                QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            QApplication::processEvents();
            selects_shown.push_back(clock.nsecsElapsed() / 1e6);
        }

        const auto same = time_runs(5, [&] { window->adjust_thumbnails_by_sash(); });
        same_height.insert(same_height.end(), same.begin(), same.end());
        auto *splitter = window->findChild<QSplitter *>(QStringLiteral("splitter"));
        const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
        for (int pane : {150, 230, 190, 270, 170}) {
            splitter->setSizes({total - pane, pane});
            QApplication::processEvents();
            new_height.push_back(time_runs(1, [&] { window->adjust_thumbnails_by_sash(); })[0]);
            for (const qint64 number : {qint64(1), qint64(c.records)}) {
                if (const ThumbnailWidget *thumb =
                        window->findChild<ThumbnailStrip *>()->thumbnail(number)) {
                    if (const double d = thumbnail_difference(*thumb, full); d >= 0) {
                        differences += d;
                        ++compared;
                    }
                }
            }
        }

        // New records with the window full, as captures bring them.
        for (int i = 1; i <= 10; ++i) {
            Record record;
            record.number = c.records + i;
            record.operation = QStringLiteral("L-Click");
            record.caption = QStringLiteral("新規");
            QImage image = full.copy();
            adds.push_back(time_runs(1, [&] { store.add(record, image); })[0]);
            QElapsedTimer clock;
            clock.start();
            double worst = 0;
            while (clock.elapsed() < 2000) {
                worst = std::max(worst, time_runs(1, [] {
                                     QApplication::processEvents(QEventLoop::AllEvents);
                                 })[0]);
                const ThumbnailWidget *thumb =
                    window->findChild<ThumbnailStrip *>()->thumbnail(record.number);
                if (thumb && !thumb->lbl_image->pixmap().isNull())
                    break;
                QThread::msleep(1);
            }
            after_adds.push_back(worst);
        }
        if (run == 0)
            peak_after_first = peak_resident_mib();
        // Deleting half of the records at once, on a copy of the folder, in the last run.
        if (run == c.runs - 1 && c.records == 999) {
            QList<qint64> half;
            for (int n = 1; n <= c.records; n += 2)
                half.append(n);
            FakePrompts yes;
            RecordDeletion deletion(store, yes, [] { return false; });
            deletion_ms = time_runs(1, [&] { deletion.delete_record(half); })[0];
            deleted = int(half.size());
            if (store.size() != c.records + 10 - deleted)
                std::printf("  %lld records left, expected %d\n",
                            static_cast<long long>(store.size()), c.records + 10 - deleted);
        }
    }
    const auto worst = [](const std::vector<double> &v) {
        return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
    };
    std::printf("(%s) %d records of %dx%d px (%s)\n", c.label, c.records, c.size.width(),
                c.size.height(), c.targets);
    std::printf("    restore call returns      median %8.1f ms of %zu\n", median_ms(restores),
                restores.size());
    std::printf("    every thumbnail drawn     median %8.1f ms of %zu\n", median_ms(ready),
                ready.size());
    std::printf("    longest GUI stall         median %8.1f ms, worst %.1f ms\n", median_ms(stalls),
                worst(stalls));
    std::printf("    events after the restore  median %8.1f ms of %zu\n", median_ms(settles),
                settles.size());
    std::printf("    selecting an older record median %8.1f ms, worst %.1f ms on the GUI thread; "
                "on view after median %.1f ms, worst %.1f ms\n",
                median_ms(selects), worst(selects), median_ms(selects_shown), worst(selects_shown));
    std::printf("    sizing pass, same height  median %8.1f ms of %zu\n", median_ms(same_height),
                same_height.size());
    std::printf("    sizing pass, new height   median %8.1f ms, worst %.1f ms\n",
                median_ms(new_height), worst(new_height));
    std::printf("    thumbnail vs full rescale mean %.2f levels of 255 (%d compared)\n",
                compared ? differences / compared : -1.0, compared);
    std::printf("    new record, GUI thread    median %8.1f ms, worst %.1f ms; longest event "
                "after it %.1f ms\n",
                median_ms(adds), worst(adds), worst(after_adds));
    std::printf("    resident after restore           %8.1f MiB (%.1f MiB before the window, %.1f "
                "MiB with it empty: %.2f MiB per record)\n",
                resident_after_first, resident_before, resident_empty_window,
                (resident_after_first - resident_empty_window) / c.records);
    std::printf("    peak resident, first run         %8.1f MiB (%.1f MiB before it)\n",
                peak_after_first, peak_before);
    if (deleted > 0)
        std::printf("    deleting %d of them at once      %8.1f ms (target: well under 1000 ms)\n",
                    deleted, deletion_ms);
    std::fflush(stdout);
}

void run()
{
    const QString only = qEnvironmentVariable(CASE_VARIABLE);
    for (const Case &c : CASES) {
        if (only == QLatin1String(c.label)) {
            measure_in_this_process(c);
            return;
        }
    }
    const QString wanted = qEnvironmentVariable(ONLY_VARIABLE);
    for (const Case &c : CASES) {
        if (!wanted.isEmpty() && !wanted.contains(QLatin1String(c.label)))
            continue;
        QTemporaryDir dir;
        write_fixture(dir.path(), c);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(DIR_VARIABLE, dir.path());
        env.insert(CASE_VARIABLE, c.label);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"restore"});
        child.waitForFinished(-1);
        // The child's own "== restore" header is left out.
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (!line.isEmpty() && !line.startsWith("== "))
                std::printf("%s\n", line.constData());
        }
        std::fflush(stdout);
    }
}

const BenchmarkRegistration registration("restore", run);

} // namespace
