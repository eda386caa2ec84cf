#pragma once

#include "cursor_position.h"
#include "cursor_source.h"
#include "desktop_setup.h"
#include "file_opener.h"
#include "frame_window.h"
#include "input_hooks.h"
#include "ocr_engine.h"
#include "paint_program.h"
#include "screen_grabber.h"
#include "uia_client.h"
#include "window_system.h"

#include <QStringList>
#include <memory>

// The optional facilities, decided once at start-up and unchanged afterwards. Every backend
// pointer is set; an absent facility is a null backend, which answers that it is not available.
struct Facilities
{
    std::shared_ptr<CursorPosition> cursor_position;
    std::shared_ptr<InputHooks> input_hooks;

    // Qt's image classes are the image library: there is no backend to ask, so it is a switch
    // (TOREBINA_DISABLE=image turns it off). The grabber is a facility of its own, since a
    // session without X11 still decodes and shows stored images.
    bool has_image_library = false;
    std::shared_ptr<ScreenGrabber> screen_grabber;

    // Windows' own OCR runtime; it cannot exist on this system, so it is never probed here.
    std::shared_ptr<OcrEngine> windows_ocr;
    std::shared_ptr<OcrEngine> tesseract;
    std::shared_ptr<UiaClient> uia_client;

    // The window-manager queries (window at a point, its top level, its rectangle).
    std::shared_ptr<WindowSystem> window_system;

    // Always set: the desktop's own frame where it draws one (GNOME Shell on Wayland), else the
    // toolkit's own placement until probe_frame_window() finds a better one.
    std::shared_ptr<FrameWindow> frame_window;

    // Always set: what the desktop lacks before anything can be recorded, said in the window.
    std::shared_ptr<DesktopSetup> desktop_setup;

    // Always set: a missing arrow image is not a missing facility.
    std::shared_ptr<CursorSource> cursor_source;

    // Always set: the editor is looked for when an edit starts, and its absence is that edit's
    // failure.
    std::shared_ptr<PaintProgram> paint_program;

    // Always set, and not probed: whether a file can be opened is known only when it is tried.
    std::shared_ptr<FileOpener> file_opener;

    // Every facility absent, with null backends (the image library stays present).
    static Facilities absent();
};

// Probes every facility in a fixed order and prints one diagnostic line for each absent one
// (none for the window-manager queries). In a Wayland session the global facilities come from
// GNOME Shell's extension or not at all, and the choice of how the window reaches the screen is
// made here: so it runs before the QApplication is made. The environment variable
// TOREBINA_DISABLE, a comma-separated list of cursor, hooks, image, grabber, tesseract, uia,
// windows or "all", forces facilities absent.
Facilities probe_facilities();

// The frame window: the desktop's own when probe_facilities() found one, else the one for the
// platform the application runs on. Needs the application to exist, so it is chosen after
// probe_facilities().
std::shared_ptr<FrameWindow> probe_frame_window(const Facilities &facilities);

// The facility names that TOREBINA_DISABLE holds.
QStringList disabled_facilities_from_environment();
