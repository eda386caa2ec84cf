#include "bench_util.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>

namespace {

double status_mib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QString text = QString::fromLatin1(status.readAll());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("%1:\\s+(\\d+) kB").arg(QLatin1String(field)))
            .match(text);
    return m.hasMatch() ? m.captured(1).toDouble() / 1024.0 : 0;
}

} // namespace

double peak_resident_mib()
{
    return status_mib("VmHWM");
}

double resident_mib()
{
    return status_mib("VmRSS");
}

void with_openmp_thread_limit(const char *benchmark_name, const std::function<void()> &measure)
{
    if (qgetenv("OMP_THREAD_LIMIT") == "1") {
        measure();
        return;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("TOREBINA_BENCH_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    child.setStandardErrorFile(QProcess::nullDevice());
    std::fflush(stdout);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(benchmark_name)});
    child.waitForFinished(600000);
}
