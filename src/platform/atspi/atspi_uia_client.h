#pragma once

#include "platform/uia_client.h"
#include "platform/window_system.h"

#include <QPoint>
#include <QRect>
#include <atspi/atspi.h>
#include <map>
#include <memory>
#include <optional>

// The accessibility client over AT-SPI (libatspi). The accessibility tree has no stacking
// order, so the element at a point is searched only in the application that owns the topmost
// window there. libatspi is not thread-safe: every call into it holds one process-wide lock,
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
    AtspiUiaClient(const AtspiUiaClient &) = delete;
    AtspiUiaClient &operator=(const AtspiUiaClient &) = delete;

    UiaElementPtr element_from_point(int x, int y) override;
    UiaElementPtr element_in_application(qint64 pid, int x, int y) override;
    // Asks every application but this one for its attributes, as Orca does when it starts:
    // measured with Chromium 156, that request (not the bus's IsEnabled or ScreenReaderEnabled,
    // nor the desktop's toolkit-accessibility setting) makes it build its tree, within about a
    // second.
    void announce() override;
    // Column and row headers are "HeaderItem", a document header is "Header"; other roles keep
    // their AT-SPI names ("push button", "table cell", ...).
    QString control_type_name(const UiaElement &element) override;
    UiaElementPtr parent(const UiaElement &element) override;
    // The accessible name, then the text where the element offers text: the line under the
    // point it was found at (a text view holds a whole document), or the whole text when it is
    // one short line; never for a password field.
    QStringList text_list(const UiaElement &element) override;
    // The value interface's value as text, else an editable text's line under the point, as in
    // text_list; nothing without either.
    std::optional<QString> legacy_value(const UiaElement &element) override;
    // The accessible description: Qt and GTK fill it from the tooltip, which is what names an
    // icon-only control.
    std::optional<QString> window_text(const UiaElement &element) override;

private:
    // frame: the topmost window's rectangle at the point; popup: that window is a popup; point
    // and frame in coords (the window's own for a native Wayland client).
    UiaElementPtr element_in(qint64 pid, QPoint point, const std::optional<QRect> &frame,
                             bool popup, AtspiCoordType coords);

    // Announces one application unless done before; true when this asked it.
    bool announce_to(AtspiAccessible *application, qint64 pid);

    std::shared_ptr<WindowSystem> windows;
    // When each application (by process id) was asked, on the monotonic clock in milliseconds;
    // read and written under the AT-SPI lock.
    std::map<qint64, qint64> announced_at_ms;
};
