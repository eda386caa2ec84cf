#pragma once

#include <QString>

#include <stdexcept>

// Thrown by platform backends; callers catch it where the failure arises and print its message.
class PlatformError : public std::runtime_error
{
public:
    explicit PlatformError(const QString &message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromStdString(what()); }
};

// The message of any exception, for a diagnostic line.
inline QString error_text(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}
