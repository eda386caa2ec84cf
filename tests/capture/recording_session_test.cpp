#include "capture/ocr_worker.h"
#include "capture/overlay_window.h"
#include "support/qt_print.h"
#include "support/test_world.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A session over fake input whose captions come from a fake OCR engine.
struct Session : TestWorld
{
    Session()
    {
        use_fake_input();
        use_fake_readers();
        config().set("use_uia", QStringLiteral("False"));
        config().set("capture_cursor", QStringLiteral("False"));
        tesseract->text = QStringLiteral("Open");
    }

    static CaptureRequest request(const QImage &screen, QString op = QStringLiteral("L-Click"))
    {
        return {screen, 460, 385, 540, 415, 500, 400, std::move(op)};
    }
    QByteArray history_bytes() { return TempWorkingDirectory::read("history/history.txt"); }
};

TEST(RecordingSession, ClicksFromAHookThreadBecomeRecordsAndWorkersAreReleased)
{
    Session s;
    s.session().toggle_capture();
    QSignalSpy statuses(&s.session(), &RecordingSession::status_message);
    std::thread hook([&] {
        for (int i = 0; i < 3; ++i)
            s.session().handle_click(500 + i, 400, MouseButton::Right, true);
    });
    hook.join();
    EXPECT_TRUE(s.store().thumbnail_refs().empty()) << "handed over, not run on the hook thread";
    ASSERT_TRUE(process_events_until([&] {
        return s.store().thumbnail_refs().size() == 3 && s.session().running_workers().isEmpty();
    }));
    QStringList lines = s.store().lines();
    lines.sort();
    EXPECT_EQ(lines,
              (QStringList{"001\tR-Click\tOpen", "002\tR-Click\tOpen", "003\tR-Click\tOpen"}));
    EXPECT_EQ(s.store().next_number(), 4);
    EXPECT_TRUE(statuses.contains(
        QVariantList{QStringLiteral("テキストの取得に成功！ [状態: uia(-), ocr(o)]")}));
}

TEST(RecordingSession, ResultsFollowTheSpaceOption)
{
    for (const bool remove : {true, false}) {
        Session s;
        s.config().set("remove_spaces", QString::fromLatin1(remove ? "True" : "False"));
        s.session().on_ocr_finished(QStringLiteral("001\tL-Click\t a\u3000b "), "001",
                                    test_image(40, 30), "uia(o), ocr(-)");
        EXPECT_EQ(s.store().find("001")->line, remove ? QStringLiteral("001\tL-Click\tab")
                                                      : QStringLiteral("001\tL-Click\t a\u3000b "));
    }
}

TEST(RecordingSession, AStopLetsRunningCapturesFinishIntoTheStore)
{
    Session s;
    s.tesseract->delay_ms = 300;
    s.session().toggle_capture();
    s.session().trigger_ocr_task(Session::request(s.grabber->image));
    s.session().toggle_capture();
    EXPECT_FALSE(s.session().is_recording());
    EXPECT_EQ(s.session().running_workers().size(), 1);
    ASSERT_TRUE(process_events_until([&] { return s.session().running_workers().isEmpty(); }));
    ASSERT_TRUE(s.store().find("001"));
    EXPECT_EQ(s.history_bytes(), "001\tL-Click\tOpen\n");
}

TEST(RecordingSession, GoingAwayWaitsForTheCapturesStillRunning)
{
    Session s;
    s.tesseract->delay_ms = 300;
    s.session().trigger_ocr_task(Session::request(s.grabber->image));
    s.session().trigger_ocr_task(Session::request(s.grabber->image, QStringLiteral("R-Click")));
    EXPECT_EQ(s.session().running_workers().size(), 2);
    s.session().shutdown();
    // As at the program's exit: the session goes while its workers still read.
    s.end_session();
    // Both lines were written whole by workers that were waited for, not killed.
    QStringList lines = QString::fromUtf8(TempWorkingDirectory::read("history/history.txt"))
                            .split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"001\tL-Click\tOpen", "002\tR-Click\tOpen"}));
}

TEST(RecordingSession, ACaptureWithoutAScreenshotUsesANumberAndLeavesNoRecord)
{
    Session s;
    s.session().trigger_ocr_task(Session::request(QImage()));
    ASSERT_TRUE(process_events_until([&] { return s.session().running_workers().isEmpty(); }));
    EXPECT_EQ(s.store().next_number(), 2);
    EXPECT_TRUE(s.store().thumbnail_refs().empty());
    EXPECT_TRUE(s.history_bytes().isEmpty());
}

TEST(RecordingSession, TheFrameFollowsMotionOnlyWhileItShows)
{
    for (const char *target : {"rect", "window"}) {
        Session s;
        s.config().set("target", QString::fromLatin1(target));
        s.cursor->position = QPoint(500, 400);
        OverlayWindow *overlay = s.session().create_overlay();
        s.session().toggle_capture();
        const bool shows = QByteArray(target) == "rect";
        ASSERT_EQ(s.hooks->motion_hooks.size(), shows ? 1u : 0u) << target;
        EXPECT_EQ(overlay->isVisible(), shows) << target;
        if (!shows)
            continue;
        EXPECT_EQ(overlay->placed_rect(), QRect(458, 383, 84, 34)) << "placed at the start";

        // From the hook's thread, many motions: the frame lands at the last one.
        std::thread hook([&] {
            for (int x = 600; x <= 900; x += 100)
                s.hooks->motion_hooks[0]->on_motion(x, 300);
        });
        hook.join();
        ASSERT_TRUE(process_events_until(
            [&] { return overlay->placed_rect() == QRect(858, 283, 84, 34); }));

        s.session().toggle_capture();
        EXPECT_FALSE(overlay->isVisible());
        EXPECT_FALSE(s.hooks->motion_hooks[0]->running);
    }
}

} // namespace
