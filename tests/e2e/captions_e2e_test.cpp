#include "desktop/atspi_find.h"
#include "e2e/e2e_common.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Captions of controls in real applications that used to name something else: a dialog's button
// that closes the dialog, an item of a list, a line of a text view, a menu that pops up over the
// program's own window, English words, and a web page in a browser started as a user starts it.
// Every click holds the button as a hand does, about a tenth of a second: applications act on
// the release.

bool hand_click(QPoint point)
{
    if (!move_pointer(point) || !xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}))
        return false;
    QThread::msleep(100);
    return xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

QString line_of(int number, const QString &caption)
{
    return QStringLiteral("%1\tL-Click\t%2").arg(number, 3, 10, QChar(u'0')).arg(caption);
}

// The program recording, its window at the right of the screen.
bool start_recording(Screen &screen, TorebinaProcess &app)
{
    if (!app.started())
        return false;
    const std::optional<QRect> start = wait_for_toggle(screen, START_GREEN);
    return start && press_toggle(centre(*start)) && wait_for_toggle(screen, STOP_RED);
}

const QStringList PROGRAM_SETTINGS = {QStringLiteral("capture_cursor = False"),
                                      QStringLiteral("win_geometry = 860x600+1000+120")};

// Clicks each point and waits for its record; the history lines they left.
QStringList click_each(TorebinaProcess &app, const std::vector<QPoint> &points)
{
    for (const QPoint &point : points) {
        const qsizetype before = app.history_lines().size();
        if (!hand_click(point))
            break;
        if (!wait_until([&] { return app.history_lines().size() > before; }, DEADLINE_MS))
            break;
    }
    return app.history_lines();
}

TEST(AppCaptions, QtControlsThatReactToTheClick)
{
    Screen screen;
    ASSERT_TRUE(screen.available()) << screen.failure().toStdString();
    // The program first: a Qt application publishes its controls at once when it starts with
    // the accessibility switch on.
    TorebinaProcess app(PROGRAM_SETTINGS);
    ASSERT_TRUE(start_recording(screen, app)) << "recording did not start";
    FixtureApp fixture({QStringLiteral("--faults")});
    ASSERT_TRUE(fixture.ready());

    // Where the window manager, if any, has put the dialog: Qt reports the place it asked for
    // until the window manager's move has reached it.
    QThread::msleep(2000);
    const std::optional<QRect> close = wait_for_showing(
        fixture.process_id(), ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("Close"), DEADLINE_MS);
    ASSERT_TRUE(close);
    const std::vector<QPoint> points = {
        centre(*close),
        centre(fixture.place(QStringLiteral("item1"))),
        fixture.place(QStringLiteral("line3")).topLeft() + QPoint(30, 6),
        centre(fixture.place(QStringLiteral("save_as"))),
    };
    const QStringList expected = {
        // The dialog is gone once the button is released; beneath it lies the list.
        line_of(1, QStringLiteral("Close")),
        line_of(2, QStringLiteral("Translation updates: Basque")),
        line_of(3, QStringLiteral("Line 3 of the notes, with some words after it")),
        line_of(4, QStringLiteral("Save As")),
    };
    EXPECT_EQ(click_each(app, points), expected);
}

// A combo box's list pops up in a window of its own, over the program's window, and closes on the
// release: the item is named, not the program.
TEST(AppCaptions, GtkPopupOverTheProgram)
{
    Screen screen;
    ASSERT_TRUE(screen.available()) << screen.failure().toStdString();
    const ChildProcess gtk({QStringLiteral("gtk3-widget-factory")}, true);
    ASSERT_TRUE(gtk.started());
    ASSERT_TRUE(wait_until(
        [] {
            return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                            QStringLiteral("--name"), QStringLiteral("^gtk3-widget-factory$"),
                            QStringLiteral("windowmove"), QStringLiteral("%@"), QStringLiteral("0"),
                            QStringLiteral("0")});
        },
        DEADLINE_MS));
    QThread::msleep(1000);
    const std::optional<QRect> combo = wait_for_showing(gtk.process_id(), ATSPI_ROLE_COMBO_BOX,
                                                        QStringLiteral("Left"), DEADLINE_MS);
    ASSERT_TRUE(combo);
    // The program's window over the factory, from below the combo box (and a window manager's
    // title bar) down: the list's last entry reaches over the program.
    const int top = combo->bottom() + 22;
    TorebinaProcess app({QStringLiteral("capture_cursor = False"),
                         QStringLiteral("win_geometry = 700x400+%1+%2").arg(combo->x()).arg(top)});
    ASSERT_TRUE(start_recording(screen, app)) << "recording did not start";

    ASSERT_TRUE(hand_click(centre(*combo)));
    ASSERT_TRUE(wait_until([&] { return app.history_lines().size() == 1; }, DEADLINE_MS));
    const std::optional<QRect> item = wait_for_showing(gtk.process_id(), ATSPI_ROLE_MENU_ITEM,
                                                       QStringLiteral("Right"), DEADLINE_MS);
    ASSERT_TRUE(item);
    const QPoint over_the_program(centre(*item).x(), item->bottom() - 3);
    ASSERT_GT(over_the_program.y(), top) << "the list does not reach over the program";
    const QStringList lines = click_each(app, {over_the_program});
    EXPECT_EQ(lines, (QStringList{line_of(1, QStringLiteral("Left")),
                                  line_of(2, QStringLiteral("Right"))}));
}

const char PAGE[] = R"(<!doctype html>
<html lang="ja"><head><meta charset="utf-8"><title>テストページ TestPage</title>
<style>body { font: 16px sans-serif; margin: 24px; } p { margin: 18px 0; }</style></head>
<body>
<p><button>保存する</button> <button>Save As</button></p>
<p><a href="#next">Find and Replace</a></p>
<p><label><input type="checkbox"> Remember me</label></p>
<p><label for="mail">Email address</label> <input id="mail" type="text"></p>
</body></html>
)";

TEST(AppCaptions, ChromiumStartedAsAUserStartsIt)
{
    Screen screen;
    ASSERT_TRUE(screen.available()) << screen.failure().toStdString();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile page(folder.filePath(QStringLiteral("page.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly) && page.write(PAGE) > 0);
    page.close();
    // The program first, so that the accessibility switch is on when the browser starts: it
    // registers on the bus only then, as it would on a desktop with the switch on.
    TorebinaProcess app(PROGRAM_SETTINGS);
    ASSERT_TRUE(start_recording(screen, app)) << "recording did not start";
    const ChildProcess chromium(
        {QStringLiteral("chromium"), QStringLiteral("--no-sandbox"),
         QStringLiteral("--disable-gpu"), QStringLiteral("--disable-background-networking"),
         QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
         QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
         QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND"),
         QStringLiteral("--user-data-dir=") + folder.filePath(QStringLiteral("profile")),
         QStringLiteral("--window-position=20,40"), QStringLiteral("--window-size=900,700"),
         QUrl::fromLocalFile(page.fileName()).toString()},
        true);
    ASSERT_TRUE(chromium.started());
    // Its window's title once the page has loaded; a click on it announces the reader to a
    // browser that started after recording did.
    ASSERT_TRUE(wait_until(
        [] {
            return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                            QStringLiteral("--name"), QStringLiteral("TestPage")});
        },
        DEADLINE_MS));
    // Its window can show before it is on the bus, and a click then finds nothing to announce
    // to: the user's next click would, but this test makes one only.
    ASSERT_TRUE(wait_until([&] { return bool(application_of(chromium.process_id())); },
                           DEADLINE_MS))
        << "the browser never came on the bus";

    // The test reads the places through the bus as well, once the browser has built its tree.
    const struct
    {
        AtspiRole role;
        const char *name;
    } controls[] = {{ATSPI_ROLE_PUSH_BUTTON, "保存する"},
                    {ATSPI_ROLE_PUSH_BUTTON, "Save As"},
                    {ATSPI_ROLE_LINK, "Find and Replace"},
                    {ATSPI_ROLE_CHECK_BOX, "Remember me"},
                    {ATSPI_ROLE_ENTRY, "Email address"}};
    std::vector<QPoint> points;
    QStringList expected;
    // A first click anywhere in the page, as a user's first click would be: it announces the
    // reader to the browser, which then builds its tree.
    ASSERT_TRUE(hand_click(QPoint(600, 600)));
    for (const auto &control : controls) {
        const std::optional<QRect> place = wait_for_showing(
            chromium.process_id(), control.role, QString::fromUtf8(control.name), DEADLINE_MS);
        if (!place) {
            const AccessiblePtr browser = application_of(chromium.process_id());
            const QStringList buttons =
                browser ? names_of(browser.get(), ATSPI_ROLE_PUSH_BUTTON) : QStringList();
            FAIL() << control.name << " is not on the bus; the browser's buttons are: "
                   << buttons.join(u", ").toStdString();
        }
        points.push_back(centre(*place));
        expected.append(line_of(int(expected.size()) + 2, QString::fromUtf8(control.name)));
    }
    ASSERT_TRUE(wait_until([&] { return app.history_lines().size() == 1; }, DEADLINE_MS));
    const QStringList lines = click_each(app, points);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.mid(1), expected);
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QChar(0xfffc))) << line.toStdString();
}

} // namespace
