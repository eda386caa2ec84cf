#include "platform/atspi/accessibility_place.h"
#include "platform/gnome/extension_installer.h"
#include "platform/gnome/gnome_backends.h"
#include "platform/gnome/shell_messages.h"
#include "platform/platform_error.h"
#include "support/shell_report_maker.h"

#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(GnomeMessages, TheInterfaceFileGivesEverySignature)
{
    const ShellInterface &interface = shell_interface();
    EXPECT_EQ(interface.signal_arguments.value("Pressed"), "iiuu(iiii)h(iiii)u");
    EXPECT_EQ(interface.signal_arguments.value("KeyPressed"), "siiu(iiii)h(iiii)u");
    EXPECT_EQ(interface.method_inputs.value("Watch"), "bbs(iiii)(iiii)");
    EXPECT_EQ(interface.method_outputs.value("Register"), "uss");
    EXPECT_EQ(interface.method_outputs.value("WindowAt"), "bt(iiii)(iiii)ubb");
    EXPECT_EQ(interface.method_inputs.value("Unregister"), "");
    EXPECT_EQ(interface.method_outputs.keys(),
              (QList<QString>{"GetPointer", "Grab", "HideFrame", "Register", "ShowFrame",
                              "Unregister", "Watch", "WindowAt"}));

    EXPECT_FALSE(parse_shell_interface("<node><interface name='org.other'/></node>"));
    EXPECT_FALSE(parse_shell_interface("<node><interface name='org.torebina.ShellRecorder'>"));
}

TEST(GnomeMessages, AReportWithItsPicture)
{
    const QImage pixels = gradient(120, 40);
    ReportMaker press;
    press.picture(pixels, QRect(440, 380, 120, 40));
    QString error;
    const std::optional<ShellReport> report = read_report(press.message(), OWNER, &error);
    ASSERT_TRUE(report) << error.toStdString();
    EXPECT_EQ(report->kind, ShellReport::Kind::Press);
    EXPECT_EQ(report->position, QPoint(500, 400));
    EXPECT_EQ(report->button, 3u);
    EXPECT_EQ(report->time_ms, 4242u);
    EXPECT_EQ(report->screen, QRect(0, 0, 1920, 1080));
    EXPECT_EQ(report->picture_origin, QPoint(440, 380));
    EXPECT_EQ(report->picture, pixels);

    ReportMaker key(ReportMaker::Key);
    key.picture(pixels, QRect(0, 0, 120, 40));
    const std::optional<ShellReport> f8 = read_report(key.message(), OWNER, &error);
    ASSERT_TRUE(f8) << error.toStdString();
    EXPECT_EQ(f8->kind, ShellReport::Kind::Key);
    EXPECT_EQ(f8->key, "F8");
    EXPECT_EQ(f8->position, QPoint(500, 400));

    // A grab that failed: the report still counts, without a picture.
    ReportMaker empty;
    empty.picture(QImage(), QRect());
    const std::optional<ShellReport> bare = read_report(empty.message(), OWNER, &error);
    ASSERT_TRUE(bare) << error.toStdString();
    EXPECT_TRUE(bare->picture.isNull());
}

// Anyone on the session bus can send a signal that names the interface, and a faulty or
// hostile sender can claim any size: none of it may become a record or end the program.
TEST(GnomeMessages, MessagesThatAreNotTheExtensionsReportsAreRefused)
{
    const QImage pixels = gradient(120, 40);
    struct Case
    {
        const char *what;
        std::function<void(ReportMaker &)> spoil;
    };
    const Case cases[] = {
        {"another sender", [](ReportMaker &m) { m.sender = ":1.666"; }},
        {"another path", [](ReportMaker &m) { m.path = "/org/torebina/Other"; }},
        {"another interface", [](ReportMaker &m) { m.interface = "org.torebina.Other"; }},
        {"an unknown signal", [](ReportMaker &m) { m.member = "Seized"; }},
        {"another signature", [](ReportMaker &m) { m.body = g_variant_new("(ii)", 500, 400); }},
        {"no descriptor", [](ReportMaker &m) { m.without_fds = true; }},
        {"a handle past the descriptors", [](ReportMaker &m) { m.handle = 3; }},
        {"a picture off the screen",
         [&](ReportMaker &m) { m.picture(pixels, QRect(1900, 1060, 120, 40)); }},
        {"a file shorter than the picture",
         [&](ReportMaker &m) { m.picture(pixels, QRect(0, 0, 120, 40), 480, 100); }},
        {"rows shorter than the pixels",
         [&](ReportMaker &m) { m.picture(pixels, QRect(0, 0, 120, 40), 479); }},
        {"an absurd size",
         [&](ReportMaker &m) {
             m.picture(pixels, QRect(0, 0, 120, 40), 0, -1, QSize(100000, 40));
         }},
        {"an empty screen", [](ReportMaker &m) { m.screen = QRect(); }},
        {"a method call", [](ReportMaker &m) { m.as_method_call = true; }},
    };
    for (const Case &c : cases) {
        ReportMaker maker;
        maker.picture(pixels, QRect(440, 380, 120, 40));
        c.spoil(maker);
        QString error;
        EXPECT_FALSE(read_report(maker.message(), OWNER, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    ReportMaker unknown_owner;
    QString error;
    EXPECT_FALSE(read_report(unknown_owner.message(), QString(), &error));
}

TEST(GnomeMessages, PicturesWithPaddedRowsAndAShortLastRow)
{
    const QImage pixels = gradient(7, 3);
    // GdkPixbuf pads rows to a multiple of four and leaves the last row unpadded; a stride
    // larger still is taken as it comes.
    for (const quint32 stride : {28u, 32u, 64u}) {
        const int fd = picture_file(pixels, stride, int(stride) * 2 + 28);
        EXPECT_EQ(read_picture(fd, QSize(7, 3), stride), pixels) << stride;
        close(fd);
    }
    const int fd = picture_file(pixels, 28, 28 * 3);
    EXPECT_TRUE(read_picture(fd, QSize(), 0).isNull());
    EXPECT_THROW(read_picture(fd, QSize(7, 4), 28), PlatformError);
    EXPECT_THROW(read_picture(fd, QSize(7, 3), 27), PlatformError);
    EXPECT_THROW(read_picture(fd, QSize(7, 3), 1u << 30), PlatformError);
    close(fd);
    EXPECT_THROW(read_picture(-1, QSize(7, 3), 28), PlatformError);
}

TEST(GnomeMessages, WindowsAndWhereTheirToolkitsCountFrom)
{
    GVariant *found =
        g_variant_ref_sink(g_variant_new("(bt(iiii)(iiii)ubb)", TRUE, guint64(77), 252, 137, 400,
                                         300, 226, 114, 452, 352, 4321u, TRUE, FALSE));
    const std::optional<ShellWindow> window = read_window(found);
    g_variant_unref(found);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->id, 77u);
    EXPECT_EQ(window->frame, QRect(252, 137, 400, 300));
    EXPECT_EQ(window->buffer, QRect(226, 114, 452, 352));
    EXPECT_EQ(window->pid, 4321);
    EXPECT_TRUE(window->wayland);
    EXPECT_FALSE(window->popup);
    // An Xwayland client's override-redirect menu.
    GVariant *menu =
        g_variant_ref_sink(g_variant_new("(bt(iiii)(iiii)ubb)", TRUE, guint64(78), 300, 160, 120,
                                         90, 300, 160, 120, 90, 4322u, FALSE, TRUE));
    const std::optional<ShellWindow> popup = read_window(menu);
    g_variant_unref(menu);
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->wayland);
    EXPECT_TRUE(popup->popup);

    GVariant *none = g_variant_ref_sink(g_variant_new("(bt(iiii)(iiii)ubb)", FALSE, guint64(0), 0,
                                                      0, 0, 0, 0, 0, 0, 0, 0u, FALSE, FALSE));
    EXPECT_FALSE(read_window(none));
    g_variant_unref(none);
    GVariant *wrong = g_variant_ref_sink(g_variant_new("(ii)", 1, 2));
    EXPECT_THROW(read_window(wrong), PlatformError);
    g_variant_unref(wrong);

    struct Case
    {
        ShellWindow window;
        std::optional<QPoint> origin;
    };
    const Case cases[] = {
        // GTK 3 on Wayland: positions count from the buffer's corner, shadow included.
        {{1, QRect(252, 137, 400, 300), QRect(226, 114, 452, 352), 1, true}, QPoint(226, 114)},
        // On the second monitor, and with the shadow reaching off the screen.
        {{2, QRect(1950, 40, 400, 300), QRect(1924, 17, 452, 352), 1, true}, QPoint(1924, 17)},
        {{3, QRect(10, 5, 400, 300), QRect(-16, -18, 452, 352), 1, true}, QPoint(-16, -18)},
        // Xwayland: screen positions.
        {{4, QRect(252, 137, 400, 300), QRect(252, 137, 400, 300), 1, false}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(accessibility_origin(c.window), c.origin) << c.window.id;
}

// The click goes into the coordinates the window's toolkit reports: screen positions under X11
// and Xwayland, the window's own from its buffer's corner for a native Wayland client.
TEST(GnomeMessages, AClickInTheCoordinatesOfTheWindowsToolkit)
{
    struct Case
    {
        const char *what;
        QPoint click;
        std::optional<QRect> frame;
        std::optional<QPoint> origin;
        AccessibilityPlace place;
    };
    const QRect frame(252, 137, 400, 300);
    const Case cases[] = {
        {"X11", {300, 200}, frame, std::nullopt, {{300, 200}, frame, false}},
        {"X11 without a frame",
         {300, 200},
         std::nullopt,
         std::nullopt,
         {{300, 200}, std::nullopt, false}},
        {"Wayland, measured with GTK 3",
         {300, 200},
         frame,
         QPoint(226, 114),
         {{74, 86}, QRect(26, 23, 400, 300), true}},
        {"Wayland, second monitor",
         {2000, 100},
         QRect(1950, 40, 400, 300),
         QPoint(1924, 17),
         {{76, 83}, QRect(26, 23, 400, 300), true}},
        {"Wayland, shadow off the screen",
         {10, 10},
         QRect(5, 3, 400, 300),
         QPoint(-21, -20),
         {{31, 30}, QRect(26, 23, 400, 300), true}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(accessibility_place(c.click, c.frame, c.origin), c.place) << c.what;
}

TEST(GnomeSession, WhichSessionAndWhatItNeeds)
{
    EXPECT_TRUE(is_wayland_session("wayland", ""));
    EXPECT_TRUE(is_wayland_session("", "wayland-0"));
    EXPECT_FALSE(is_wayland_session("x11", "wayland-0"));
    EXPECT_FALSE(is_wayland_session("tty", ""));
    EXPECT_FALSE(is_wayland_session("", ""));

    EXPECT_TRUE(is_gnome_desktop("GNOME"));
    EXPECT_TRUE(is_gnome_desktop("ubuntu:GNOME"));
    EXPECT_TRUE(is_gnome_desktop("gnome"));
    EXPECT_FALSE(is_gnome_desktop("GNOME-Flashback-x"));
    EXPECT_FALSE(is_gnome_desktop("KDE"));
    EXPECT_FALSE(is_gnome_desktop(""));

    using Need = DesktopSetup::Need;
    EXPECT_EQ(desktop_need(false, true, false), Need::Nothing);
    EXPECT_EQ(desktop_need(true, true, true), Need::Nothing);
    EXPECT_EQ(desktop_need(true, true, false), Need::ShellExtension);
    EXPECT_EQ(desktop_need(true, false, false), Need::X11OrGnome);
}

TEST(GnomeSession, TheWindowGoesThroughXwaylandWhenItCan)
{
    struct Case
    {
        bool gnome;
        const char *qpa, *display, *shell_display, *shell_xauthority;
        std::optional<WindowPlatform> chosen;
    };
    const Case cases[] = {
        {true, "", ":0", ":0", "/run/a", WindowPlatform{"xcb", "", ""}},
        {true, "", "", ":1", "/run/a", WindowPlatform{"xcb", ":1", "/run/a"}},
        {true, "", "", "", "", WindowPlatform{"wayland", "", ""}},
        {true, "wayland", ":0", ":0", "/run/a", std::nullopt},
        {false, "", "", ":1", "/run/a", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<WindowPlatform> chosen =
            window_platform_for(c.gnome, c.qpa, c.display, c.shell_display, c.shell_xauthority);
        EXPECT_EQ(chosen.has_value(), c.chosen.has_value()) << c.qpa << c.display;
        if (chosen && c.chosen) {
            EXPECT_EQ(chosen->qpa_platform, c.chosen->qpa_platform);
            EXPECT_EQ(chosen->display, c.chosen->display);
            EXPECT_EQ(chosen->xauthority, c.chosen->xauthority);
        }
    }
}

// X11 and GNOME's shell number the buttons alike.
TEST(MouseButtons, NumberedAsOnX11AndInGnomeShell)
{
    const std::pair<unsigned int, std::optional<MouseButton>> cases[] = {
        {0, std::nullopt},       {1, MouseButton::Left}, {2, MouseButton::Middle},
        {3, MouseButton::Right}, {4, std::nullopt},      {5, std::nullopt},
        {6, std::nullopt},       {7, std::nullopt},      {8, MouseButton::Extra},
        {9, MouseButton::Extra}};
    for (const auto &[number, button] : cases)
        EXPECT_EQ(mouse_button_from_number(number), button) << number;
}

TEST(GnomeSession, ShellVersions)
{
    QString why;
    EXPECT_EQ(extension_flavour_for("GNOME Shell 43.9\n", &why), "43");
    EXPECT_EQ(extension_flavour_for("GNOME Shell 44.0", &why), "43");
    EXPECT_EQ(extension_flavour_for("GNOME Shell 45.rc", &why), "45");
    EXPECT_EQ(extension_flavour_for("GNOME Shell 48.2", &why), "45");
    EXPECT_FALSE(extension_flavour_for("GNOME Shell 42.5", &why));
    EXPECT_TRUE(why.contains("42"));
    EXPECT_FALSE(extension_flavour_for("GNOME Shell 49.0", &why));
    EXPECT_FALSE(extension_flavour_for("bash: gnome-shell: not found", &why));
}

} // namespace
