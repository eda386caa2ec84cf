#include "desktop/atspi_find.h"
#include "e2e/e2e_common.h"
#include "platform/atspi/atspi_backend.h"
#include "platform/x11/x11_window_system.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// The records' colour, apart from the strip's greys.
const QColor RECORD_BLUE(0x20, 0x70, 0xc0);

// The background of a thumbnail's caption line, and the border that the caption line takes over
// from its thumbnail's style (normal, selected).
constexpr QRgb CAPTION_BACKGROUND = 0xfff5f5f5;
constexpr QRgb BORDERS[] = {0xff666666, 0xff2980b9};

// The caption line is drawn down to its last row: its border there, its background just above.
bool whole_caption_at(const QImage &shot, const QRect &label)
{
    for (const int x : {label.left() + 4, label.right() - 4}) {
        const QRgb bottom = shot.pixel(x, label.bottom());
        if (bottom != BORDERS[0] && bottom != BORDERS[1])
            return false;
        bool background = false;
        for (int y = label.bottom() - 1; y >= label.bottom() - 4; --y)
            background = background || shot.pixel(x, y) == CAPTION_BACKGROUND;
        if (!background)
            return false;
    }
    return true;
}

// The program at its default window size with a dozen records: every thumbnail in the strip is
// visible down to the bottom of its caption line, not hidden under the strip's scroll bar.
TEST(MainWindow, ThumbnailsAreVisibleToTheBottomOfTheirCaptions)
{
    const std::shared_ptr<WindowSystem> windows = make_x11_window_system();
    ASSERT_TRUE(windows) << "no X display";
    const AtspiProbe atspi = probe_atspi(windows);
    ASSERT_TRUE(atspi.client) << atspi.failure.toStdString();
    Screen screen;
    ASSERT_TRUE(screen.available()) << screen.failure().toStdString();

    QMap<QString, QByteArray> history;
    QByteArray lines;
    for (int n = 1; n <= 12; ++n) {
        const QString seq = QStringLiteral("%1").arg(n, 3, 10, QChar(u'0'));
        history.insert(seq + QStringLiteral("_20250101090000.png"),
                       solid_png(n % 3 ? 80 : 400, n % 3 ? 30 : 250, RECORD_BLUE));
        lines += (seq + QStringLiteral("\tL-Click\t保存する ") + seq + u'\n').toUtf8();
    }
    history.insert(QStringLiteral("history.txt"), lines);
    TorebinaProcess app({QStringLiteral("win_geometry = 760x660+100+100")}, {}, history);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(wait_for_toggle(screen, START_GREEN)) << "the main window did not show";

    for (const char *caption : {"No.012", "No.011", "No.010"}) {
        SCOPED_TRACE(caption);
        std::optional<QRect> label;
        ASSERT_TRUE(wait_until(
            [&] {
                const AccessiblePtr program = application_of(app.process_id());
                label = program ? find_showing(program.get(), ATSPI_ROLE_LABEL,
                                               QString::fromLatin1(caption))
                                : std::nullopt;
                return label.has_value();
            },
            DEADLINE_MS));
        // Left and right of the text, so that nothing covers it anywhere along its bottom.
        EXPECT_TRUE(
            wait_until([&] { return whole_caption_at(screen.grab(), *label); }, DEADLINE_MS))
            << "the bottom of the caption line is hidden";
    }
    EXPECT_EQ(app.take_output(200), QStringList());
}

// The windows of the paint program, visible ones only.
QList<unsigned long> paint_program_windows()
{
    QString output;
    run_command({QStringLiteral("xdotool"), QStringLiteral("search"),
                 QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                 QStringLiteral("kolourpaint")},
                &output);
    QList<unsigned long> windows;
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts))
        windows.append(line.trimmed().toULong());
    return windows;
}

// The window stays above others, except while the paint program retouches a record: that
// program's window opens over it, and once it closes the window is above the others again.
TEST(MainWindow, ThePaintProgramOpensOverTheWindow)
{
    if (!window_manager_running())
        GTEST_SKIP() << "without a window manager nothing keeps a window above others";
    const std::shared_ptr<WindowSystem> windows = make_x11_window_system();
    ASSERT_TRUE(windows) << "no X display";
    const AtspiProbe atspi = probe_atspi(windows);
    ASSERT_TRUE(atspi.client) << atspi.failure.toStdString();
    Screen screen;
    ASSERT_TRUE(screen.available()) << screen.failure().toStdString();
    TorebinaProcess app({QStringLiteral("win_geometry = 760x560+100+60")}, {},
                        {{QStringLiteral("001_20250101090000.png"), solid_png(40, 20)},
                         {QStringLiteral("history.txt"), "001\tL-Click\tone\n"}});
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(wait_for_toggle(screen, START_GREEN)) << "the main window did not show";
    const std::optional<QRect> entry = wait_for_showing(
        app.process_id(), ATSPI_ROLE_LIST_ITEM, QStringLiteral("001   L-Click   one"), DEADLINE_MS);
    ASSERT_TRUE(entry) << "the restored entry did not show";
    QList<unsigned long> ours;
    ASSERT_TRUE(wait_until(
        [&] {
            ours = visible_windows(app.process_id());
            return ours.size() == 1 && kept_above(ours[0]);
        },
        DEADLINE_MS))
        << "the window is not kept above others";

    // The list menu's first entry, as the deletion test reaches its last one.
    const QRect beside(centre(*entry), QSize(150, 100));
    const QImage before = screen.grab().copy(beside);
    ASSERT_TRUE(click_at(centre(*entry), 3));
    ASSERT_TRUE(wait_until([&] { return screen.grab().copy(beside) != before; }, DEADLINE_MS))
        << "no context menu";
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")}));
    QList<unsigned long> paint;
    ASSERT_TRUE(wait_until(
        [&] {
            paint = paint_program_windows();
            return !paint.isEmpty();
        },
        DEADLINE_MS))
        << "the paint program showed no window";
    EXPECT_TRUE(wait_until(
        [&] {
            const QList<unsigned long> order = stacking_order();
            return !kept_above(ours[0]) && order.indexOf(ours[0]) >= 0 &&
                   order.indexOf(paint[0]) > order.indexOf(ours[0]);
        },
        DEADLINE_MS))
        << "the paint program's window is under ours";

    // Closed unchanged, it quits at once. A window that has only just shown may not take the
    // keyboard yet: asked again.
    EXPECT_TRUE(wait_until(
        [&] {
            if (paint_program_windows().isEmpty())
                return true;
            activate_window(paint[0]);
            xdotool({QStringLiteral("key"), QStringLiteral("--window"), QString::number(paint[0]),
                     QStringLiteral("ctrl+q")});
            return false;
        },
        DEADLINE_MS));
    EXPECT_TRUE(wait_for_showing(app.process_id(), ATSPI_ROLE_LABEL,
                                 QStringLiteral("No.001 の画像編集を正常に反映しました。"),
                                 DEADLINE_MS));
    EXPECT_TRUE(wait_until([&] { return kept_above(ours[0]); }, DEADLINE_MS))
        << "not above the others again";
    EXPECT_EQ(app.take_output(200), QStringList());
}

} // namespace
