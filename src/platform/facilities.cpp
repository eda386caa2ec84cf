#include "facilities.h"

#include "atspi/atspi_backend.h"
#include "core/diagnostics.h"
#include "gnome/gnome_backends.h"
#include "null/null_backends.h"
#include "process/spawned_paint_program.h"
#include "qt/qt_frame_window.h"
#include "tesseract/tesseract_backend.h"
#include "x11/x11_backends.h"
#include "x11/x11_frame_window.h"
#include "xcursor/xcursor_source.h"
#include "xdg/xdg_file_opener.h"

#include <QString>

Facilities Facilities::absent()
{
    Facilities f;
    f.cursor_position = std::make_shared<NullCursorPosition>();
    f.input_hooks = std::make_shared<NullInputHooks>();
    f.has_image_library = true;
    f.screen_grabber = std::make_shared<NullScreenGrabber>();
    f.windows_ocr = std::make_shared<NullOcrEngine>();
    f.tesseract = std::make_shared<NullOcrEngine>();
    f.uia_client = std::make_shared<NullUiaClient>();
    f.window_system = std::make_shared<NullWindowSystem>();
    f.frame_window = std::make_shared<QtFrameWindow>();
    f.desktop_setup = std::make_shared<NullDesktopSetup>();
    f.cursor_source = std::make_shared<NullCursorSource>();
    f.paint_program = std::make_shared<NullPaintProgram>();
    f.file_opener = std::make_shared<NullFileOpener>();
    return f;
}

QStringList disabled_facilities_from_environment()
{
    const QString value = qEnvironmentVariable("TOREBINA_DISABLE");
    QStringList names;
    for (const QString &part : value.split(u',', Qt::SkipEmptyParts))
        names.append(part.trimmed().toLower());
    return names;
}

namespace {

void report_absent(const QString &facility, const QString &reason)
{
    print_diagnostic(QStringLiteral("機能チェック"),
                     QStringLiteral("%1は利用できません (%2)").arg(facility, reason));
}

// Installs a probed backend, or reports the facility absent and keeps the null one.
template <typename T>
void settle(std::shared_ptr<T> &slot, std::shared_ptr<T> backend, bool disabled,
            const QString &facility, const QString &failure, bool report = true)
{
    static const QString forced = QStringLiteral("TOREBINA_DISABLE で無効化");
    if (backend && !disabled) {
        slot = std::move(backend);
        return;
    }
    if (report)
        report_absent(facility, disabled ? forced : failure);
}

} // namespace

std::shared_ptr<FrameWindow> probe_frame_window(const Facilities &facilities)
{
    // The desktop's own frame serves whatever the toolkit runs on: under GNOME Shell the window
    // goes through Xwayland, where an X11 frame window could not follow the pointer.
    if (facilities.frame_window->drawn_by_desktop())
        return facilities.frame_window;
    if (std::shared_ptr<FrameWindow> x11 = make_x11_frame_window())
        return x11;
    return std::make_shared<QtFrameWindow>();
}

Facilities probe_facilities()
{
    const QStringList disabled = disabled_facilities_from_environment();
    const auto is_disabled = [&](const char *name) {
        return disabled.contains(QLatin1String("all")) || disabled.contains(QLatin1String(name));
    };

    Facilities f = Facilities::absent();
    f.cursor_source = make_arrow_cursor_source();
    f.paint_program =
        std::make_shared<SpawnedPaintProgram>(QString::fromLatin1(DEFAULT_PAINT_PROGRAM));
    f.file_opener = std::make_shared<XdgFileOpener>();

    // The order of the checks is the order of the lines printed for absent facilities.
    X11Probe x11 = probe_x11();
    // The one choice between X11 and GNOME Shell: in a Wayland session X11 reaches only
    // Xwayland's windows, so the extension's backends take its place there, or none do.
    if (GnomeProbe gnome = probe_gnome_session(); gnome.wayland_session) {
        x11.cursor_position = gnome.cursor_position;
        x11.input_hooks = gnome.input_hooks;
        x11.screen_grabber = gnome.screen_grabber;
        x11.window_system = gnome.window_system;
        x11.cursor_position_failure = x11.input_hooks_failure = x11.screen_grabber_failure =
            gnome.failure;
        if (gnome.frame_window)
            f.frame_window = gnome.frame_window;
        f.desktop_setup = gnome.desktop_setup;
    }
    settle(f.cursor_position, x11.cursor_position, is_disabled("cursor"),
           QStringLiteral("カーソル位置の取得"), x11.cursor_position_failure);
    settle(f.input_hooks, x11.input_hooks, is_disabled("hooks"),
           QStringLiteral("グローバル入力フック"), x11.input_hooks_failure);
    if (is_disabled("image")) {
        f.has_image_library = false;
        report_absent(QStringLiteral("画像ライブラリ"),
                      QStringLiteral("TOREBINA_DISABLE で無効化"));
    }
    settle(f.screen_grabber, x11.screen_grabber, is_disabled("grabber"),
           QStringLiteral("画面キャプチャ"), x11.screen_grabber_failure);

    if (!is_disabled("tesseract")) {
        TesseractProbe tesseract = probe_tesseract([](const QString &failure) {
            report_absent(QStringLiteral("Tesseract OCR エンジン"), failure);
        });
        for (const QString &reason : tesseract.passed_over)
            print_diagnostic(QStringLiteral("Tesseract 言語データ"), reason);
        const QString data_folder = tesseract.data_folder;
        settle(f.tesseract, tesseract.engine, false, QStringLiteral("Tesseract OCR エンジン"),
               tesseract.failure);
        // Which models read the captions is not visible anywhere else, and they differ a lot.
        if (f.tesseract->available())
            print_diagnostic(QStringLiteral("Tesseract 言語データ"), data_folder);
    } else {
        settle(f.tesseract, std::shared_ptr<OcrEngine>(), true,
               QStringLiteral("Tesseract OCR エンジン"), QString());
    }
    if (!is_disabled("uia")) {
        AtspiProbe atspi = probe_atspi(x11.window_system);
        settle(f.uia_client, atspi.client, false, QStringLiteral("UI オートメーション (AT-SPI)"),
               atspi.failure);
    } else {
        settle(f.uia_client, std::shared_ptr<UiaClient>(), true,
               QStringLiteral("UI オートメーション (AT-SPI)"), QString());
    }

    // The window-manager queries are not reported when absent.
    settle(f.window_system, x11.window_system, is_disabled("windows"), QString(), QString(), false);
    return f;
}
