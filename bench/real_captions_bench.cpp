#include "bench_util.h"
#include "capture/caption.h"
#include "desktop/atspi_find.h"
#include "e2e/e2e_common.h"
#include "fixtures/caption_cases.h"
#include "platform/atspi/atspi_backend.h"
#include "platform/x11/x11_window_system.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// Captions read through the accessibility bus from real applications, clicked as a hand clicks
// (the button held about a tenth of a second), while the program records with its default
// settings: Chromium on a page of ours, gtk3-widget-factory and the Qt fixture window; LibreOffice
// Writer when it is installed with a GUI. On the test desktop with a window manager:
//   scripts/test-desktop.sh --wm build/test/bench/bench real_captions
// TOREBINA_BEFORE=<another build of torebina> measures that build first, in the same way, and
// prints its figures beside this build's (TOREBINA_PROGRAM=<build> measures that one instead of
// this); REAL_CAPTIONS_APPS=Chromium,Qt (the names in the table) measures only those
// applications.

// One case per line: the application, how the control is found (its accessible role and name,
// or a Qt caption case's text), the caption a user expects (empty: the name), and whether a
// popup opened by the click is closed with Escape afterwards.
struct RealCase
{
    const char *app;
    AtspiRole role;
    const char *name;
    const char *expected;
    bool escape;
};

constexpr AtspiRole QT_CASE = ATSPI_ROLE_INVALID;

const RealCase CASES[] = {
    {"Chromium", ATSPI_ROLE_PUSH_BUTTON, "保存する", "", false},
    {"Chromium", ATSPI_ROLE_PUSH_BUTTON, "キャンセル", "", false},
    {"Chromium", ATSPI_ROLE_PUSH_BUTTON, "Save As", "", false},
    {"Chromium", ATSPI_ROLE_PUSH_BUTTON, "Open File", "", false},
    {"Chromium", ATSPI_ROLE_PUSH_BUTTON, "Print Preview", "", false},
    {"Chromium", ATSPI_ROLE_LINK, "Find and Replace", "", false},
    {"Chromium", ATSPI_ROLE_LINK, "ヘルプを表示", "", false},
    {"Chromium", ATSPI_ROLE_LINK, "Privacy policy", "", false},
    {"Chromium", ATSPI_ROLE_CHECK_BOX, "Remember me", "", false},
    {"Chromium", ATSPI_ROLE_CHECK_BOX, "自動保存を有効にする", "", false},
    {"Chromium", ATSPI_ROLE_CHECK_BOX, "Show hidden files", "", false},
    {"Chromium", ATSPI_ROLE_ENTRY, "Email address", "", false},
    {"Chromium", ATSPI_ROLE_ENTRY, "氏名", "", false},
    {"Chromium", ATSPI_ROLE_COMBO_BOX, "Paper size", "", true},
    {"Chromium", ATSPI_ROLE_PUSH_BUTTON, "OK", "", false},
    {"Chromium", ATSPI_ROLE_PUSH_BUTTON, "閉じる", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_CHECK_BOX, "checkbutton", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_RADIO_BUTTON, "radiobutton", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_TOGGLE_BUTTON, "togglebutton", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_TABLE_COLUMN_HEADER, "Cool", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_TABLE_COLUMN_HEADER, "Name", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_TABLE_COLUMN_HEADER, "Nick", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_TABLE_CELL, "Andrea", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_TABLE_CELL, "Cimi", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_TABLE_CELL, "Otto", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_TABLE_CELL, "chaotic", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_TABLE_CELL, "Orville", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_TABLE_CELL, "Redenbacher", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_TABLE_CELL, "Benjamin", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_TABLE_CELL, "Company", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_PAGE_TAB, "page 2", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_PAGE_TAB, "page 3", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_LABEL, "Inset", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_LABEL, "Outset", "", false},
    {"gtk3-widget-factory", ATSPI_ROLE_COMBO_BOX, "Left", "", true},
    {"LibreOffice", ATSPI_ROLE_MENU, "File", "", true},
    {"LibreOffice", ATSPI_ROLE_MENU, "View", "", true},
    {"LibreOffice", ATSPI_ROLE_MENU, "Insert", "", true},
    {"LibreOffice", ATSPI_ROLE_MENU, "Tools", "", true},
    {"LibreOffice", ATSPI_ROLE_TOGGLE_BUTTON, "Bold", "", false},
    {"LibreOffice", ATSPI_ROLE_TOGGLE_BUTTON, "Italic", "", false},
    {"LibreOffice", ATSPI_ROLE_TOGGLE_BUTTON, "Strikethrough", "", false},
    {"LibreOffice", ATSPI_ROLE_TOGGLE_BUTTON, "Center", "", false},
    {"LibreOffice", ATSPI_ROLE_TOGGLE_BUTTON, "Left", "", false},
    {"LibreOffice", ATSPI_ROLE_PUSH_BUTTON, "Copy", "", false},
    {"LibreOffice", ATSPI_ROLE_PUSH_BUTTON, "Undo", "", false},
    {"LibreOffice", ATSPI_ROLE_MENU, "Format", "", false},
    {"LibreOffice", ATSPI_ROLE_MENU_ITEM, "Paragraph...", "", false},
    {"LibreOffice", ATSPI_ROLE_PAGE_TAB, "Alignment", "", false},
    {"LibreOffice", ATSPI_ROLE_PAGE_TAB, "Indents & Spacing", "", false},
    {"LibreOffice", ATSPI_ROLE_PUSH_BUTTON, "Cancel", "", false},
    {"LibreOffice", ATSPI_ROLE_MENU, "Edit", "", false},
    {"LibreOffice", ATSPI_ROLE_CHECK_MENU_ITEM, "Find and Replace...", "", false},
    {"LibreOffice", ATSPI_ROLE_PUSH_BUTTON, "Close", "", false},
    {"Qt", QT_CASE, "OK", "", false},
    {"Qt", QT_CASE, "Cancel", "", false},
    {"Qt", QT_CASE, "Enable logging", "", false},
    {"Qt", QT_CASE, "Portrait", "", false},
    {"Qt", QT_CASE, "General", "", false},
    {"Qt", QT_CASE, "Advanced", "", false},
    {"Qt", QT_CASE, "Invoice", "", false},
    {"Qt", QT_CASE, "Shipped", "", false},
    {"Qt", QT_CASE, "File", "", true},
    {"Qt", QT_CASE, "Save As", "", false},
    {"Qt", QT_CASE, "Print Preview", "", false},
    {"Qt", QT_CASE, "Search results", "", false},
    {"Qt", QT_CASE, "Connect", "", false},
    {"Qt", QT_CASE, "保存", "", false},
    {"Qt", QT_CASE, "キャンセル", "", false},
    {"Qt", QT_CASE, "自動保存を有効にする", "", false},
    {"Qt", QT_CASE, "縦向き", "", false},
    {"Qt", QT_CASE, "全般", "", false},
    {"Qt", QT_CASE, "ファイル", "", true},
    {"Qt", QT_CASE, "東京", "", false},
};

const char PAGE[] = R"page(<!doctype html>
<html lang="ja"><head><meta charset="utf-8"><title>テストページ TestPage</title>
<style>
body { font: 15px sans-serif; margin: 16px; }
p { margin: 12px 0; }
dialog { position: absolute; left: 480px; margin: 0; }
</style></head>
<body>
<p><button>保存する</button> <button>キャンセル</button> <button>Save As</button></p>
<p><button>Open File</button> <button>Print Preview</button></p>
<p><a href="#find">Find and Replace</a> &nbsp; <a href="#help">ヘルプを表示</a>
   &nbsp; <a href="#privacy">Privacy policy</a></p>
<p><label><input type="checkbox"> Remember me</label></p>
<p><label><input type="checkbox"> 自動保存を有効にする</label></p>
<p><label><input type="checkbox"> Show hidden files</label></p>
<p><label for="mail">Email address</label> <input id="mail" type="text"></p>
<p><label for="name">氏名</label> <input id="name" type="text"></p>
<p><label for="paper">Paper size</label>
   <select id="paper"><option>A4</option><option>Letter</option></select></p>
<dialog open style="top: 40px"><p>変更を保存しますか?</p>
<button onclick="this.closest('dialog').close()">OK</button></dialog>
<dialog open style="top: 160px"><p>Document saved.</p>
<button onclick="this.closest('dialog').close()">閉じる</button></dialog>
</body></html>
)page";

struct Outcome
{
    const RealCase *c = nullptr;
    QString expected;
    QString caption;
    bool located = false;
    bool recorded = false;
    double ms = 0;
};

QString expected_caption(const RealCase &c)
{
    return remove_unneeded_spaces(QString::fromUtf8(*c.expected ? c.expected : c.name));
}

// Press, hold, release; the time from the press until the record's line is in the history file.
std::optional<std::pair<QString, double>> click_and_read(TorebinaProcess &app, QPoint point)
{
    const qsizetype before = app.history_lines().size();
    if (!move_pointer(point))
        return std::nullopt;
    QThread::msleep(150);
    QElapsedTimer timer;
    timer.start();
    if (!xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}))
        return std::nullopt;
    QThread::msleep(100);
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    QStringList lines;
    while (timer.elapsed() < DEADLINE_MS) {
        lines = app.history_lines();
        if (lines.size() > before)
            return std::pair{lines.last().section(u'\t', 2), timer.nsecsElapsed() / 1e6};
        QThread::msleep(2);
    }
    return std::nullopt;
}

QStringList chromium_command(const QString &profile, const QString &page, bool force_tree)
{
    QStringList command = {QStringLiteral("chromium"),
                           QStringLiteral("--no-sandbox"),
                           QStringLiteral("--disable-gpu"),
                           QStringLiteral("--disable-background-networking"),
                           QStringLiteral("--disable-component-update"),
                           QStringLiteral("--disable-sync"),
                           QStringLiteral("--no-first-run"),
                           QStringLiteral("--no-default-browser-check"),
                           QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND"),
                           QStringLiteral("--user-data-dir=") + profile,
                           QStringLiteral("--window-position=20,40"),
                           QStringLiteral("--window-size=900,700")};
    if (force_tree)
        command.append(QStringLiteral("--force-renderer-accessibility"));
    command.append(QUrl::fromLocalFile(page).toString());
    return command;
}

bool window_shows(const QString &name)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), name});
}

// Where each case of one application lies, found through the bus.
std::map<const RealCase *, QPoint> locate(pid_t pid, const char *app, int timeout_ms)
{
    std::map<const RealCase *, QPoint> places;
    for (const RealCase &c : CASES) {
        if (QLatin1String(c.app) != QLatin1String(app))
            continue;
        if (const std::optional<QRect> place =
                wait_for_showing(pid, c.role, QString::fromUtf8(c.name), timeout_ms))
            places[&c] = centre(*place);
    }
    return places;
}

using Locator = std::function<std::optional<QPoint>(const RealCase &)>;

Locator from_places(std::map<const RealCase *, QPoint> places)
{
    return [places = std::move(places)](const RealCase &c) -> std::optional<QPoint> {
        if (const auto it = places.find(&c); it != places.end())
            return it->second;
        return std::nullopt;
    };
}

// The showing control of an application named on the bus, looked for when its turn comes: a
// menu's items and a dialog's buttons show only once the case before has opened them.
Locator by_application_name(const QString &name)
{
    return [name](const RealCase &c) -> std::optional<QPoint> {
        std::optional<QRect> found;
        wait_until(
            [&] {
                const AccessiblePtr desktop(atspi_get_desktop(0));
                const int count = atspi_accessible_get_child_count(desktop.get(), nullptr);
                for (int i = 0; i < count && !found; ++i) {
                    const AccessiblePtr app(
                        atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
                    if (app && take_utf8(atspi_accessible_get_name(app.get(), nullptr)) == name)
                        found = find_showing(app.get(), c.role, QString::fromUtf8(c.name));
                }
                return found.has_value();
            },
            15000);
        if (!found)
            return std::nullopt;
        return centre(*found);
    };
}

void run_cases(TorebinaProcess &app, const char *app_name, const Locator &locate_case,
               std::vector<Outcome> &outcomes)
{
    for (const RealCase &c : CASES) {
        if (QLatin1String(c.app) != QLatin1String(app_name))
            continue;
        Outcome outcome;
        outcome.c = &c;
        outcome.expected = expected_caption(c);
        if (const std::optional<QPoint> point = locate_case(c)) {
            outcome.located = true;
            if (const auto read = click_and_read(app, *point)) {
                outcome.recorded = true;
                outcome.caption = read->first;
                outcome.ms = read->second;
            }
            if (c.escape) {
                QThread::msleep(300);
                xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
                QThread::msleep(300);
            }
        }
        outcomes.push_back(outcome);
    }
}

bool measured(const char *app)
{
    const QString only = qEnvironmentVariable("REAL_CAPTIONS_APPS");
    return only.isEmpty() || only.split(u',').contains(QLatin1String(app));
}

// One build's run: the program started afresh and recording, then each application started
// afresh and its cases clicked. tag keeps the applications' profiles apart between runs.
std::optional<std::vector<Outcome>>
measure_build(Screen &screen, const QTemporaryDir &folder, const QString &page,
              const std::map<const RealCase *, QPoint> &chromium_places, const QString &tag)
{
    // The program's window stays on top: at the bottom right, clear of every control clicked, also
    // of the dialogs that LibreOffice centres on its maximized window.
    TorebinaProcess app({QStringLiteral("win_geometry = 520x420+1400+650")});
    const std::optional<QRect> start =
        app.started() ? wait_for_toggle(screen, START_GREEN) : std::nullopt;
    if (!start || !press_toggle(centre(*start)) || !wait_for_toggle(screen, STOP_RED))
        return std::nullopt;

    std::vector<Outcome> outcomes;
    if (measured("Chromium")) {
        const ChildProcess chromium(
            chromium_command(folder.filePath(QStringLiteral("profile-") + tag), page, false), true);
        if (wait_until([] { return window_shows(QStringLiteral("TestPage")); }, DEADLINE_MS)) {
            QThread::msleep(1000);
            run_cases(app, "Chromium", from_places(chromium_places), outcomes);
        }
    }
    if (measured("gtk3-widget-factory")) {
        const ChildProcess gtk({QStringLiteral("gtk3-widget-factory")}, true);
        wait_until(
            [] {
                return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"), QStringLiteral("^gtk3-widget-factory$"),
                                QStringLiteral("windowsize"), QStringLiteral("%@"),
                                QStringLiteral("1000"), QStringLiteral("780"),
                                QStringLiteral("windowmove"), QStringLiteral("%@"),
                                QStringLiteral("20"), QStringLiteral("40")});
            },
            DEADLINE_MS);
        QThread::msleep(1500);
        // Looked for at each turn: a click on a column header sorts the rows.
        run_cases(app, "gtk3-widget-factory",
                  by_application_name(QStringLiteral("gtk3-widget-factory")), outcomes);
    }
    if (measured("Qt")) {
        FixtureApp fixture({QStringLiteral("--captions")});
        std::map<const RealCase *, QPoint> places;
        for (const RealCase &c : CASES) {
            if (QLatin1String(c.app) != QLatin1String("Qt"))
                continue;
            for (size_t i = 0; i < std::size(CAPTION_CASES); ++i) {
                if (QString::fromUtf8(CAPTION_CASES[i].text) == QString::fromUtf8(c.name)) {
                    places[&c] = centre(fixture.place(QStringLiteral("case%1").arg(i)));
                    break;
                }
            }
        }
        if (fixture.ready()) {
            activate_window(fixture.window_id());
            run_cases(app, "Qt", from_places(places), outcomes);
        }
    }
    if (measured("LibreOffice") &&
        !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
        // The GTK 3 plugin, which publishes the window on the bus; on a bare X server LibreOffice
        // would pick its plain X11 one. A profile of its own, made at this start.
        ChildProcess writer(
            {QStringLiteral("soffice"), QStringLiteral("--writer"), QStringLiteral("--norestore"),
             QStringLiteral("--nologo"),
             QStringLiteral("-env:UserInstallation=") +
                 QUrl::fromLocalFile(folder.filePath(QStringLiteral("office-") + tag)).toString()},
            folder.path(), {QStringLiteral("SAL_USE_VCLPLUGIN=gtk3")});
        if (wait_until([] { return window_shows(QStringLiteral("LibreOffice Writer")); }, 120000)) {
            xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), QStringLiteral("LibreOffice Writer"),
                     QStringLiteral("windowsize"), QStringLiteral("%@"), QStringLiteral("1000"),
                     QStringLiteral("800"), QStringLiteral("windowmove"), QStringLiteral("%@"),
                     QStringLiteral("20"), QStringLiteral("40")});
            QThread::msleep(3000);
            run_cases(app, "LibreOffice", by_application_name(QStringLiteral("soffice")), outcomes);
            if (writer.wait_for_exit(0))
                std::printf("LibreOffice ended during its cases: the -nogui build "
                            "(libreoffice-writer-nogui) has no dialogs, and Format > Paragraph "
                            "ends it; install libreoffice-writer\n");
        } else {
            std::printf("LibreOffice Writer did not show its window\n");
        }
    }
    return outcomes;
}

QString written(const Outcome &o)
{
    if (o.recorded)
        return o.caption;
    return o.located ? QStringLiteral("(no record)") : QStringLiteral("(not found on the bus)");
}

bool exact(const Outcome &o)
{
    return o.recorded && o.caption == o.expected;
}

void print_summary(const char *label, const std::vector<Outcome> &outcomes)
{
    std::vector<double> all_times;
    for (const char *name : {"Chromium", "LibreOffice", "gtk3-widget-factory", "Qt"}) {
        if (!measured(name))
            continue;
        int total = 0, exact_ones = 0, replacement = 0, longer = 0, titles = 0;
        std::vector<double> times;
        for (const Outcome &o : outcomes) {
            if (QLatin1String(o.c->app) != QLatin1String(name))
                continue;
            ++total;
            exact_ones += exact(o);
            replacement += o.caption.contains(QChar(0xfffc));
            longer += o.caption.size() > 200;
            titles += o.caption.contains(QStringLiteral("Chromium")) ||
                      o.caption.contains(QStringLiteral("LibreOffice")) ||
                      o.caption == QLatin1String("gtk3-widget-factory") ||
                      o.caption == QLatin1String("fixture");
            if (o.recorded) {
                times.push_back(o.ms);
                all_times.push_back(o.ms);
            }
        }
        std::printf("%-6s %-20s %2d/%-2d exact (%5.1f %%)  window titles %d  U+FFFC %d  over 200 "
                    "characters %d  median press to caption %.1f ms\n",
                    label, name, exact_ones, total, total ? 100.0 * exact_ones / total : 0.0,
                    titles, replacement, longer, median_ms(times));
    }
    std::printf("%-6s median press to caption, all applications: %.1f ms\n", label,
                median_ms(all_times));
}

void measure()
{
    Screen screen;
    if (!screen.available()) {
        std::printf("skipped: no screen (%s); run it through scripts/test-desktop.sh --wm\n",
                    qPrintable(screen.failure()));
        return;
    }
    // The accessibility switch on before any application starts, as the program leaves it; and
    // the bus for finding the controls.
    const AtspiProbe atspi = probe_atspi(make_x11_window_system());
    if (!atspi.client) {
        std::printf("skipped: %s\n", qPrintable(atspi.failure));
        return;
    }
    // The bench's own search walks LibreOffice's thousands of elements, some of which answer
    // later than the program's lookups wait: LibreOffice's first answer, its name, took 400 ms,
    // and a search that got no name skipped the application.
    atspi_set_timeout(3000, 15000);
    QTemporaryDir folder;
    const QString page = folder.filePath(QStringLiteral("page.html"));
    {
        QFile file(page);
        if (!file.open(QIODevice::WriteOnly) || file.write(PAGE) <= 0) {
            std::printf("skipped: cannot write the page\n");
            return;
        }
    }
    // Where the page's controls lie, from a browser told to build its tree: the browser the
    // program meets is started afresh, as a user starts it, with the same window and page.
    std::map<const RealCase *, QPoint> chromium_places;
    if (measured("Chromium")) {
        const ChildProcess locating(
            chromium_command(folder.filePath(QStringLiteral("profile-locating")), page, true),
            true);
        if (wait_until([] { return window_shows(QStringLiteral("TestPage")); }, DEADLINE_MS))
            chromium_places = locate(locating.process_id(), "Chromium", DEADLINE_MS);
    }

    // TOREBINA_BEFORE: the build to compare with, measured first in the same way.
    const QByteArray before_program = qgetenv("TOREBINA_BEFORE");
    std::optional<std::vector<Outcome>> before;
    if (!before_program.isEmpty()) {
        const QByteArray own_program = qgetenv("TOREBINA_PROGRAM");
        qputenv("TOREBINA_PROGRAM", before_program);
        before = measure_build(screen, folder, page, chromium_places, QStringLiteral("before"));
        if (own_program.isEmpty())
            qunsetenv("TOREBINA_PROGRAM");
        else
            qputenv("TOREBINA_PROGRAM", own_program);
        if (!before) {
            std::printf("skipped: the build before did not start recording\n");
            return;
        }
    }
    const std::optional<std::vector<Outcome>> after =
        measure_build(screen, folder, page, chromium_places, QStringLiteral("after"));
    if (!after) {
        std::printf("skipped: the program did not start recording\n");
        return;
    }

    if (before) {
        std::printf("%-20s %-22s %-22s %8s %-26s %8s  %s\n", "application", "control", "expected",
                    "ms", "written before", "ms", "written now");
        for (size_t i = 0; i < after->size(); ++i) {
            const Outcome &o = (*after)[i];
            const Outcome *b = nullptr;
            for (const Outcome &candidate : *before)
                if (candidate.c == o.c)
                    b = &candidate;
            std::printf("%-20s %-22s %-22s %8.1f %-26s %8.1f  %s%s\n", o.c->app,
                        qPrintable(QString::fromUtf8(o.c->name)), qPrintable(o.expected),
                        b ? b->ms : 0.0, b ? qPrintable(written(*b)) : "-", o.ms,
                        qPrintable(written(o)), exact(o) ? "" : "   <- miss");
        }
        print_summary("before", *before);
    } else {
        std::printf("%-20s %-22s %-24s %8s  %s\n", "application", "control", "expected", "ms",
                    "written");
        for (const Outcome &o : *after) {
            std::printf("%-20s %-22s %-24s %8.1f  %s%s\n", o.c->app,
                        qPrintable(QString::fromUtf8(o.c->name)), qPrintable(o.expected), o.ms,
                        qPrintable(written(o)), exact(o) ? "" : "   <- miss");
        }
    }
    print_summary(before ? "now" : "", *after);
}

const BenchmarkRegistration registration("real_captions", measure);

} // namespace
