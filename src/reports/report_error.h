#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

// Hears how a report's opening ended: the line that is printed for it.
using ReportTold = std::function<void(const QString &line)>;

// A failure that ends an export; the caller prints its message as one diagnostic line.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &message) : std::runtime_error(message.toStdString()) {}
};
