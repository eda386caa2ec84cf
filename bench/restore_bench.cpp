#include "app/main_window.h"
#include "bench_util.h"
#include "capture/recording_session.h"
#include "platform/facilities.h"
#include "records/record_format.h"
#include "records/record_store.h"
#include "settings/configuration.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QSplitter>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

struct Case
{
    const char *label;
    int records;
    QSize size;
    const char *targets;
};

const Case CASES[] = {
    {"a", 999, {80, 30}, "targets: restore < 1000 ms, sizing pass < 50 ms"},
    {"b", 100, {1920, 1080}, "no target yet"},
};

const char DIR_VARIABLE[] = "TOREBINA_RESTORE_BENCH_DIR";
const char CASE_VARIABLE[] = "TOREBINA_RESTORE_BENCH_CASE";

// Something like a desktop: flat panels, a title bar, lines of text.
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
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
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
        lines += make_record_line(seq, "L-Click", QStringLiteral("ボタン %1").arg(n)).toUtf8();
        lines += '\n';
    }
    QFile history(root + "/history/history.txt");
    if (history.open(QIODevice::WriteOnly))
        history.write(lines);
}

// One process per case, so that its peak resident memory is its own.
void measure_in_this_process(const Case &c)
{
    QDir::setCurrent(qEnvironmentVariable(DIR_VARIABLE));
    const Facilities facilities = Facilities::absent();
    const double peak_before = peak_resident_mib();

    std::vector<double> restores;
    std::vector<double> settles;
    std::vector<double> same_height;
    std::vector<double> new_height;
    double peak_after_first = 0;
    for (int run = 0; run < 3; ++run) {
        Configuration configuration;
        RecordStore store;
        RecordingSession session(configuration, store, facilities);
        auto window = std::make_unique<MainWindow>(configuration, store, session, facilities);
        window->show();
        QApplication::processEvents();
        restores.push_back(time_runs(1, [&] { window->restore_history(); })[0]);
        settles.push_back(time_runs(1, [] { QApplication::processEvents(); })[0]);
        if (store.thumbnail_refs().size() != c.records)
            std::printf("  restored %lld of %d records\n",
                        static_cast<long long>(store.thumbnail_refs().size()), c.records);

        const auto same = time_runs(5, [&] { window->adjust_thumbnails_by_sash(); });
        same_height.insert(same_height.end(), same.begin(), same.end());
        auto *splitter = window->findChild<QSplitter *>(QStringLiteral("splitter"));
        const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
        for (int pane : {150, 230, 190, 270, 170}) {
            splitter->setSizes({total - pane, pane});
            QApplication::processEvents();
            new_height.push_back(time_runs(1, [&] { window->adjust_thumbnails_by_sash(); })[0]);
        }
        if (run == 0)
            peak_after_first = peak_resident_mib();
    }
    std::printf("(%s) %d records of %dx%d px (%s)\n", c.label, c.records, c.size.width(),
                c.size.height(), c.targets);
    std::printf("    restore                   median %8.1f ms of %zu\n", median_ms(restores),
                restores.size());
    std::printf("    events after the restore  median %8.1f ms of %zu\n", median_ms(settles),
                settles.size());
    std::printf("    sizing pass, same height  median %8.1f ms of %zu\n", median_ms(same_height),
                same_height.size());
    std::printf("    sizing pass, new height   median %8.1f ms of %zu\n", median_ms(new_height),
                new_height.size());
    std::printf("    peak resident, first run         %8.1f MiB (%.1f MiB before it)\n",
                peak_after_first, peak_before);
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
    for (const Case &c : CASES) {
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
