#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// An element of the accessibility tree; the backend decides what it holds.
class UiaElement
{
public:
    virtual ~UiaElement() = default;
};

using UiaElementPtr = std::shared_ptr<UiaElement>;

// The accessibility client that the caption probe reads. Every operation may throw
// PlatformError. Lookups run on the calling (worker) thread.
class UiaClient
{
public:
    virtual ~UiaClient() = default;
    // Whether the facility is there; a null backend answers that it is not.
    virtual bool available() const { return true; }
    // The deepest element at a screen point, or nullptr when there is none.
    virtual UiaElementPtr element_from_point(int x, int y) = 0;
    // The control type under its UI Automation name, such as "Header" or "HeaderItem".
    virtual QString control_type_name(const UiaElement &element) = 0;
    virtual UiaElementPtr parent(const UiaElement &element) = 0;
    virtual QStringList text_list(const UiaElement &element) = 0;
    virtual std::optional<QString> legacy_value(const UiaElement &element) = 0;
    virtual std::optional<QString> window_text(const UiaElement &element) = 0;
};
