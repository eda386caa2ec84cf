#include "desktop/child_process.h"
#include "editing/paint_edit.h"
#include "platform/process/spawned_paint_program.h"
#include "records/image_viewer.h"
#include "support/qt_print.h"
#include "support/test_world.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

// The id of the paint program's first visible window, once it shows one.
QString paint_window()
{
    QString output;
    if (run_command({"xdotool", "search", "--onlyvisible", "--class", "kolourpaint"}, &output) != 0)
        return {};
    return output.section(u'\n', 0, 0).trimmed();
}

// The real paint program on the test desktop, opened on a record's image and closed unchanged.
TEST(PaintProgram, KolourPaintClosedUnchangedShowsTheRecordAgain)
{
    int argc = 1;
    char name[] = "desktop_tests";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);

    TestWorld world;
    world.facilities.paint_program =
        std::make_shared<SpawnedPaintProgram>(QString::fromLatin1(DEFAULT_PAINT_PROGRAM));
    QDir().mkpath("history");
    ASSERT_TRUE(test_image(64, 32, Qt::darkGreen).save("history/001_20250101090000.png", "PNG"));
    TempWorkingDirectory::write("history/history.txt", "001\tL-Click\tOK\n");
    const QByteArray before = TempWorkingDirectory::read("history/001_20250101090000.png");
    world.restore_history();

    world.window().paint_edit().edit_image_with_paint(1);
    QString window;
    ASSERT_TRUE(process_events_until([&] { return !(window = paint_window()).isEmpty(); }, 30000))
        << "the paint program showed no window";
    // Through the window manager when one runs; without one nothing gives it the keyboard focus
    // by itself. A window that has only just shown may not take the focus yet: asked again.
    const auto close_it = [&] {
        if (run_command({"xdotool", "windowactivate", "--sync", window}) != 0 &&
            run_command({"xdotool", "windowfocus", "--sync", window}) != 0)
            return;
        run_command({"xdotool", "key", "--window", window, "ctrl+q"});
    };
    ASSERT_TRUE(process_events_until(
        [&] {
            if (world.window().paint_edit().running_edits().isEmpty())
                return true;
            close_it();
            return false;
        },
        30000));
    QCoreApplication::processEvents();

    EXPECT_EQ(world.status(), QStringLiteral("No.001 の画像編集を正常に反映しました。"));
    EXPECT_TRUE(world.prompts.shown.isEmpty()) << world.prompts.shown.join(u'\n');
    EXPECT_EQ(world.viewer_size(), QSize(64, 32));
    EXPECT_EQ(TempWorkingDirectory::read("history/001_20250101090000.png"), before);
}

} // namespace
