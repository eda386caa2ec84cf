#pragma once

#include "platform/uia_client.h"
#include "platform/window_system.h"

#include <memory>

// The accessibility client over AT-SPI (libatspi). The accessibility tree has no stacking
// order, so the element at a point is searched only in the application that owns the topmost
// X window there. libatspi is not thread-safe: every call into it holds one process-wide lock,
// and its incoming bus messages are handled under that lock too (see the constructor).
// Must not run on the GUI thread: the program's own widgets answer from there, so looking them
// up from it waits for itself (measured: 11 s, then nothing).
class AtspiUiaClient : public UiaClient
{
public:
    // Call after a successful atspi_init(). Moves libatspi's bus handling from the default
    // GLib main context, which Qt's GUI thread runs, to a private one that lookups drain:
    // otherwise the GUI thread would run libatspi's message filters beside the workers.
    explicit AtspiUiaClient(std::shared_ptr<WindowSystem> windows);

    UiaElementPtr element_from_point(int x, int y) override;
    // Column and row headers are "HeaderItem", a document header is "Header"; other roles keep
    // their AT-SPI names ("push button", "table cell", ...).
    QString control_type_name(const UiaElement &element) override;
    UiaElementPtr parent(const UiaElement &element) override;
    // The accessible name, then the text content where the element offers text (once, when it
    // repeats the name; never for a password field).
    QStringList text_list(const UiaElement &element) override;
    // The value interface's value as text, else an editable text's content; nothing without
    // either.
    std::optional<QString> legacy_value(const UiaElement &element) override;
    // The accessible description: Qt and GTK fill it from the tooltip, which is what names an
    // icon-only control.
    std::optional<QString> window_text(const UiaElement &element) override;

private:
    std::shared_ptr<WindowSystem> windows;
};
