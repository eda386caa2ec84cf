#include "diagnostics.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex diagnostics_mutex;
ScopedDiagnosticCapture *active_capture = nullptr;
} // namespace

void print_diagnostic(const QString &line)
{
    const std::lock_guard lock(diagnostics_mutex);
    if (active_capture) {
        active_capture->append(line);
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void print_diagnostic(const QString &label, const QString &message)
{
    print_diagnostic(label + QStringLiteral(": ") + message);
}

ScopedDiagnosticCapture::ScopedDiagnosticCapture()
{
    const std::lock_guard lock(diagnostics_mutex);
    active_capture = this;
}

ScopedDiagnosticCapture::~ScopedDiagnosticCapture()
{
    const std::lock_guard lock(diagnostics_mutex);
    active_capture = nullptr;
}

QStringList ScopedDiagnosticCapture::lines() const
{
    const std::lock_guard lock(diagnostics_mutex);
    return captured;
}

void ScopedDiagnosticCapture::append(const QString &line)
{
    captured.append(line);
}
