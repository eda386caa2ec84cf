#include "core/diagnostics.h"
#include "platform/facilities.h"
#include "platform/tesseract/tesseract_backend.h"
#include "support/qt_print.h"

#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(FacilityProbe, ForcedOffFacilitiesAreReportedInOrder)
{
    qputenv("TOREBINA_DISABLE", "all");
    ScopedDiagnosticCapture capture;
    const Facilities f = probe_facilities();
    qunsetenv("TOREBINA_DISABLE");

    // Null backends stand in for every absent facility, and say so.
    EXPECT_FALSE(f.cursor_position->available());
    EXPECT_FALSE(f.input_hooks->available());
    EXPECT_FALSE(f.has_image_library);
    EXPECT_FALSE(f.screen_grabber->available());
    EXPECT_FALSE(f.windows_ocr->available());
    EXPECT_FALSE(f.tesseract->available());
    EXPECT_FALSE(f.uia_client->available());
    EXPECT_FALSE(f.window_system->available());
    EXPECT_FALSE(f.cursor_position->query());
    EXPECT_FALSE(f.input_hooks->create_mouse_hook({}, PressGrab())->start());
    EXPECT_THROW(f.screen_grabber->grab_all(), std::exception);
    EXPECT_THROW(f.window_system->window_from_point(1, 1), std::exception);
    // Opening files is no optional facility: the opener is there even with everything off.
    EXPECT_NE(f.file_opener, nullptr);

    const QStringList lines = capture.lines();
    const QStringList facilities = {
        QStringLiteral("カーソル位置の取得"),     QStringLiteral("グローバル入力フック"),
        QStringLiteral("画像ライブラリ"),         QStringLiteral("画面キャプチャ"),
        QStringLiteral("Tesseract OCR エンジン"), QStringLiteral("UI オートメーション (AT-SPI)")};
    ASSERT_EQ(lines.size(), facilities.size()) << lines.join('\n').toStdString();
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("機能チェック: ") + facilities[i]))
            << lines[i].toStdString();
}

// In a Wayland session X11 reaches only Xwayland's windows: without GNOME Shell's extension
// the global facilities are absent, with the reason, and the window says what would help.
TEST(FacilityProbe, AWaylandSessionWithoutTheExtensionRecordsNothingAndSaysWhy)
{
    struct Case
    {
        const char *desktop;
        DesktopSetup::Need need;
        QString reason;
        const char *platform;
    };
    const Case cases[] = {
        {"KDE", DesktopSetup::Need::X11OrGnome,
         QStringLiteral("Wayland セッションでは X11 セッションか GNOME が必要です"), ""},
        {"ubuntu:GNOME", DesktopSetup::Need::ShellExtension,
         QStringLiteral("D-Bus セッションバスがありません"), "wayland"},
    };
    const QStringList names = {"XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP",      "WAYLAND_DISPLAY",
                               "DISPLAY",          "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR",
                               "QT_QPA_PLATFORM",  "TOREBINA_DISABLE"};
    QMap<QString, QByteArray> saved;
    for (const QString &name : names) {
        if (qEnvironmentVariableIsSet(name.toLatin1()))
            saved.insert(name, qgetenv(name.toLatin1()));
    }
    QTemporaryDir runtime;
    for (const Case &c : cases) {
        for (const QString &name : names)
            qunsetenv(name.toLatin1());
        qputenv("XDG_SESSION_TYPE", "wayland");
        qputenv("WAYLAND_DISPLAY", "wayland-0");
        qputenv("XDG_CURRENT_DESKTOP", c.desktop);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        qputenv("TOREBINA_DISABLE", "tesseract,uia");
        ScopedDiagnosticCapture capture;
        const Facilities f = probe_facilities();
        EXPECT_FALSE(f.input_hooks->available()) << c.desktop;
        EXPECT_FALSE(f.screen_grabber->available()) << c.desktop;
        EXPECT_FALSE(f.cursor_position->available()) << c.desktop;
        EXPECT_FALSE(f.frame_window->drawn_by_desktop()) << c.desktop;
        EXPECT_EQ(f.desktop_setup->need(), c.need) << c.desktop;
        EXPECT_TRUE(capture.lines().contains(
            QStringLiteral("機能チェック: グローバル入力フックは利用できません (%1)")
                .arg(c.reason)))
            << capture.lines().join('\n').toStdString();
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.platform)) << c.desktop;
    }
    for (const QString &name : names)
        qunsetenv(name.toLatin1());
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        qputenv(it.key().toLatin1(), it.value());
}

// Which models read the captions shows once at the start: the folder of the data in use.
TEST(FacilityProbe, TheLanguageDataInUseArePrintedOnce)
{
    qputenv("TOREBINA_DISABLE", "cursor,hooks,image,grabber,uia,windows");
    ScopedDiagnosticCapture capture;
    const Facilities f = probe_facilities();
    qunsetenv("TOREBINA_DISABLE");

    ASSERT_TRUE(f.tesseract->available());
    const QString folder =
        choose_language_data(language_data_folders(), TESSERACT_LANGUAGES).folder;
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(capture.lines().filter(QStringLiteral("Tesseract 言語データ")),
              QStringList{QStringLiteral("Tesseract 言語データ: ") + folder});
}

} // namespace
