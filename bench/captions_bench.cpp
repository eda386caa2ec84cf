#include "bench_util.h"
#include "capture/caption.h"
#include "capture/capture_geometry.h"
#include "capture/lanczos.h"
#include "capture/ocr_caption.h"
#include "capture/ocr_engines.h"
#include "capture/ocr_image.h"
#include "capture/ocr_worker.h"
#include "capture/uia_probe.h"
#include "e2e/e2e_common.h"
#include "fixtures/caption_cases.h"
#include "platform/tesseract/tesseract_backend.h"
#include "platform/tesseract/tesseract_engine_pool.h"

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

// Counts the second readings of a strip: the widened strip's and the Japanese model's come on
// top of the first, each at the cost of a recognition.
class CountingEngine : public OcrEngine
{
public:
    explicit CountingEngine(OcrEngine &engine) : engine(engine) {}
    int words = 0;
    int careful = 0;
    int japanese = 0;
    QString recognize(const QImage &image) override { return engine.recognize(image); }
    QList<OcrWord> recognize_words(const QImage &image) override
    {
        ++words;
        return engine.recognize_words(image);
    }
    QList<OcrWord> recognize_careful_words(const QImage &image) override
    {
        ++careful;
        return engine.recognize_careful_words(image);
    }
    QList<OcrWord> recognize_japanese_words(const QImage &image) override
    {
        ++japanese;
        return engine.recognize_japanese_words(image);
    }

private:
    OcrEngine &engine;
};

// How many times each strip is read before and after, in turns: the median of a strip's times
// counts, so that a moment of load from elsewhere on the machine does not.
constexpr int TIMING_ROUNDS = 5;

struct CaseResult
{
    QString expected; // as the default caption cleaning leaves it
    bool japanese = false;
    QString caption; // what the program wrote
    Reading reading; // this process, the program's reading of the rows the program dumped
    // This process, on the same frame-free strip: Debian's language data, the 120 x 40 strip
    // read once, binarised at twice its size.
    Reading before;
    Reading baseline;     // this process, the earliest reading of the same grab (frame included)
    int frame_pixels = 0; // pixels of the frame's colour in the strip the program read
    bool widened = false;       // the program's reading read a widened strip as well
    bool careful_read = false;  // and the careful models' reading
    bool japanese_read = false; // and the Japanese model's reading
    // What the program dumped, to be read once all controls are clicked: the reading in this
    // process would otherwise share the machine with the program's own work on the record.
    QImage box, band;
    QRect box_in_band;
    QPoint click, click_in_band;
};

bool is_japanese(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x3000)
            return true;
    }
    return false;
}

QString as_cleaned(const QString &text)
{
    return remove_unneeded_spaces(text);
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

Reading cleaned(const QString &text, QPoint click, const QElapsedTimer &timer)
{
    Reading r;
    r.ms = timer.nsecsElapsed() / 1e6;
    r.caption = clean_caption(is_readable_text(text) ? trim_text(text) : QString(), click.x(),
                              click.y(), true);
    return r;
}

// The program's reading of the rows it dumped around the click (the frame already put aside
// there): the strip, and a widened one when the text runs on beyond it.
Reading strip_reading(OcrEngine &engine, const QImage &band, const QRect &box_in_band, QPoint click,
                      QPoint click_in_band)
{
    QElapsedTimer timer;
    timer.start();
    const QString text =
        run_tesseract_strip_ocr(ocr_strip_in_band(band, box_in_band, click_in_band), engine);
    return cleaned(text, click, timer);
}

// The reading before the models from npm, the widened strip, check boxes, plates beside frames
// and the Japanese model's second reading, on the same strip. The caption is picked from the
// words as today: the wider gap allowed in lines of CJK and Latin words is in it.
Reading reading_before(OcrEngine &debian, const QImage &box, QPoint click)
{
    QElapsedTimer timer;
    timer.start();
    const QImage image =
        binarised_text_image(lanczos_resize(box, 2 * box.width(), 2 * box.height()), 0);
    const QString text =
        caption_from_words(debian.recognize_words(image), QPoint(box.width(), box.height()));
    return cleaned(text, click, timer);
}

void print_rates(const char *label, const std::vector<CaseResult> &results, size_t cases,
                 const std::function<QString(const CaseResult &)> &caption)
{
    for (const bool japanese : {false, true}) {
        int total = 0, exact = 0, contains = 0;
        for (size_t i = 0; i < cases && i < results.size(); ++i) {
            const CaseResult &r = results[i];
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
    const TesseractProbe debian = probe_tesseract({}, {QString::fromLatin1(DEBIAN_LANGUAGE_DATA)});
    if (!probe.engine || !debian.engine) {
        std::printf("skipped: %s\n", qPrintable(probe.engine ? debian.failure : probe.failure));
        return;
    }
    std::printf("language data: %s (before: %s)\n", qPrintable(probe.data_folder),
                qPrintable(debian.data_folder));
    // Read as the program read before: with Tesseract's defaults.
    QString failure;
    const TesseractLibrary *library = TesseractLibrary::load(&failure);
    if (!library) {
        std::printf("skipped: %s\n", qPrintable(failure));
        return;
    }
    TesseractEnginePool before_engine(*library, debian.data_folder,
                                      QByteArray(TESSERACT_LANGUAGES), {},
                                      {.word_lists = true, .inverted_retry = true});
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
        result.expected = as_cleaned(text);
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
        result.baseline = baseline_reading(before_engine, *shown, point);
        const QString number = line.section(u'\t', 0, 0);
        const QImage box(dumps.filePath(number + QStringLiteral("_box.png")));
        const QImage band(dumps.filePath(number + QStringLiteral("_band.png")));
        if (!box.isNull() && !band.isNull()) {
            result.frame_pixels = count_colour(box, FRAME_RED, box.rect());
            const QRect band_rect = ocr_band_around_click(point.x(), point.y(), shown->size());
            result.box = box;
            result.band = band;
            result.box_in_band = ocr_box_around_click(point.x(), point.y(), shown->size())
                                     .translated(-band_rect.topLeft());
            result.click = point;
            result.click_in_band = point - band_rect.topLeft();
        }
        results.push_back(result);
    }

    // Before and after in turns, so that the machine's load weighs on both alike.
    std::vector<std::vector<double>> before_ms(results.size()), after_ms(results.size());
    for (int round = 0; round < TIMING_ROUNDS; ++round) {
        for (size_t i = 0; i < results.size(); ++i) {
            CaseResult &r = results[i];
            if (r.box.isNull())
                continue;
            const Reading before = reading_before(before_engine, r.box, r.click);
            CountingEngine counting(*probe.engine);
            const Reading after =
                strip_reading(counting, r.band, r.box_in_band, r.click, r.click_in_band);
            before_ms[i].push_back(before.ms);
            after_ms[i].push_back(after.ms);
            if (round == 0) {
                r.before = before;
                r.reading = after;
                r.widened = counting.words > 1;
                r.careful_read = counting.careful > 0;
                r.japanese_read = counting.japanese > 0;
            }
        }
    }
    for (size_t i = 0; i < results.size(); ++i) {
        results[i].before.ms = median_ms(before_ms[i]);
        results[i].reading.ms = median_ms(after_ms[i]);
    }

    for (const size_t cases : {std::min(FIRST_CAPTION_CASES, results.size()), results.size()}) {
        const int english = int(std::count_if(results.begin(), results.begin() + qsizetype(cases),
                                              [](const CaseResult &r) { return !r.japanese; }));
        std::printf("%s %zu cases: %d English and %d Japanese controls, accessibility reader off, "
                    "frame shown\n",
                    cases == results.size() ? "all" : "the first", cases, english,
                    int(cases) - english);
        print_rates("program, end to end", results, cases,
                    [](const CaseResult &r) { return r.caption; });
        print_rates("program's reading, in this process", results, cases,
                    [](const CaseResult &r) { return r.reading.caption; });
        print_rates("before: Debian's data, 120 px strip", results, cases,
                    [](const CaseResult &r) { return r.before.caption; });
        print_rates("baseline: 2x colour, whole strip", results, cases,
                    [](const CaseResult &r) { return r.baseline.caption; });
    }
    std::printf("all cases, median of %d readings each:\n", TIMING_ROUNDS);
    for (const bool japanese : {false, true}) {
        std::vector<double> times, before_times, baseline_times;
        for (const CaseResult &r : results) {
            if (r.japanese != japanese || r.box.isNull())
                continue;
            times.push_back(r.reading.ms);
            before_times.push_back(r.before.ms);
            baseline_times.push_back(r.baseline.ms);
        }
        std::printf("median OCR time per caption, %-8s %6.2f ms (before %6.2f ms, %.2fx; "
                    "baseline %6.2f ms)\n",
                    japanese ? "Japanese" : "English", median_ms(times), median_ms(before_times),
                    median_ms(times) / median_ms(before_times), median_ms(baseline_times));
    }
    std::printf("read once more: widened %d, by the careful models %d, by the Japanese model "
                "%d, of %d\n",
                int(std::count_if(results.begin(), results.end(),
                                  [](const CaseResult &r) { return r.widened; })),
                int(std::count_if(results.begin(), results.end(),
                                  [](const CaseResult &r) { return r.careful_read; })),
                int(std::count_if(results.begin(), results.end(),
                                  [](const CaseResult &r) { return r.japanese_read; })),
                int(results.size()));
    const int framed = int(std::count_if(results.begin(), results.end(),
                                         [](const CaseResult &r) { return r.frame_pixels > 0; }));
    std::printf("strips read with pixels of the frame in them: %d of %d\n", framed,
                int(results.size()));
    if (!dumps.autoRemove())
        std::printf("strips kept in %s\n", qPrintable(dumps.path()));
    std::printf("misread by the program or before (case: expected -> written | in this "
                "process | before):\n");
    for (size_t i = 0; i < results.size(); ++i) {
        const CaseResult &r = results[i];
        if (r.caption != r.expected || r.reading.caption != r.expected ||
            r.before.caption != r.expected)
            std::printf("  %2zu: %s -> %s | %s | %s\n", i, qPrintable(r.expected),
                        qPrintable(r.caption), qPrintable(r.reading.caption),
                        qPrintable(r.before.caption));
    }
}

void run()
{
    with_openmp_thread_limit("captions", measure);
}

const BenchmarkRegistration registration("captions", run);

} // namespace
