#include "e2e/e2e_common.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// The frame on the screen, placed by the program under a Qt scale factor, outlines exactly the
// box that a click at the pointer captures: hook positions and the capture box are device
// pixels whatever the scale.
class FrameUnderScaling : public ::testing::TestWithParam<double>
{
protected:
    Screen screen;
};

TEST_P(FrameUnderScaling, OutlinesTheCaptureBoxOfAClickAtThePointer)
{
    ASSERT_TRUE(screen.available()) << screen.failure().toStdString();
    TorebinaProcess app(
        {QStringLiteral("capture_cursor = False"), QStringLiteral("win_geometry = 640x400+600+60")},
        {QStringLiteral("QT_SCALE_FACTOR=") + QString::number(GetParam())});
    ASSERT_TRUE(app.started());
    const std::optional<QRect> start = wait_for_toggle(screen, START_GREEN);
    ASSERT_TRUE(start) << "the main window did not show";
    EXPECT_EQ(app.take_output(500), QStringList());
    // The scale took effect: the 90 pixels wide button, less its border, is that much wider.
    EXPECT_NEAR(start->width(), 88 * GetParam(), 2);
    ASSERT_TRUE(press_toggle(centre(*start)));
    const std::optional<QRect> stop = wait_for_toggle(screen, STOP_RED);
    ASSERT_TRUE(stop) << "recording did not start";
    // The program's own window is told apart at any scale: this click is no record, so the
    // first one below is 001.
    ASSERT_TRUE(click_at(centre(*stop) - QPoint(200, 0), 1));

    // Left of the main window at either scale. Pointers one device pixel apart fall between
    // logical pixels at 1.5 in different ways: (301, 601) is logical (200.7, 400.7). F8 takes
    // the pointer from a query, a click from the mouse hook.
    const struct
    {
        QPoint pointer;
        QStringList xdotool_arguments;
    } cases[] = {
        {{301, 601}, {"key", "F8"}},
        {{302, 602}, {"click", "1"}},
        {{450, 790}, {"key", "F8"}},
    };
    QStringList expected_records;
    for (const auto &[pointer, xdotool_arguments] : cases) {
        SCOPED_TRACE(::testing::PrintToString(pointer));
        const QRect box = click_box(pointer);
        ASSERT_TRUE(move_pointer(pointer));
        const std::optional<QImage> screenshot = wait_for_steady_screen(screen, box, box);
        const QRect near = box.adjusted(-60, -60, 60, 60);
        if (!screenshot) {
            const QImage now = screen.grab();
            ADD_FAILURE() << "the frame does not outline the box " << ::testing::PrintToString(box)
                          << "; red pixels near it span "
                          << ::testing::PrintToString(
                                 colour_bounds(now, FRAME_RED, near).value_or(QRect()));
            continue;
        }
        // A two-pixel line right outside the box and nothing else red near it.
        EXPECT_EQ(colour_bounds(*screenshot, FRAME_RED, near), box.adjusted(-2, -2, 2, 2));
        EXPECT_EQ(count_colour(*screenshot, FRAME_RED, near),
                  box.adjusted(-2, -2, 2, 2).width() * box.adjusted(-2, -2, 2, 2).height() -
                      box.width() * box.height());

        // A left click at the pointer: its crop is that box.
        ASSERT_TRUE(xdotool(xdotool_arguments));
        expected_records.append(QStringLiteral("%1\tL-Click\t")
                                    .arg(expected_records.size() + 1, 3, 10, QLatin1Char('0')));
        ASSERT_TRUE(wait_until(
            [&] { return app.history_lines().size() >= expected_records.size(); }, DEADLINE_MS));
        const QStringList images = app.history_images();
        ASSERT_EQ(images.size(), expected_records.size());
        const QImage crop(app.history_path(images.last()));
        EXPECT_EQ(image_difference(crop, screenshot->copy(box)), QString());
        EXPECT_EQ(count_colour(crop, FRAME_RED, crop.rect()), 0);
    }
    const QStringList lines = app.history_lines();
    ASSERT_EQ(lines.size(), expected_records.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(expected_records[i])) << lines[i].toStdString();
}

// The frame follows the pointer on a timer tick, and a moved frame's pixels stay on the screen
// until the window beneath repaints: a click right after a small move finds them inside its box.
TEST(FrameAfterAMove, NeverShowsInTheCrop)
{
    Screen screen;
    ASSERT_TRUE(screen.available()) << screen.failure().toStdString();
    TorebinaProcess app(
        {QStringLiteral("capture_cursor = False"), QStringLiteral("win_geometry = 640x400+900+60")});
    ASSERT_TRUE(app.started());
    const std::optional<QRect> start = wait_for_toggle(screen, START_GREEN);
    ASSERT_TRUE(start) << "the main window did not show";
    ASSERT_TRUE(press_toggle(centre(*start)));
    ASSERT_TRUE(wait_for_toggle(screen, STOP_RED)) << "recording did not start";

    constexpr int clicks = 5;
    for (int i = 0; i < clicks; ++i) {
        const QPoint rest(300 + 120 * i, 600);
        ASSERT_TRUE(move_pointer(rest));
        ASSERT_TRUE(wait_for_steady_screen(screen, click_box(rest), click_box(rest)));
        const QPoint target = rest + QPoint(2, 2);
        ASSERT_TRUE(xdotool({"mousemove", QString::number(target.x()), QString::number(target.y()),
                             "click", "1"}));
        ASSERT_TRUE(wait_until([&] { return app.history_lines().size() > i; }, DEADLINE_MS));
    }
    const QStringList images = app.history_images();
    ASSERT_EQ(images.size(), clicks);
    for (const QString &name : images) {
        const QImage crop(app.history_path(name));
        EXPECT_EQ(crop.size(), QSize(80, 30)) << name.toStdString();
        EXPECT_EQ(count_colour(crop, FRAME_RED, crop.rect()), 0) << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scales, FrameUnderScaling, ::testing::Values(1.0, 1.5),
    [](const ::testing::TestParamInfo<double> &info) {
        return "Scale" + QString::number(info.param, 'f', 1).replace(u'.', u'_').toStdString();
    });

} // namespace
