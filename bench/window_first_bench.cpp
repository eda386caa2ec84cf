#include "bench_util.h"
#include "e2e/e2e_common.h"
#include "e2e/torebina_process.h"

#include <QElapsedTimer>
#include <cstdio>
#include <optional>

namespace {

// From the program's start to its window on screen, with Tesseract as the program finds it and
// with Tesseract switched off, taken in turns so that both see the same load. Run on the test
// desktop: scripts/test-desktop.sh build/test/bench/bench window_first.

std::optional<double> start_to_window(Screen &screen, const QStringList &environment)
{
    QElapsedTimer timer;
    timer.start();
    TorebinaProcess app(QStringList{QStringLiteral("capture_cursor = False")}, environment);
    if (!app.started() || !wait_for_toggle(screen, START_GREEN)) {
        std::printf("%s\n", qPrintable(app.take_output(200).join(u'\n')));
        return std::nullopt;
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    return ms;
}

void wait_until_gone(Screen &screen)
{
    wait_until(
        [&] {
            const QImage image = screen.grab();
            return !colour_bounds(image, START_GREEN, image.rect());
        },
        DEADLINE_MS);
}

void run()
{
    Screen screen;
    if (!screen.available()) {
        std::printf("window first: no screen (%s)\n", qPrintable(screen.failure()));
        return;
    }
    const QStringList without = {QStringLiteral("TOREBINA_DISABLE=tesseract")};
    std::vector<double> with_tesseract, without_tesseract;
    for (int round = 0; round < 7; ++round) {
        for (const bool disabled : {false, true}) {
            const std::optional<double> ms =
                start_to_window(screen, disabled ? without : QStringList());
            wait_until_gone(screen);
            if (!ms) {
                std::printf("window first: the window did not show\n");
                return;
            }
            (disabled ? without_tesseract : with_tesseract).push_back(*ms);
        }
    }
    const double with_ms = median_ms(with_tesseract);
    const double without_ms = median_ms(without_tesseract);
    std::printf("start to window, Tesseract on     median %.0f ms\n", with_ms);
    std::printf("start to window, Tesseract off    median %.0f ms\n", without_ms);
    std::printf("ratio                             %.2f\n", with_ms / without_ms);
}

const BenchmarkRegistration registration("window_first", run);

} // namespace
