#include "desktop/atspi_find.h"
#include "e2e/e2e_common.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// Captions read from a GTK application through the accessibility bus, while it changes under
// the clicks: each record lands at once with the clicked control's name. GTK at times leaves a
// request unanswered, or answers with a control that is not on screen; neither may hold a
// record back or name it.
TEST(GtkCaptions, EveryClickIsNamedAtOnce)
{
    Screen screen;
    ASSERT_TRUE(screen.available()) << screen.failure().toStdString();
    const ChildProcess gtk({QStringLiteral("gtk3-widget-factory")}, true);
    ASSERT_TRUE(gtk.started());
    // Narrowed beside the program's window, as a user would place it.
    ASSERT_TRUE(wait_until(
        [] {
            return xdotool({"search", "--onlyvisible", "--name", "^gtk3-widget-factory$",
                            "windowsize", "%@", "960", "1000", "windowmove", "%@", "950", "40"});
        },
        15000));
    const std::optional<QRect> toggle = wait_for_showing(gtk.process_id(), ATSPI_ROLE_TOGGLE_BUTTON,
                                                         QStringLiteral("togglebutton"), 15000);
    const std::optional<QRect> check = wait_for_showing(gtk.process_id(), ATSPI_ROLE_CHECK_BOX,
                                                        QStringLiteral("checkbutton"), 15000);
    const std::optional<QRect> radio = wait_for_showing(gtk.process_id(), ATSPI_ROLE_RADIO_BUTTON,
                                                        QStringLiteral("radiobutton"), 15000);
    ASSERT_TRUE(toggle && check && radio);

    TorebinaProcess app(QStringList{QStringLiteral("capture_cursor = False"),
                                    QStringLiteral("win_geometry = 900x620+20+40")});
    ASSERT_TRUE(app.started());
    const std::optional<QRect> start = wait_for_toggle(screen, START_GREEN);
    ASSERT_TRUE(start) << "the main window did not show";
    ASSERT_TRUE(press_toggle(centre(*start)));
    ASSERT_TRUE(wait_for_toggle(screen, STOP_RED)) << "recording did not start";

    const struct
    {
        QPoint at;
        const char *caption;
    } clicks[] = {{centre(*check), "checkbutton"},
                  {centre(*radio), "radiobutton"},
                  {centre(*toggle), "togglebutton"},
                  // The pressed toggle button two rows below.
                  {centre(*toggle) + QPoint(0, 88), "togglebutton"},
                  {centre(*check), "checkbutton"},
                  {centre(*toggle), "togglebutton"}};
    QStringList expected;
    for (const auto &click : clicks) {
        const qsizetype before = app.history_lines().size();
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(click_at(click.at, 1));
        // Far above a lookup's few milliseconds, far below a request left unanswered.
        EXPECT_TRUE(wait_until([&] { return app.history_lines().size() > before; }, 5000))
            << "no record within 5 s of the click on " << click.caption;
        std::cout << click.caption << ": " << timer.elapsed() << " ms\n";
        expected.append(QStringLiteral("%1\tL-Click\t%2")
                            .arg(expected.size() + 1, 3, 10, QChar(u'0'))
                            .arg(QLatin1String(click.caption)));
    }
    ASSERT_TRUE(
        wait_until([&] { return app.history_lines().size() == expected.size(); }, DEADLINE_MS));
    EXPECT_EQ(app.history_lines(), expected);
}

} // namespace
