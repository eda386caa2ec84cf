#pragma once

#include <QString>
#include <QStringList>

// Background and drawing failures become one line on standard output, "label: message".
// Lines from several threads never interleave.
void print_diagnostic(const QString &line);
void print_diagnostic(const QString &label, const QString &message);

// While alive, diagnostic lines are collected here instead of being printed (tests).
class ScopedDiagnosticCapture
{
public:
    ScopedDiagnosticCapture();
    ~ScopedDiagnosticCapture();
    ScopedDiagnosticCapture(const ScopedDiagnosticCapture &) = delete;
    ScopedDiagnosticCapture &operator=(const ScopedDiagnosticCapture &) = delete;

    QStringList lines() const;

private:
    friend void print_diagnostic(const QString &line);
    void append(const QString &line);
    QStringList captured;
};
