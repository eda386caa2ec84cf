#include "editing/paint_edit.h"
#include "editing/paint_process_thread.h"
#include "platform/process/spawned_paint_program.h"
#include "records/image_viewer.h"
#include "support/qt_print.h"
#include "support/test_world.h"
#include "support/wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A paint program of the test's own, first on the executable search path while it lives.
class FakePaintProgram
{
public:
    // script: the shell commands it runs, "$1" the image; executable false: it cannot start, and
    // the search path holds nothing else, so that no installed paint program is found instead.
    explicit FakePaintProgram(const QByteArray &script, bool executable = true)
        : previous_path(qgetenv("PATH"))
    {
        const QString path = bin.filePath(QString::fromLatin1(DEFAULT_PAINT_PROGRAM));
        TempWorkingDirectory::write(path, "#!/bin/sh\n" + script + "\n");
        QFile::setPermissions(path, executable
                                        ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                        : QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PATH", executable ? QFile::encodeName(bin.path()) + ':' + previous_path
                                   : QFile::encodeName(bin.path()));
    }
    ~FakePaintProgram() { qputenv("PATH", previous_path); }

private:
    QTemporaryDir bin;
    QByteArray previous_path;
};

// A window showing record 001 (a 20 x 10 image) and 002, with the real paint-program backend.
struct Paint : TestWorld
{
    Paint()
    {
        facilities.paint_program =
            std::make_shared<SpawnedPaintProgram>(QString::fromLatin1(DEFAULT_PAINT_PROGRAM));
        config().set("thumb_height", qint64(40));
        QDir().mkpath("history");
        test_image(20, 10).save("history/001_20250101090000.png", "PNG");
        test_image(20, 10).save("history/002_20250101090000.png", "PNG");
        TempWorkingDirectory::write("history/history.txt",
                                    "001\tL-Click\tone\n002\tL-Click\ttwo\n");
        restore_history();
        panel().update_main_display(1);
        // The window's first sizing pass would draw the thumbnails over the lock text.
        QTest::qWait(150);
    }
    // Starts an edit of 001 and waits until its thread is done.
    void edit_001()
    {
        window().paint_edit().edit_image_with_paint(1);
        process_events_until([&] { return window().paint_edit().running_edits().isEmpty(); });
        QCoreApplication::processEvents();
    }
    // Whether the window, and the native window the window manager sees, stay above others.
    bool stays_on_top()
    {
        const bool widget = window().windowFlags() & Qt::WindowStaysOnTopHint;
        const bool native = window().windowHandle()->flags() & Qt::WindowStaysOnTopHint;
        EXPECT_EQ(widget, native);
        return widget && native;
    }
    QString viewer_text() { return viewer().image_label()->text(); }
    QString thumb_text() { return strip_pane().thumbnail(1)->lbl_image->text(); }
};

QString edited_png()
{
    static QTemporaryDir dir;
    const QString path = dir.filePath("edited.png");
    test_image(30, 15, Qt::red).save(path, "PNG");
    return path;
}

TEST(PaintEdit, TheEditedImageIsShownEverywhere)
{
    Paint p;
    p.window().show();
    QTest::qWait(150);
    const int strip_height = p.strip_pane().thumbnail(2)->height_hint;
    ASSERT_NE(strip_height, 40) << "the strip's height differs from thumb_height";
    FakePaintProgram program("cp '" + QFile::encodeName(edited_png()) + "' \"$1\"");
    p.window().paint_edit().edit_image_with_paint(1);
    // While the program is open the record shows as locked.
    EXPECT_EQ(p.viewer_text(), QStringLiteral("ペイント編集中..."));
    EXPECT_TRUE(p.viewer().current_image().isNull());
    EXPECT_EQ(p.selected_seq(), "001");
    EXPECT_EQ(p.thumb_text(), QStringLiteral("ロック中"));
    EXPECT_EQ(p.status(), QStringLiteral("No.001 をペイントで編集中..."));
    ASSERT_TRUE(
        process_events_until([&] { return p.window().paint_edit().running_edits().isEmpty(); }));
    QCoreApplication::processEvents();

    EXPECT_EQ(p.status(), QStringLiteral("No.001 の画像編集を正常に反映しました。"));
    EXPECT_EQ(p.viewer_size(), QSize(30, 15));
    EXPECT_EQ(p.store().picture(1).size(), QSize(30, 15));
    EXPECT_EQ(p.strip_pane().thumbnail(1)->image.size(), QSize(30, 15));
    EXPECT_EQ(p.strip_pane().thumbnail(1)->height_hint, strip_height) << "the strip's height";
    EXPECT_TRUE(p.store().picture(1).held().isNull())
        << "not kept at full size: decoded again from its file";
    EXPECT_TRUE(p.prompts.shown.isEmpty());
    // A later selection shows the edited image too.
    p.panel().update_main_display(2);
    p.select_row(1);
    EXPECT_EQ(p.viewer_size(), QSize(30, 15));
}

TEST(PaintEdit, EveryWayAnEditCanEnd)
{
    struct Case
    {
        const char *name;
        QByteArray script;
        bool executable;
        QString status_start; // empty: the start's texts stay
        bool box;
    };
    const Case cases[] = {
        {"closed without saving", "exit 0", true,
         QStringLiteral("No.001 の画像編集を正常に反映しました。"), false},
        {"exits with 1", "exit 1", true, QStringLiteral("ペイント起動エラー: "), true},
        {"cannot start", "exit 0", false, QStringLiteral("ペイント起動エラー: "), true},
        {"file gone", "rm -f \"$1\"", true, {}, false},
        {"file unreadable", "echo broken > \"$1\"", true, QStringLiteral("ペイント起動エラー: "),
         true},
    };
    for (const Case &c : cases) {
        Paint p;
        FakePaintProgram program(c.script, c.executable);
        p.edit_001();
        if (c.status_start.isEmpty()) {
            EXPECT_EQ(p.status(), QStringLiteral("No.001 をペイントで編集中...")) << c.name;
            EXPECT_EQ(p.viewer_text(), QStringLiteral("ペイント編集中...")) << c.name;
            EXPECT_EQ(p.thumb_text(), QStringLiteral("ロック中")) << c.name;
        } else {
            EXPECT_TRUE(p.status().startsWith(c.status_start))
                << c.name << ": " << p.status().toStdString();
        }
        if (c.box) {
            ASSERT_EQ(p.prompts.shown.size(), 1) << c.name;
            const QString error = p.status().mid(QStringLiteral("ペイント起動エラー: ").size());
            EXPECT_FALSE(error.isEmpty()) << c.name;
            EXPECT_EQ(p.prompts.shown[0],
                      QStringLiteral("ペイントエラー|ペイントの起動に失敗しました:\n") + error)
                << c.name;
            EXPECT_EQ(p.viewer_text(), QStringLiteral("ペイント編集中...")) << c.name;
        } else {
            EXPECT_TRUE(p.prompts.shown.isEmpty()) << c.name;
        }
    }
}

TEST(PaintEdit, NoImageFileOrRecordingStartsNothing)
{
    Paint p;
    FakePaintProgram program("exit 0");
    QFile::remove("history/001_20250101090000.png");
    p.window().paint_edit().edit_image_with_paint(1);
    EXPECT_EQ(p.prompts.shown,
              QStringList{QStringLiteral("エラー|画像ファイルが見つかりません。")});
    EXPECT_EQ(p.viewer_size(), QSize(20, 10)) << "the viewer keeps showing the record";
    EXPECT_FALSE(p.window().paint_edit().paint_thread());

    p.use_fake_input();
    p.session().toggle_capture();
    p.window().paint_edit().edit_image_with_paint(2);
    EXPECT_FALSE(p.window().paint_edit().paint_thread());
}

TEST(PaintEdit, EditsRunSideBySideAndTheProgramMayCloseFirst)
{
    Paint p;
    p.window().show();
    EXPECT_TRUE(p.stays_on_top());
    // Each edit keeps its program open for a while; the second starts while the first waits.
    FakePaintProgram program("sleep 0.3");
    p.window().paint_edit().edit_image_with_paint(1);
    PaintProcessThread *first = p.window().paint_edit().paint_thread();
    p.window().paint_edit().edit_image_with_paint(2);
    EXPECT_NE(p.window().paint_edit().paint_thread(), first);
    EXPECT_EQ(p.window().paint_edit().running_edits().size(), 2);
    // The paint program's window opens over ours, not under it.
    EXPECT_FALSE(p.stays_on_top());
    ASSERT_TRUE(
        process_events_until([&] { return p.window().paint_edit().running_edits().isEmpty(); }));
    EXPECT_TRUE(p.status().endsWith(QStringLiteral("の画像編集を正常に反映しました。")));
    EXPECT_TRUE(p.stays_on_top()) << "above the others again once the last edit ended";

    // Closing the window while an edit is open does not wait for the paint program.
    FakePaintProgram slow("sleep 30");
    p.window().paint_edit().edit_image_with_paint(1);
    QElapsedTimer timer;
    timer.start();
    p.end_session();
    EXPECT_LT(timer.elapsed(), 5000);
}

} // namespace
