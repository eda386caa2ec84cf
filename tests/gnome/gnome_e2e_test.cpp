#include "desktop/atspi_find.h"
#include "e2e/e2e_common.h"
#include "gnome/gnome_session.h"
#include "platform/atspi/atspi_backend.h"
#include "platform/null/null_backends.h"
#include "support/build_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

// The program on GNOME's Wayland session, end to end: started in a headless GNOME Shell with its
// extension (scripts/test-gnome.sh), recording clicks that Mutter's remote desktop injects on a
// GTK window that is a native Wayland client and on one under Xwayland.
namespace {

constexpr quint32 XK_F8 = 0xffc5;
const QRect PROGRAM(20, 40, 900, 620);

struct Desktop
{
    GnomeShell shell;
    RemoteInput input;
    GtkFixture wayland{true, QStringLiteral("fixture-wayland")};
    GtkFixture xwayland{false, QStringLiteral("fixture-xwayland")};
    std::optional<GnomeShell::Window> wayland_window;
    std::optional<GnomeShell::Window> xwayland_window;

    // Both windows beside the program's, where no click on one lands on the other, and both on
    // the accessibility bus: a caption read before an application registered there would come
    // from OCR.
    bool set_up()
    {
        if (!input.ready() || !wayland.ready() || !xwayland.ready())
            return false;
        if (!probe_atspi(std::make_shared<NullWindowSystem>()).client)
            return false;
        for (const GtkFixture *fixture : {&wayland, &xwayland}) {
            if (!wait_for_showing(fixture->process_id(), ATSPI_ROLE_TOGGLE_BUTTON,
                                  QStringLiteral("togglebutton"), DEADLINE_MS))
                return false;
        }
        if (!shell.move_window(wayland.process_id(), QPoint(1000, 60)) ||
            !shell.move_window(xwayland.process_id(), QPoint(1000, 560)))
            return false;
        wayland_window = shell.window_of(wayland.process_id());
        xwayland_window = shell.window_of(xwayland.process_id());
        return wayland_window && xwayland_window;
    }

    // The centre of a control on the screen. Its place counts from the corner of the Wayland
    // surface, client-side shadow included; under Xwayland, from the X window inside the
    // frame the shell draws.
    QPoint on_screen(const GtkFixture &fixture, const QString &label) const
    {
        const QPoint origin = &fixture == &wayland ? wayland_window->buffer.topLeft()
                                                   : xwayland_window->client.topLeft();
        return origin + centre(fixture.place(label));
    }
};

struct Program
{
    TorebinaProcess process;
    std::optional<QRect> toggle;

    Program(GnomeShell &shell, const QStringList &settings, const QStringList &environment = {})
        : process(QStringList{QStringLiteral("capture_cursor = False"),
                              QStringLiteral("win_geometry = 900x620+20+40")} +
                      settings,
                  environment)
    {
        if (process.started())
            toggle = wait_for_colour_block(shell, START_GREEN, DEADLINE_MS);
    }

    // The pointer leaves the button after the click: its hover colour would hide the state.
    // Now and then the headless shell loses a click injected into an Xwayland window that has
    // just shown (as in the set-up test): the button is pressed again, up to three times, while
    // it still shows the state before the click.
    bool press_toggle(Desktop &desktop, QRgb then)
    {
        if (!toggle)
            return false;
        const QRgb before = then == STOP_RED ? START_GREEN : STOP_RED;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!desktop.input.click(centre(*toggle)) ||
                !desktop.input.move(centre(*toggle) + QPoint(0, 80)))
                return false;
            if (wait_for_colour_block(desktop.shell, then, 10000))
                return true;
            if (!wait_for_colour_block(desktop.shell, before, 1000))
                return false;
        }
        return false;
    }
    bool start(Desktop &desktop) { return press_toggle(desktop, STOP_RED); }
    bool stop(Desktop &desktop) { return press_toggle(desktop, START_GREEN); }

    QStringList wait_for_lines(qsizetype count)
    {
        wait_until([&] { return process.history_lines().size() >= count; }, DEADLINE_MS);
        return process.history_lines();
    }

    QImage record_image(int index) const
    {
        const QStringList images = process.history_images();
        return index < images.size() ? QImage(process.history_path(images[index]))
                                           .convertToFormat(QImage::Format_RGB32)
                                     : QImage();
    }
};

QString line(int number, const char *operation, const QString &caption)
{
    return QStringLiteral("%1\t%2\t%3")
        .arg(number, 3, 10, QChar(u'0'))
        .arg(QLatin1String(operation), caption);
}

// Captions come from the accessibility bus for both kinds of client: a native Wayland client's
// positions count from its own corner, Xwayland's are the screen's. F8 records at the pointer;
// clicks on the program's own window are not recorded. The program starts as a session would
// start it, with no X display named and no platform chosen for it.
TEST(GnomeRecording, CaptionsFromTheAccessibilityBusForWaylandAndXwaylandClients)
{
    Desktop desktop;
    ASSERT_TRUE(desktop.set_up());
    Program program(desktop.shell, {},
                    {QStringLiteral("DISPLAY"), QStringLiteral("XAUTHORITY"),
                     QStringLiteral("QT_QPA_PLATFORM")});
    ASSERT_TRUE(program.toggle) << "the main window did not show";
    ASSERT_TRUE(program.start(desktop)) << "recording did not start";

    struct Click
    {
        const GtkFixture &fixture;
        const char *label;
        int button;
    };
    const Click clicks[] = {{desktop.wayland, "Export", 1},
                            {desktop.wayland, "checkbutton", 1},
                            {desktop.xwayland, "togglebutton", 1},
                            {desktop.xwayland, "保存", 3},
                            {desktop.wayland, "保存", 1}};
    QStringList expected;
    for (const Click &click : clicks) {
        ASSERT_TRUE(desktop.input.click(
            desktop.on_screen(click.fixture, QString::fromUtf8(click.label)), click.button));
        expected.append(line(int(expected.size()) + 1, click.button == 1 ? "L-Click" : "R-Click",
                             QString::fromUtf8(click.label)));
        EXPECT_EQ(program.wait_for_lines(expected.size()).size(), expected.size()) << click.label;
    }
    // The program's own window: its record list.
    ASSERT_TRUE(desktop.input.click(PROGRAM.topLeft() + QPoint(300, 300)));
    ASSERT_TRUE(desktop.input.move(desktop.on_screen(desktop.xwayland, QStringLiteral("Export"))));
    QThread::msleep(100);
    ASSERT_TRUE(desktop.input.key(XK_F8));
    expected.append(line(int(expected.size()) + 1, "L-Click", QStringLiteral("Export")));
    EXPECT_EQ(program.wait_for_lines(expected.size()), expected);
    ASSERT_TRUE(program.stop(desktop));
    QThread::msleep(500);
    EXPECT_EQ(program.process.history_lines(), expected) << "the Stop click was recorded";
    EXPECT_EQ(program.record_image(0).size(), QSize(80, 30));
}

// With the accessibility reader off the captions are read by OCR from the strip the shell
// grabbed at the press; the crop and that strip are the screen beneath, without the frame.
TEST(GnomeRecording, OcrCaptionsAndCropsAreTheScreenBeneathWithoutTheFrame)
{
    Desktop desktop;
    ASSERT_TRUE(desktop.set_up());
    QTemporaryDir dumps;
    Program program(desktop.shell, {QStringLiteral("use_uia = False")},
                    {QStringLiteral("TOREBINA_DUMP_OCR_DIR=") + dumps.path()});
    ASSERT_TRUE(program.toggle);
    ASSERT_TRUE(program.start(desktop));

    const QPoint at[] = {desktop.on_screen(desktop.wayland, QStringLiteral("Settings")),
                         desktop.on_screen(desktop.xwayland, QStringLiteral("Settings")),
                         desktop.on_screen(desktop.wayland, QStringLiteral("Export"))};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(desktop.input.click(at[i]));
        program.wait_for_lines(i + 1);
        // The frame is on the screen around the pointer, and so within the strip OCR reads.
        if (i == 0) {
            const QRect around = click_box(at[i]).adjusted(-10, -10, 10, 10);
            const QImage shot = desktop.shell.screenshot(around);
            EXPECT_TRUE(
                outlined_by(shot, click_box(at[i]).translated(-around.topLeft()), FRAME_RED));
        }
    }
    EXPECT_EQ(program.process.history_lines(),
              (QStringList{line(1, "L-Click", QStringLiteral("Settings")),
                           line(2, "L-Click", QStringLiteral("Settings")),
                           line(3, "L-Click", QStringLiteral("Export"))}));
    ASSERT_TRUE(program.stop(desktop));

    // Labels do not change under the pointer: the screen now is the screen of the press.
    for (int i = 0; i < 2; ++i) {
        const QRect box = click_box(at[i]);
        const QImage crop = program.record_image(i);
        EXPECT_EQ(count_colour(crop, FRAME_RED, crop.rect()), 0) << i;
        EXPECT_EQ(image_difference(crop, desktop.shell.screenshot(box)), QString()) << i;
        const QImage strip(
            dumps.filePath(QStringLiteral("%1_box.png").arg(i + 1, 3, 10, QChar(u'0'))));
        const QImage beneath =
            desktop.shell.screenshot(QRect(at[i] - QPoint(60, 20), QSize(120, 40)));
        EXPECT_EQ(
            count_colour(strip.convertToFormat(QImage::Format_RGB32), FRAME_RED, strip.rect()), 0)
            << i;
        EXPECT_EQ(image_difference(strip.convertToFormat(QImage::Format_RGB32), beneath), QString())
            << i;
    }
}

// The clicked window and the whole desktop, each grabbed by the shell at the press.
TEST(GnomeRecording, TheWindowAndTheDesktopTargets)
{
    Desktop desktop;
    ASSERT_TRUE(desktop.set_up());
    for (const char *target : {"window", "desktop"}) {
        SCOPED_TRACE(target);
        Program program(desktop.shell,
                        {QStringLiteral("target = ") + QLatin1String(target),
                         QStringLiteral("use_uia = False"), QStringLiteral("use_ocr = False")});
        ASSERT_TRUE(program.toggle);
        ASSERT_TRUE(program.start(desktop));
        const QPoint at = desktop.on_screen(desktop.wayland, QStringLiteral("Settings"));
        ASSERT_TRUE(desktop.input.click(at));
        ASSERT_EQ(program.wait_for_lines(1).size(), 1);
        ASSERT_TRUE(program.stop(desktop));
        const QRect frame = desktop.wayland_window->frame;
        const QImage record = program.record_image(0);
        const QImage beneath = desktop.shell.screenshot(frame);
        if (QLatin1String(target) == QLatin1String("window")) {
            EXPECT_EQ(image_difference(record, beneath), QString());
        } else {
            EXPECT_EQ(record.size(), QSize(1920, 1080));
            EXPECT_EQ(image_difference(record.copy(frame), beneath), QString());
        }
        program.process.wait_for_exit(0);
    }
}

// A GNOME Wayland session without the extension: the window says so and offers to install
// it; the button installs it for the user and switches it on for the next login, as
// --install-gnome-extension does. Runs in a session without the extension.
TEST(GnomeSetup, WithoutTheExtensionTheWindowOffersItAndTheButtonInstallsIt)
{
    GnomeShell shell;
    RemoteInput input;
    ASSERT_TRUE(input.ready());
    ASSERT_TRUE(probe_atspi(std::make_shared<NullWindowSystem>()).client);
    TorebinaProcess program(QStringList{QStringLiteral("win_geometry = 900x620+20+40")},
                            {QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")});
    ASSERT_TRUE(program.started());
    // The window in its place, painted, before anything in it is clicked: its controls are on
    // the accessibility bus before it is.
    ASSERT_TRUE(wait_for_colour_block(shell, START_GREEN, DEADLINE_MS));
    const QString offer =
        QStringLiteral("GNOME (Wayland) で記録するには専用の拡張機能が必要です。"
                       "[拡張機能を入れる] で入れると、次回のログインから有効になります。");
    QStringList labels;
    const auto status_shows = [&](const QString &text, int timeout_ms = DEADLINE_MS) {
        return wait_until(
            [&] {
                const AccessiblePtr app = application_of(program.process_id());
                labels = app ? names_of(app.get(), ATSPI_ROLE_LABEL) : QStringList();
                return labels.contains(text);
            },
            timeout_ms);
    };
    EXPECT_TRUE(status_shows(offer)) << labels.join(u'|').toStdString();
    const std::optional<QRect> button =
        wait_for_showing(program.process_id(), ATSPI_ROLE_PUSH_BUTTON,
                         QStringLiteral("拡張機能を入れる"), DEADLINE_MS);
    ASSERT_TRUE(button);

    const QString installed =
        QDir::homePath() + QStringLiteral("/.local/share/gnome-shell/extensions/recorder@torebina");
    const QString done =
        QStringLiteral(
            "GNOME Shell の拡張機能を %1 に入れました。次回のログインから有効になります。")
            .arg(installed);
    // Now and then the headless shell loses a click injected into an Xwayland window that has
    // just shown (1 run in about 5 here): the button is pressed again until its outcome shows.
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        ASSERT_TRUE(input.click(centre(*button)));
        shown = status_shows(done, 5000);
    }
    EXPECT_TRUE(shown) << labels.join(u'|').toStdString();
    for (const char *name :
         {"metadata.json", "extension.js", "recorder.js", "org.torebina.ShellRecorder.xml"})
        EXPECT_TRUE(QFile::exists(installed + u'/' + QLatin1String(name))) << name;
    const QString settings =
        QDir::homePath() + QStringLiteral("/.config/glib-2.0/settings/keyfile");
    QFile keyfile(settings);
    ASSERT_TRUE(keyfile.open(QIODevice::ReadOnly));
    const QString enabled = QString::fromUtf8(keyfile.readAll());
    EXPECT_TRUE(enabled.contains(QStringLiteral("'recorder@torebina'"))) << enabled.toStdString();
    EXPECT_TRUE(enabled.contains(QStringLiteral("'test-helper@torebina'")))
        << "the user's other extensions stay on";

    // The same from the command line, which leaves at once.
    QString output;
    EXPECT_EQ(run_command({build_paths::torebina(), QStringLiteral("--install-gnome-extension")},
                          &output),
              0);
    EXPECT_TRUE(output.contains(QStringLiteral("次回のログインから有効になります")))
        << output.toStdString();
}

// Before the user's first login there is neither a shell nor a session bus, and GNOME's settings
// are written through dconf's service on that bus: the install brings a bus of its own, and the
// settings the next login reads have the extension on. Runs outside any session.
TEST(GnomeInstall, BeforeTheFirstLoginWithoutASessionBus)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString runtime = home.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QStringList user{QStringLiteral("HOME=") + home.path(),
                           QStringLiteral("XDG_RUNTIME_DIR=") + runtime,
                           QStringLiteral("XDG_CONFIG_HOME"),
                           QStringLiteral("XDG_DATA_HOME"),
                           QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("GSETTINGS_BACKEND"),
                           QStringLiteral("DISPLAY"),
                           QStringLiteral("WAYLAND_DISPLAY"),
                           QStringLiteral("XDG_SESSION_TYPE")};
    const auto run = [&](const QStringList &command, QString *output) {
        ChildProcess process(command, home.path(), user);
        while (const std::optional<QString> line = process.read_line(DEADLINE_MS))
            *output += *line + u'\n';
        return process.wait_for_exit(DEADLINE_MS);
    };
    QString output;
    EXPECT_EQ(run({build_paths::torebina(), QStringLiteral("--install-gnome-extension")}, &output),
              0);
    EXPECT_TRUE(output.contains(QStringLiteral("次回のログインから有効になります")))
        << output.toStdString();
    EXPECT_TRUE(QFile::exists(
        home.filePath(QStringLiteral(".local/share/gnome-shell/extensions/recorder@torebina/"
                                     "extension.js"))));
    QString enabled;
    EXPECT_EQ(run({QStringLiteral("gsettings"), QStringLiteral("get"),
                   QStringLiteral("org.gnome.shell"), QStringLiteral("enabled-extensions")},
                  &enabled),
              0);
    EXPECT_TRUE(enabled.contains(QStringLiteral("'recorder@torebina'"))) << enabled.toStdString();
}

} // namespace
