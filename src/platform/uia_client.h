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
    // The deepest element at a screen point, in the application that owns the topmost window
    // there (popups included), or nullptr when there is none.
    virtual UiaElementPtr element_from_point(int x, int y) = 0;
    // The same in the windows of one application (a process id), for callers that know the
    // application without asking the window system; x and y are in the coordinates that the
    // application reports its extents in.
    virtual UiaElementPtr element_in_application(qint64 pid, int x, int y) = 0;
    // Tells the applications on the accessibility bus that an assistive technology reads them,
    // as a screen reader does when it starts: Chromium builds its tree only then. Called when
    // recording starts, never on the GUI thread.
    virtual void announce() {}
    // The control type under its UI Automation name, such as "Header" or "HeaderItem".
    virtual QString control_type_name(const UiaElement &element) = 0;
    virtual UiaElementPtr parent(const UiaElement &element) = 0;
    virtual QStringList text_list(const UiaElement &element) = 0;
    virtual std::optional<QString> legacy_value(const UiaElement &element) = 0;
    virtual std::optional<QString> window_text(const UiaElement &element) = 0;
};
