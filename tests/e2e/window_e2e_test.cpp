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

} // namespace
