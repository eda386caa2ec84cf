#include "bench_util.h"
#include "core/memory_release.h"

#include <QApplication>
#include <cstdio>

// Prints figures; asserts nothing. Each benchmark adds itself to the list below.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program does, so that memory figures are its own.
    keep_freed_memory_small();
    QApplication app(argc, argv);
    const QStringList only = app.arguments().mid(1);
    int ran = 0;
    for (const Benchmark &b : benchmarks()) {
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(b.name)))
            continue;
        // A child re-run of one benchmark prints under its parent's heading.
        if (qEnvironmentVariableIsEmpty("TOREBINA_BENCH_CHILD"))
            std::printf("== %s\n", b.name);
        std::fflush(stdout);
        b.run();
        ++ran;
    }
    if (ran == 0)
        std::printf("no benchmark matched\n");
    return 0;
}
