#pragma once

#include <QString>
#include <stdexcept>

// A failure that ends an export; the caller prints its message as one diagnostic line.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &message) : std::runtime_error(message.toStdString()) {}
};
