#include "desktop/atspi_find.h"
#include "e2e/e2e_common.h"
#include "platform/atspi/atspi_backend.h"
#include "platform/x11/x11_window_system.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

QStringList lines_of(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
               : QStringList();
}

// One user action on the fixture while recording, and what it must leave behind.
struct Action
{
    const char *place;
    int from_left; // where in the place, across; 0 for its centre
    QStringList xdotool_arguments;
    const char *record; // nullptr: none
    const char *input;  // what the fixture receives, {x} {y} the pointer; nullptr: nothing
};

// The program and the steady fixture window, recording; what the actions performed so far
// must have left behind.
class RecordingSession : public ::testing::Test
{
protected:
    bool rect_mode() const { return target == QLatin1String("rect"); }
    QString input_log() const { return input_dir.filePath(QStringLiteral("input.txt")); }

    // scale: the program's QT_SCALE_FACTOR; its window goes right of the fixture at any scale.
    void start_recording(const QString &target_mode, double scale = 1.0)
    {
        target = target_mode;
        ASSERT_TRUE(screen.available()) << screen.failure().toStdString();
        fixture = std::make_unique<FixtureApp>(
            QStringList{QStringLiteral("--steady"), QStringLiteral("--record"), input_log()});
        ASSERT_TRUE(fixture->ready());
        app = std::make_unique<TorebinaProcess>(
            QStringList{QStringLiteral("capture_cursor = False"),
                        QStringLiteral("target = ") + target,
                        QStringLiteral("win_geometry = 760x560+%1+60").arg(int(660 / scale))},
            QStringList{QStringLiteral("QT_SCALE_FACTOR=") + QString::number(scale)});
        ASSERT_TRUE(app->started());

        const std::optional<QRect> green = wait_for_toggle(screen, START_GREEN);
        ASSERT_TRUE(green) << "the main window did not show";
        start_button = *green;
        // The scale took effect: the 90 pixels wide button, less its border, is that much wider.
        EXPECT_NEAR(start_button.width(), 88 * scale, 2);
        // Every facility is present on the test desktop: start-up prints nothing.
        EXPECT_EQ(app->take_output(500), QStringList());

        ASSERT_TRUE(press_toggle(centre(start_button)));
        const std::optional<QRect> red = wait_for_toggle(screen, STOP_RED);
        ASSERT_TRUE(red) << "recording did not start";
        stop = centre(*red);
        // Focused now rather than by the first recorded click, so that no change of focus
        // (title bar, focus frame) can race with the screenshot of that click.
        ASSERT_TRUE(activate_window(fixture->window_id()));
        fixture_window = outer_window_rect(fixture->window_id());
        ASSERT_TRUE(fixture_window);
        // The fixture publishes its tree only once it has seen the program turn the accessibility
        // switch on, seconds later on a busy machine; until then a click beside the button's text
        // is captioned with its coordinates, as OCR takes only the text at the click.
        const AtspiProbe atspi = probe_atspi(make_x11_window_system());
        ASSERT_TRUE(atspi.client) << atspi.failure.toStdString();
        ASSERT_TRUE(wait_for_showing(fixture->process_id(), ATSPI_ROLE_PUSH_BUTTON,
                                     QStringLiteral("保存する"), DEADLINE_MS))
            << "the fixture's tree did not appear on the accessibility bus";
    }

    // Points at the action's place, waits until the screen there has settled (and in "rect"
    // mode the frame surrounds the pointer), acts, and waits for its record and its input.
    void perform(const Action &action)
    {
        SCOPED_TRACE(action.record ? action.record : "no record");
        const QRect place = fixture->place(QString::fromLatin1(action.place));
        const QPoint point = action.from_left > 0
                                 ? QPoint(place.x() + action.from_left, centre(place).y())
                                 : centre(place);
        ASSERT_TRUE(move_pointer(point));
        const QRect box = rect_mode() ? click_box(point) : *fixture_window;
        const std::optional<QImage> before = wait_for_steady_screen(
            screen, box, rect_mode() ? std::optional<QRect>(box) : std::nullopt);
        ASSERT_TRUE(before) << "the screen did not settle, or the frame did not surround the "
                               "pointer";
        if (!rect_mode()) {
            EXPECT_EQ(count_colour(*before, FRAME_RED, click_box(point).adjusted(-5, -5, 5, 5)), 0)
                << "a frame in " << target.toStdString() << " mode";
        }
        ASSERT_TRUE(xdotool(action.xdotool_arguments));

        if (action.record) {
            expected_records.append(QString::fromUtf8(action.record));
            expected_crops.append(before->copy(box));
        }
        if (action.input)
            expected_input.append(QString::fromLatin1(action.input)
                                      .replace(QLatin1String("{x}"), QString::number(point.x()))
                                      .replace(QLatin1String("{y}"), QString::number(point.y())));
        EXPECT_TRUE(wait_until(
            [&] {
                return app->history_lines().size() >= expected_records.size() &&
                       lines_of(input_log()).size() >= expected_input.size();
            },
            DEADLINE_MS));
    }

    // A click and F8 on the program's own window, left of the toggle button in the top bar, then
    // stop; after the stop a click reaches the fixture and leaves no record.
    void click_main_window_and_stop()
    {
        ASSERT_TRUE(click_at(stop - QPoint(200, 0), 1));
        // F8 over the main window is no record either (the click gave that window the focus).
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("F8")}));
        ASSERT_TRUE(press_toggle(stop));
        ASSERT_EQ(wait_for_toggle(screen, START_GREEN), start_button) << "recording did not stop";
        if (rect_mode()) {
            const QRect around = click_box(stop + QPoint(0, 80)).adjusted(-10, -10, 10, 10);
            EXPECT_TRUE(wait_until(
                [&] { return count_colour(screen.grab(), FRAME_RED, around) == 0; }, DEADLINE_MS))
                << "the frame stayed after the stop";
        }
        const QPoint button = centre(fixture->place(QStringLiteral("button")));
        ASSERT_TRUE(click_at(button, 1));
        expected_input.append(
            QStringLiteral("click button %1 %2 1").arg(button.x()).arg(button.y()));
        EXPECT_TRUE(wait_until(
            [&] { return lines_of(input_log()).size() >= expected_input.size(); }, DEADLINE_MS));
        // A record of that click, or of the click or F8 on the main window, would have written
        // its PNG within this second.
        QThread::msleep(1000);
    }

    // The history file, its PNGs, the fixture's log and the program's output hold what the
    // actions expect and nothing else.
    void check_results()
    {
        EXPECT_EQ(QString::fromUtf8(app->history_text()), expected_records.join(u'\n') + u'\n');
        EXPECT_EQ(lines_of(input_log()), expected_input);
        EXPECT_EQ(app->take_output(200), QStringList()) << "unexpected diagnostic lines";

        const QStringList images = app->history_images();
        ASSERT_EQ(images.size(), expected_crops.size()) << images.join(u' ').toStdString();
        static const QRegularExpression image_name(QStringLiteral(R"(^\d{3}_\d{14}\.png$)"));
        for (qsizetype i = 0; i < images.size(); ++i) {
            SCOPED_TRACE(images[i].toStdString());
            EXPECT_TRUE(image_name.match(images[i]).hasMatch());
            EXPECT_TRUE(images[i].startsWith(expected_records[i].left(3)));
            const QImage crop(app->history_path(images[i]));
            ASSERT_FALSE(crop.isNull());
            EXPECT_EQ(image_difference(crop, expected_crops[i]), QString());
            EXPECT_EQ(count_colour(crop, FRAME_RED, crop.rect()), 0);
        }
    }

    QTemporaryDir input_dir;
    Screen screen;
    std::unique_ptr<FixtureApp> fixture;
    std::unique_ptr<TorebinaProcess> app;
    QString target;
    std::optional<QRect> fixture_window;
    QRect start_button;
    QPoint stop;
    QStringList expected_records;
    QStringList expected_input;
    QList<QImage> expected_crops;
};

struct Setup
{
    const char *target;
    double scale;
};

void PrintTo(const Setup &setup, std::ostream *os)
{
    *os << setup.target << " at scale " << setup.scale;
}

class Recording : public RecordingSession, public ::testing::WithParamInterface<Setup>
{
};

// Start, a click on the fixture's button, F8 over its text field, a right click on the field, a
// click on the program's own window, stop: three records whose crops are the screen at those
// places ("rect": the box around the pointer; "window": the fixture's window as seen), and
// every click and the key still reach the window they were meant for. Also with the program's
// user interface scaled: hook positions, crops and lookups stay in device pixels.
TEST_P(Recording, ClicksAndF8OnAnotherWindowBecomeRecords)
{
    ASSERT_NO_FATAL_FAILURE(
        start_recording(QString::fromLatin1(GetParam().target), GetParam().scale));
    const Action actions[] = {
        {"button", 0, {"click", "1"}, "001\tL-Click\t保存する", "click button {x} {y} 1"},
        // Over the field's text, so that the crop holds more than its blank middle.
        {"field", 40, {"key", "F8"}, "002\tL-Click\tfield text", "key button 16777271"},
        {"field", 60, {"click", "3"}, "003\tR-Click\tfield text", "click field {x} {y} 2"},
    };
    for (const Action &action : actions)
        ASSERT_NO_FATAL_FAILURE(perform(action));
    ASSERT_NO_FATAL_FAILURE(click_main_window_and_stop());
    check_results();
}

// The middle button and an extra one (back) give records like the right button; the wheel,
// which X reports as buttons 4 and 5, gives none: the first record after it is 001.
TEST_F(RecordingSession, OtherButtonsAreRightClicksAndTheWheelIsNot)
{
    ASSERT_NO_FATAL_FAILURE(start_recording(QStringLiteral("rect")));
    const Action actions[] = {
        {"button", 0, {"click", "4", "click", "5"}, nullptr, nullptr},
        {"button", 0, {"click", "2"}, "001\tR-Click\t保存する", "click button {x} {y} 4"},
        {"button", 20, {"click", "8"}, "002\tR-Click\t保存する", "click button {x} {y} 8"},
    };
    for (const Action &action : actions)
        ASSERT_NO_FATAL_FAILURE(perform(action));
    ASSERT_NO_FATAL_FAILURE(click_main_window_and_stop());
    check_results();
}

// What the comparisons above stand on: whatever the recording test does to the steady fixture,
// it looks the same as before, also while a button is held down, so a crop matches the screen
// before the press whether the program's screenshot or the fixture's repaint came first.
TEST(SteadyFixture, LooksTheSameWhateverIsDoneToIt)
{
    Screen screen;
    ASSERT_TRUE(screen.available()) << screen.failure().toStdString();
    QTemporaryDir input_dir;
    const QString input_log = input_dir.filePath(QStringLiteral("input.txt"));
    FixtureApp fixture({QStringLiteral("--steady"), QStringLiteral("--record"), input_log});
    ASSERT_TRUE(fixture.ready());
    ASSERT_TRUE(activate_window(fixture.window_id()));
    const std::optional<QRect> window = outer_window_rect(fixture.window_id());
    ASSERT_TRUE(window);
    ASSERT_TRUE(move_pointer(window->bottomRight() + QPoint(50, 50)));
    const std::optional<QImage> before = wait_for_steady_screen(screen, *window, std::nullopt);
    ASSERT_TRUE(before);

    const QRect button = fixture.place(QStringLiteral("button"));
    const QRect field = fixture.place(QStringLiteral("field"));
    const struct
    {
        const char *what;
        QStringList xdotool_arguments;
        int inputs; // lines in the fixture's log once it got the input
    } steps[] = {
        {"hover over the button",
         {"mousemove", QString::number(centre(button).x()), QString::number(centre(button).y())},
         0},
        {"button held down", {"mousedown", "1"}, 1},
        {"button released", {"mouseup", "1"}, 1},
        {"F8", {"key", "F8"}, 2},
        {"right button held on the field",
         {"mousemove", QString::number(field.x() + 40), QString::number(centre(field).y()),
          "mousedown", "3"},
         3},
        {"right button released", {"mouseup", "3"}, 3},
        {"middle button held on the button",
         {"mousemove", QString::number(centre(button).x()), QString::number(centre(button).y()),
          "mousedown", "2"},
         4},
        {"middle button released", {"mouseup", "2"}, 4},
        {"back button", {"click", "8"}, 5},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(xdotool(step.xdotool_arguments));
        EXPECT_TRUE(
            wait_until([&] { return lines_of(input_log).size() >= step.inputs; }, DEADLINE_MS));
        // Time for the fixture to repaint what the input changed, if anything.
        QThread::msleep(200);
        const std::optional<QImage> now = wait_for_steady_screen(screen, *window, std::nullopt);
        ASSERT_TRUE(now);
        EXPECT_EQ(image_difference(now->copy(*window), before->copy(*window)), QString());
    }
}

// The cursor drawn into a capture leaves no see-through pixel: a screenshot is opaque
// everywhere, around the arrow's soft edge too.
TEST(CursorInCaptures, TheSavedPictureIsOpaque)
{
    Screen screen;
    ASSERT_TRUE(screen.available()) << screen.failure().toStdString();
    TorebinaProcess app(
        {QStringLiteral("capture_cursor = True"), QStringLiteral("win_geometry = 760x560+900+60")});
    ASSERT_TRUE(app.started());
    const std::optional<QRect> green = wait_for_toggle(screen, START_GREEN);
    ASSERT_TRUE(green) << "the main window did not show";
    ASSERT_TRUE(press_toggle(centre(*green)));
    ASSERT_TRUE(wait_for_toggle(screen, STOP_RED)) << "recording did not start";
    // On the empty desktop beside the window.
    ASSERT_TRUE(move_pointer(QPoint(300, 500)));
    ASSERT_TRUE(wait_for_steady_screen(screen, click_box(QPoint(300, 500)), std::nullopt));
    ASSERT_TRUE(click(1));
    ASSERT_TRUE(wait_until([&] { return app.history_images().size() == 1; }, DEADLINE_MS));

    const QImage capture(app.history_path(app.history_images().first()));
    ASSERT_FALSE(capture.isNull());
    QSet<QRgb> colours;
    int see_through = 0;
    for (int y = 0; y < capture.height(); ++y)
        for (int x = 0; x < capture.width(); ++x) {
            colours.insert(capture.pixel(x, y) | 0xff000000);
            see_through += qAlpha(capture.pixel(x, y)) != 255;
        }
    EXPECT_GT(colours.size(), 2) << "no cursor drawn";
    EXPECT_EQ(see_through, 0);
}

INSTANTIATE_TEST_SUITE_P(Setups, Recording,
                         ::testing::Values(Setup{"rect", 1.0}, Setup{"window", 1.0},
                                           Setup{"rect", 1.5}),
                         [](const ::testing::TestParamInfo<Setup> &info) {
                             return info.param.target + QStringLiteral("_scale%1")
                                                            .arg(info.param.scale, 0, 'f', 1)
                                                            .replace(u'.', u'_')
                                                            .toStdString();
                         });

} // namespace
