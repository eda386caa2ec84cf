#include "bench_util.h"
#include "capture/caption.h"
#include "capture/ocr_caption.h"
#include "capture/ocr_engines.h"
#include "capture/ocr_image.h"
#include "capture/ocr_worker.h"
#include "capture/uia_probe.h"
#include "e2e/e2e_common.h"
#include "fixtures/caption_cases.h"
#include "platform/tesseract/tesseract_backend.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <iterator>

namespace {

// Captions that OCR reads from real controls: the fixture window's caption controls
// (tests/fixtures/caption_cases.h) are clicked one by one while the program records with the
// accessibility reader off and the frame shown, on the test desktop
// (scripts/test-desktop.sh build/test/bench/bench captions).

struct Reading
{
    QString caption;
    double ms = 0;
};

struct CaseResult
{
    QString expected; // as the default caption cleaning leaves it: without white space
    bool japanese = false;
    QString caption;      // what the program wrote
    Reading reading;      // this process, the program's reading of the strip the program dumped
    Reading baseline;     // this process, the earlier reading of the same grab (frame included)
    int frame_pixels = 0; // pixels of the frame's colour in the strip the program read
};

bool is_japanese(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x3000)
            return true;
    }
    return false;
}

QString without_spaces(const QString &text)
{
    return remove_all_whitespace(text);
}

// The strip OCR read before the frame was kept out of it: the 120 x 40 box of the grab at
// twice its size, recognised whole.
Reading baseline_reading(OcrEngine &engine, const QImage &screen, QPoint click)
{
    QElapsedTimer timer;
    timer.start();
    const QImage image = strip_ocr_image(screen, click.x(), click.y());
    const QString text = trim_text(run_tesseract_ocr(image, engine));
    Reading r;
    r.ms = timer.nsecsElapsed() / 1e6;
    r.caption = clean_caption(text, click.x(), click.y(), true);
    return r;
}

// The program's reading of the strip it dumped: the frame already put aside there.
Reading strip_reading(OcrEngine &engine, const QImage &box, QPoint click)
{
    QElapsedTimer timer;
    timer.start();
    const QString text =
        run_tesseract_strip_ocr(strip_text_image(box), QPoint(box.width(), box.height()), engine);
    Reading r;
    r.ms = timer.nsecsElapsed() / 1e6;
    r.caption = clean_caption(is_readable_text(text) ? trim_text(text) : QString(), click.x(),
                              click.y(), true);
    return r;
}

void print_rates(const char *label, const std::vector<CaseResult> &results,
                 const std::function<QString(const CaseResult &)> &caption)
{
    for (const bool japanese : {false, true}) {
        int total = 0, exact = 0, contains = 0;
        for (const CaseResult &r : results) {
            if (r.japanese != japanese)
                continue;
            ++total;
            const QString got = caption(r);
            exact += got == r.expected;
            contains += got.contains(r.expected);
        }
        if (total == 0)
            continue;
        std::printf("%-34s %-9s %3d/%-3d exact (%5.1f %%)  %3d/%-3d contain (%5.1f %%)\n", label,
                    japanese ? "Japanese" : "English", exact, total, 100.0 * exact / total,
                    contains, total, 100.0 * contains / total);
    }
}

void measure()
{
    Screen screen;
    if (!screen.available()) {
        std::printf("skipped: no screen (%s); run it through scripts/test-desktop.sh\n",
                    qPrintable(screen.failure()));
        return;
    }
    const TesseractProbe probe = probe_tesseract();
    if (!probe.engine) {
        std::printf("skipped: %s\n", qPrintable(probe.failure));
        return;
    }
    FixtureApp fixture({QStringLiteral("--captions")});
    if (!fixture.ready()) {
        std::printf("skipped: the fixture window did not start\n");
        return;
    }
    QTemporaryDir dumps;
    // To look at the strips the program read afterwards.
    dumps.setAutoRemove(qEnvironmentVariableIsEmpty("TOREBINA_BENCH_KEEP_STRIPS"));
    TorebinaProcess app({QStringLiteral("use_uia = False"),
                         QStringLiteral("capture_cursor = False"),
                         QStringLiteral("win_geometry = 640x400+1260+600")},
                        {QStringLiteral("TOREBINA_DUMP_OCR_DIR=") + dumps.path()});
    const std::optional<QRect> start =
        app.started() ? wait_for_toggle(screen, START_GREEN) : std::nullopt;
    if (!start || !press_toggle(centre(*start)) || !wait_for_toggle(screen, STOP_RED)) {
        std::printf("skipped: the program did not start recording\n");
        return;
    }
    activate_window(fixture.window_id());
    // To look at the controls as the program sees them.
    if (const QString path = qEnvironmentVariable("TOREBINA_BENCH_SCREENSHOT"); !path.isEmpty())
        screen.grab().save(path);

    std::vector<CaseResult> results;
    int index = 0;
    for (const CaptionCase &c : CAPTION_CASES) {
        const QString text = QString::fromUtf8(c.text);
        const QRect place = fixture.place(QStringLiteral("case%1").arg(index++));
        const QPoint point = centre(place);
        CaseResult result;
        result.expected = without_spaces(text);
        result.japanese = is_japanese(text);
        const qsizetype lines_before = app.history_lines().size();
        std::optional<QImage> shown;
        if (move_pointer(point))
            shown = wait_for_steady_screen(screen, click_box(point), click_box(point));
        if (!shown || !click(1) ||
            !wait_until([&] { return app.history_lines().size() > lines_before; }, DEADLINE_MS)) {
            std::printf("no record for %s\n", c.text);
            results.push_back(result);
            continue;
        }
        if (c.control == CaptionControl::MenuItem)
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        const QString line = app.history_lines().last();
        result.caption = line.section(u'\t', 2);
        result.baseline = baseline_reading(*probe.engine, *shown, point);
        const QImage box(dumps.filePath(line.section(u'\t', 0, 0) + QStringLiteral("_box.png")));
        if (!box.isNull()) {
            result.frame_pixels = count_colour(box, FRAME_RED, box.rect());
            // The strip is 120 x 40 around the click away from the screen's edges.
            result.reading = strip_reading(*probe.engine, box, point);
        }
        results.push_back(result);
    }

    const int english = int(std::count_if(results.begin(), results.end(),
                                          [](const CaseResult &r) { return !r.japanese; }));
    std::printf("%d English and %d Japanese controls, accessibility reader off, frame shown\n",
                english, int(results.size()) - english);
    print_rates("program, end to end", results, [](const CaseResult &r) { return r.caption; });
    print_rates("program's reading, in this process", results,
                [](const CaseResult &r) { return r.reading.caption; });
    print_rates("baseline: 2x colour, whole strip", results,
                [](const CaseResult &r) { return r.baseline.caption; });
    for (const bool japanese : {false, true}) {
        std::vector<double> times, baseline_times;
        for (const CaseResult &r : results) {
            if (r.japanese != japanese)
                continue;
            times.push_back(r.reading.ms);
            baseline_times.push_back(r.baseline.ms);
        }
        std::printf("median OCR time per caption, %-8s %6.2f ms (baseline %6.2f ms)\n",
                    japanese ? "Japanese" : "English", median_ms(times), median_ms(baseline_times));
    }
    const int framed = int(std::count_if(results.begin(), results.end(),
                                         [](const CaseResult &r) { return r.frame_pixels > 0; }));
    std::printf("strips read with pixels of the frame in them: %d of %d\n", framed,
                int(results.size()));
    if (!dumps.autoRemove())
        std::printf("strips kept in %s\n", qPrintable(dumps.path()));
    std::printf("misread by the program (expected -> written):\n");
    for (const CaseResult &r : results) {
        if (r.caption != r.expected)
            std::printf("  %s -> %s\n", qPrintable(r.expected), qPrintable(r.caption));
    }
}

void run()
{
    with_openmp_thread_limit("captions", measure);
}

const BenchmarkRegistration registration("captions", run);

} // namespace
