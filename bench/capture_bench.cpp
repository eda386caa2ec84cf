#include "bench_util.h"
#include "capture/capture_geometry.h"
#include "capture/cursor_compositor.h"
#include "capture/lanczos.h"
#include "capture/ocr_engines.h"
#include "capture/ocr_worker.h"
#include "capture/png_writer.h"
#include "capture/recording_session.h"
#include "platform/facilities.h"
#include "platform/tesseract/tesseract_backend.h"
#include "platform/xcursor/xcursor_source.h"
#include "records/history_format.h"
#include "records/record_store.h"
#include "settings/configuration.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFont>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// A 1920 x 1080 desktop of flat UI: overlapping windows with title bars and lines of text.
QImage flat_ui_desktop()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(0x3a, 0x6e, 0xa5));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(13);
    p.setFont(font);
    for (int w = 0; w < 4; ++w) {
        const QRect r(60 + w * 430, 80 + w * 90, 760, 560);
        p.fillRect(r, QColor(0xf0, 0xf0, 0xf0));
        p.fillRect(QRect(r.x(), r.y(), r.width(), 28), QColor(0xdd, 0xdd, 0xdd));
        p.setPen(Qt::black);
        p.drawText(r.x() + 10, r.y() + 19,
                   QStringLiteral("ファイル 編集 表示 ウィンドウ %1").arg(w));
        for (int line = 0; line < 24; ++line)
            p.drawText(r.x() + 20, r.y() + 50 + line * 20,
                       QStringLiteral("項目 %1: The quick brown fox jumps over 日本語のテキスト")
                           .arg(line));
        p.setPen(QColor(0x88, 0x88, 0x88));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    p.fillRect(QRect(520, 440, 80, 30), QColor(0xe0, 0xe0, 0xe0));
    p.setPen(Qt::black);
    p.drawText(QRect(440, 380, 120, 40), Qt::AlignCenter, QStringLiteral("保存"));
    return image;
}

struct Stages
{
    std::vector<double> crop, cursor, png, ocr_image, ocr, append, total;
};

void stage_runs(const QImage &screen, const CaptureRect &rect, QPoint click, Facilities &f,
                Stages &s, int runs)
{
    QTemporaryDir dir;
    HistoryFile history(dir.filePath(QStringLiteral("history.txt")));
    for (int i = 0; i < runs; ++i) {
        QImage crop;
        QElapsedTimer t;
        t.start();
        const QRect box = clamp_capture_rect(rect, screen.size());
        crop = box == screen.rect() ? screen : screen.copy(box);
        s.crop.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        crop = draw_cursor_on_image(crop, click.x(), click.y(), box.x(), box.y(), *f.cursor_source);
        s.cursor.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        write_record_image(dir.filePath(QStringLiteral("%1.png").arg(i)),
                           encode_png(crop).value_or(QByteArray()));
        s.png.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        const QImage image = strip_ocr_image(screen, click.x(), click.y());
        s.ocr_image.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        run_tesseract_ocr(image, *f.tesseract);
        s.ocr.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        history.append(*parse_history_line(QStringLiteral("001\tL-Click\t保存")));
        s.append.push_back(t.nsecsElapsed() / 1e6);
    }
}

// From run() starting to finished_signal, through a real worker.
std::vector<double> worker_runs(RecordStore &store, const ConfigMap &config, Facilities &f,
                                const QImage &screen, const CaptureRect &rect, QPoint click,
                                int runs)
{
    std::vector<double> out;
    for (int i = 0; i < runs; ++i) {
        OcrWorker worker({f, store}, store.take_next_number(),
                         {screen, int(rect.start_x), int(rect.start_y), int(rect.end_x),
                          int(rect.end_y), click.x(), click.y(), QStringLiteral("L-Click"),
                          CaptureSettings::from(config)});
        QElapsedTimer t;
        qint64 done = 0;
        QObject::connect(
            &worker, &QThread::started, &worker, [&] { t.start(); }, Qt::DirectConnection);
        QObject::connect(
            &worker, &OcrWorker::finished_signal, &worker, [&] { done = t.nsecsElapsed(); },
            Qt::DirectConnection);
        worker.start();
        worker.wait();
        out.push_back(done / 1e6);
    }
    return out;
}

void print_stages(const char *title, const Stages &s)
{
    std::printf("%s\n", title);
    std::printf("  crop            %7.3f ms\n", median_ms(s.crop));
    std::printf("  arrow           %7.3f ms\n", median_ms(s.cursor));
    std::printf("  png save        %7.3f ms\n", median_ms(s.png));
    std::printf("  ocr image       %7.3f ms\n", median_ms(s.ocr_image));
    std::printf("  tesseract       %7.3f ms\n", median_ms(s.ocr));
    std::printf("  history append  %7.3f ms\n", median_ms(s.append));
    std::printf("  worker total    %7.3f ms  (run() start to finished_signal)\n",
                median_ms(s.total));
}

void measure()
{
    const TesseractProbe tesseract = probe_tesseract();
    if (!tesseract.engine) {
        std::printf("skipped: %s\n", qPrintable(tesseract.failure));
        return;
    }
    Facilities f = Facilities::absent();
    f.tesseract = tesseract.engine;
    f.cursor_source = make_arrow_cursor_source();

    QTemporaryDir cwd;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    Configuration configuration;
    configuration.current_config.set(QStringLiteral("use_uia"), QStringLiteral("False"));
    RecordStore store;

    const QImage screen = flat_ui_desktop();
    const QPoint click(500, 400);
    Stages small;
    stage_runs(screen, rect_around_click(500, 400, 80, 30), click, f, small, 30);
    small.total = worker_runs(store, configuration.current_config, f, screen,
                              rect_around_click(500, 400, 80, 30), click, 30);
    print_stages("(a) 80 x 30 capture, caption by pooled Tesseract (target: total < 60 ms)", small);

    Stages whole;
    stage_runs(screen, {0, 0, 1920, 1080}, click, f, whole, 10);
    whole.total =
        worker_runs(store, configuration.current_config, f, screen, {0, 0, 1920, 1080}, click, 10);
    print_stages("(b) 1920 x 1080 desktop capture, caption by pooled Tesseract", whole);

    QByteArray qt_bytes;
    const auto qt_default = time_runs(10, [&] {
        qt_bytes.clear();
        QBuffer buffer(&qt_bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "png").write(screen);
    });
    std::optional<QByteArray> ours;
    const auto tuned = time_runs(10, [&] { ours = encode_png(screen); });
    std::printf("png of 1920 x 1080 flat UI\n");
    std::printf("  Qt's writer, defaults   %7.2f ms  %8lld bytes\n", median_ms(qt_default),
                qlonglong(qt_bytes.size()));
    std::printf("  zlib 1, Sub filter      %7.2f ms  %8lld bytes  (%.2fx the time, %+.1f%% size)\n",
                median_ms(tuned), qlonglong(ours ? ours->size() : 0),
                median_ms(tuned) / median_ms(qt_default),
                100.0 * (double(ours ? ours->size() : 0) / double(qt_bytes.size()) - 1.0));

    // The GUI thread's share of a capture: the queued slot makes and starts the worker.
    Facilities quiet = Facilities::absent();
    RecordingSession session(configuration, store, quiet);
    configuration.current_config.set(QStringLiteral("use_ocr"), QStringLiteral("False"));
    const auto slot = time_runs(30, [&] {
        session.trigger_ocr_task({screen, 0, 0, 1920, 1080, 500, 400, QStringLiteral("L-Click"),
                                  CaptureSettings::from(configuration.current_config)});
    });
    while (!session.running_workers().isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::printf("GUI thread per 1920 x 1080 capture (trigger_ocr_task)  median %.3f ms  max %.3f "
                "ms  (target < 2 ms)\n",
                median_ms(slot), *std::max_element(slot.begin(), slot.end()));
    QDir::setCurrent(previous);
}

void run()
{
    with_openmp_thread_limit("capture", measure);
}

const BenchmarkRegistration registration("capture", run);

} // namespace
