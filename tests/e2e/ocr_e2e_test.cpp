#include "capture/caption.h"
#include "e2e/e2e_common.h"
#include "fixtures/caption_cases.h"
#include "records/record.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The fixture's control with this text, by its place in the caption table.
QString case_name(const char *text)
{
    for (size_t i = 0; i < std::size(CAPTION_CASES); ++i) {
        if (QByteArray(CAPTION_CASES[i].text) == text)
            return QStringLiteral("case%1").arg(i);
    }
    return {};
}

// The strip OCR reads around a click.
QRect strip_around(QPoint click)
{
    return QRect(click.x() - 60, click.y() - 20, 120, 40);
}

// With the accessibility reader off, captions come from OCR of the strip around the click. The
// frame's ring lies inside that strip on the screen; OCR reads the strip as the screen shows it
// beneath the frame, pixel for pixel, and these texts, which it used to miss, read exactly.
TEST(OcrCaptions, StripIsTheScreenBeneathTheFrameAndTheTextAtTheClickIsRead)
{
    Screen screen;
    ASSERT_TRUE(screen.available()) << screen.failure().toStdString();
    FixtureApp fixture({QStringLiteral("--captions")});
    ASSERT_TRUE(fixture.ready());
    QTemporaryDir dumps;
    TorebinaProcess app({QStringLiteral("use_uia = False"),
                         QStringLiteral("capture_cursor = False"),
                         QStringLiteral("win_geometry = 640x400+1260+600")},
                        {QStringLiteral("TOREBINA_DUMP_OCR_DIR=") + dumps.path()});
    ASSERT_TRUE(app.started());
    const std::optional<QRect> start = wait_for_toggle(screen, START_GREEN);
    ASSERT_TRUE(start) << "the main window did not show";
    ASSERT_TRUE(activate_window(fixture.window_id()));

    // A label looks the same whatever is done to it: the strip of a click on it, taken before
    // recording starts, is the screen there without the frame.
    const QPoint label = centre(fixture.place(case_name("Email address")));
    ASSERT_TRUE(move_pointer(label));
    const std::optional<QImage> unframed =
        wait_for_steady_screen(screen, strip_around(label), std::nullopt);
    ASSERT_TRUE(unframed);
    ASSERT_EQ(count_colour(*unframed, FRAME_RED, strip_around(label)), 0);

    ASSERT_TRUE(press_toggle(centre(*start)));
    ASSERT_TRUE(wait_for_toggle(screen, STOP_RED)) << "recording did not start";
    ASSERT_TRUE(activate_window(fixture.window_id()));

    // A label beside a field, a check box's label, one the ring used to cut, a Japanese
    // button, a tab.
    const char *texts[] = {"Email address", "Enable logging", "Show hidden files", "保存",
                           "Advanced"};
    QStringList expected;
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const QPoint point = centre(fixture.place(case_name(text)));
        ASSERT_TRUE(move_pointer(point));
        const std::optional<QImage> framed =
            wait_for_steady_screen(screen, click_box(point), click_box(point));
        ASSERT_TRUE(framed) << "the frame did not surround the pointer";
        EXPECT_GT(count_colour(*framed, FRAME_RED, strip_around(point)), 0)
            << "the ring is not in the strip on the screen";
        ASSERT_TRUE(click(1));
        expected.append(QStringLiteral("%1\tL-Click\t%2")
                            .arg(sequence_string(expected.size() + 1),
                                 remove_unneeded_spaces(QString::fromUtf8(text))));
        ASSERT_TRUE(
            wait_until([&] { return app.history_lines().size() >= expected.size(); }, DEADLINE_MS));
    }
    EXPECT_EQ(app.history_lines(), expected);

    const QImage first(dumps.filePath(QStringLiteral("001_box.png")));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(image_difference(first.convertToFormat(QImage::Format_RGB32),
                               unframed->copy(strip_around(label))),
              QString());
    for (qsizetype i = 1; i <= expected.size(); ++i) {
        const QImage strip(dumps.filePath(sequence_string(int(i)) + QStringLiteral("_box.png")));
        EXPECT_EQ(strip.size(), QSize(120, 40)) << i;
        EXPECT_EQ(
            count_colour(strip.convertToFormat(QImage::Format_RGB32), FRAME_RED, strip.rect()), 0)
            << i;
    }
}

} // namespace
