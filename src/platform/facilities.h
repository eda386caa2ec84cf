#pragma once

#include "cursor_position.h"
#include "cursor_source.h"
#include "desktop_setup.h"
#include "file_opener.h"
#include "input_hooks.h"
#include "ocr_engine.h"
#include "paint_program.h"
#include "pointer_frame.h"
#include "screen_grabber.h"
#include "uia_client.h"
#include "window_system.h"

#include <QStringList>
#include <memory>

// The optional facilities, decided once at start-up and unchanged afterwards. Every backend
// pointer is set; an absent facility has its flag off and a null backend behind it.
struct Facilities
{
    bool has_cursor_position = false;
    std::shared_ptr<CursorPosition> cursor_position;

    bool has_input_hooks = false;
    std::shared_ptr<InputHooks> input_hooks;

    // Qt's image classes are the image library; the grabber is its own facility here,
    // since a session without X11 still decodes and shows stored images.
    bool has_image_library = false;
    bool has_screen_grabber = false;
    std::shared_ptr<ScreenGrabber> screen_grabber;

    // Windows' own OCR runtime; it cannot exist on this system, so it is never probed here.
    bool has_windows_ocr = false;
    std::shared_ptr<OcrEngine> windows_ocr;

    bool has_tesseract = false;
    std::shared_ptr<OcrEngine> tesseract;

    bool has_uia_client = false;
    std::shared_ptr<UiaClient> uia_client;

    // The window-manager queries (window at a point, its top level, its rectangle).
    bool has_window_system = false;
    std::shared_ptr<WindowSystem> window_system;

    // The frame around the pointer, where the desktop draws it itself (GNOME Shell on Wayland);
    // absent where the program's own frame window serves.
    std::shared_ptr<PointerFrame> pointer_frame;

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
// made here: so it runs before the QApplication is made. The environment variable TOREBINA_DISABLE,
// a comma- separated list of cursor, hooks, image, grabber, tesseract, uia, windows or "all",
// forces facilities absent.
Facilities probe_facilities();

// The facility names that TOREBINA_DISABLE holds.
QStringList disabled_facilities_from_environment();
