#include "capture/ocr_worker.h"
#include "capture/overlay_window.h"
#include "settings/settings_dialog.h"
#include "support/qt_print.h"
#include "support/test_world.h"
#include "support/wait.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Polls without running the event loop, so that nothing queued to the GUI thread runs meanwhile.
template <typename Condition> bool wait_until_true(Condition condition, int timeout_ms = 10000)
{
    for (int waited = 0; waited < timeout_ms; waited += 5) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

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

    CaptureRequest request(const QImage &screen, QString op = QStringLiteral("L-Click"))
    {
        return {screen, 460, 385, 540, 415, 500, 400, std::move(op), capture_settings()};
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
    EXPECT_TRUE(s.store().empty()) << "handed over, not run on the hook thread";
    ASSERT_TRUE(process_events_until(
        [&] { return s.store().size() == 3 && s.session().running_workers().isEmpty(); }));
    QStringList lines = s.stored_lines();
    lines.sort();
    EXPECT_EQ(lines,
              (QStringList{"001\tR-Click\tOpen", "002\tR-Click\tOpen", "003\tR-Click\tOpen"}));
    EXPECT_EQ(s.store().next_number(), 4);
    EXPECT_TRUE(statuses.contains(
        QVariantList{QStringLiteral("テキストの取得に成功！ [状態: uia(-), ocr(o)]")}));
}

// The viewer opens a large picture on its click: the record knows where that lies, also in a
// capture cut at the screen's corner.
TEST(RecordingSession, ARecordKnowsWhereItsClickLiesInItsPicture)
{
    Session s;
    s.session().toggle_capture();
    s.session().handle_click(500, 400, MouseButton::Left, true);
    ASSERT_TRUE(process_events_until([&] { return s.store().size() == 1; }));
    s.session().handle_click(5, 7, MouseButton::Left, true);
    ASSERT_TRUE(process_events_until([&] { return s.store().size() == 2; }));
    const QSize size = s.store().picture(1).size();
    EXPECT_EQ(s.store().find(1)->click, QPoint(size.width() / 2, size.height() / 2));
    EXPECT_EQ(s.store().find(2)->click, QPoint(5, 7));
}

TEST(RecordingSession, CaptionsFollowTheSpaceOptionOfTheirClick)
{
    const struct
    {
        bool remove;
        QString text;
        QString caption;
    } cases[] = {
        {true, QStringLiteral(" 保\u3000存 "), QStringLiteral("保存")},
        {false, QStringLiteral(" 保\u3000存 "), QStringLiteral("保\u3000存")},
        {true, QStringLiteral(" Save\u3000 As "), QStringLiteral("Save As")},
        {false, QStringLiteral(" Save\u3000 As "), QStringLiteral("Save\u3000 As")},
    };
    for (const auto &c : cases) {
        Session s;
        s.config().set("remove_spaces", QString::fromLatin1(c.remove ? "True" : "False"));
        s.tesseract->text = c.text;
        s.session().trigger_ocr_task(s.request(s.grabber->image));
        ASSERT_TRUE(process_events_until([&] { return s.store().find(1); }));
        EXPECT_EQ(s.line_of(1), QStringLiteral("001\tL-Click\t") + c.caption)
            << c.text.toStdString();
    }
}

// A dialog's button closes the dialog on the release, before the capture's worker runs: the
// caption is what was under the press, looked up on a thread of its own that the hook does not
// wait for, and the worker does not look again.
TEST(RecordingSession, TheCaptionIsLookedUpAtThePress)
{
    Session s;
    s.config().set("use_uia", QStringLiteral("True"));
    s.uia->everywhere = fake_element({QStringLiteral("キャンセル")}, QStringLiteral("push button"));
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> looking{false};
    s.uia->on_lookup = [&](int, int) {
        looking = true;
        opened.wait();
    };
    s.session().toggle_capture();
    std::thread hook([&] { s.session().handle_click(500, 400, MouseButton::Left, true); });
    hook.join();
    ASSERT_TRUE(wait_until_true([&] { return looking.load(); }));
    EXPECT_EQ(s.uia->lookups(), std::vector<QPoint>{QPoint(500, 400)})
        << "looked up as soon as the hook reported the press";
    gate.set_value();
    ASSERT_TRUE(wait_until_true([&] { return s.uia->answered_everywhere() == 1; }));

    s.uia->set_everywhere(fake_element({QStringLiteral("Untitled1 - LibreOffice Document")},
                                       QStringLiteral("frame")));
    ASSERT_TRUE(process_events_until(
        [&] { return s.store().find(1) && s.session().running_workers().isEmpty(); }));
    EXPECT_EQ(s.line_of(1), QStringLiteral("001\tL-Click\tキャンセル"));
    EXPECT_EQ(s.uia->lookups().size(), 1u);
}

TEST(RecordingSession, NoLookupAtThePressWithTheReaderOff)
{
    Session s;
    s.uia->everywhere = fake_element({QStringLiteral("OK")});
    s.session().toggle_capture();
    s.session().handle_click(500, 400, MouseButton::Left, true);
    ASSERT_TRUE(process_events_until(
        [&] { return s.store().find(1) && s.session().running_workers().isEmpty(); }));
    EXPECT_EQ(s.line_of(1), QStringLiteral("001\tL-Click\tOpen"));
    EXPECT_TRUE(s.uia->lookups().empty());
}

TEST(RecordingSession, StartingToRecordAnnouncesTheReader)
{
    Session s;
    s.session().toggle_capture();
    EXPECT_TRUE(wait_until_true([&] { return s.uia->announcements == 1; }));
    s.session().toggle_capture();
    s.session().toggle_capture();
    EXPECT_TRUE(wait_until_true([&] { return s.uia->announcements == 2; }));
}

// Each capture works with the settings of its click: a save while the clicks of a burst are
// still being read reaches none of them, however far each one has come, and the next click
// takes the new values.
TEST(RecordingSession, ASettingsSaveDuringABurstReachesOnlyTheClicksAfterIt)
{
    Session s;
    s.window();
    s.tesseract->text = QStringLiteral("保 存");
    s.tesseract->delay_ms = 300;
    s.session().toggle_capture();
    for (int i = 0; i < 3; ++i)
        s.session().handle_click(500 + i, 400, MouseButton::Left, true);
    ASSERT_TRUE(process_events_until([&] { return s.session().running_workers().size() == 3; }));
    s.session().toggle_capture();

    // Saved while the three are still being read (each read takes 300 ms).
    s.prompts.use_dialog = [](QDialog &dialog) {
        auto &settings = static_cast<SettingsDialog &>(dialog);
        settings.chk_use_ocr->setChecked(false);
        settings.chk_remove_spaces->setChecked(false);
        settings.btn_ok->click();
    };
    s.widget<QPushButton>("btn_settings")->click();
    ASSERT_FALSE(s.config().flag("use_ocr"));
    EXPECT_FALSE(s.session().running_workers().isEmpty()) << "saved while the burst still runs";

    s.session().toggle_capture();
    s.session().handle_click(600, 400, MouseButton::Left, true);
    ASSERT_TRUE(process_events_until(
        [&] { return s.store().size() == 4 && s.session().running_workers().isEmpty(); }));
    QStringList lines = s.stored_lines();
    lines.sort();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("001\tL-Click\t保存"),
                                  QStringLiteral("002\tL-Click\t保存"),
                                  QStringLiteral("003\tL-Click\t保存"),
                                  QStringLiteral("004\tL-Click\t座標(600,400)付近の操作")}));
}

TEST(RecordingSession, AStopLetsRunningCapturesFinishIntoTheStore)
{
    Session s;
    s.tesseract->delay_ms = 300;
    s.session().toggle_capture();
    s.session().trigger_ocr_task(s.request(s.grabber->image));
    s.session().toggle_capture();
    EXPECT_FALSE(s.session().is_recording());
    EXPECT_EQ(s.session().running_workers().size(), 1);
    ASSERT_TRUE(process_events_until([&] { return s.session().running_workers().isEmpty(); }));
    ASSERT_TRUE(s.store().find(1));
    EXPECT_EQ(s.history_bytes(), "001\tL-Click\tOpen\n");
}

TEST(RecordingSession, GoingAwayWaitsForTheCapturesStillRunning)
{
    Session s;
    s.tesseract->delay_ms = 300;
    s.session().trigger_ocr_task(s.request(s.grabber->image));
    s.session().trigger_ocr_task(s.request(s.grabber->image, QStringLiteral("R-Click")));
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

TEST(RecordingSession, ABurstRunsOnAFewThreadsAndEveryClickBecomesARecord)
{
    Session s;
    s.tesseract->delay_ms = 30;
    s.window();
    constexpr int clicks = 16;
    for (int i = 0; i < clicks; ++i)
        s.session().trigger_ocr_task({s.grabber->image, 460 + i, 385, 540 + i, 415, 500 + i, 400,
                                      "L-Click", s.capture_settings()});
    EXPECT_EQ(s.session().running_workers().size(), clicks);
    ASSERT_TRUE(process_events_until(
        [&] { return s.store().size() == clicks && s.session().running_workers().isEmpty(); }));
    EXPECT_GE(s.tesseract->most_at_once, 1);
    EXPECT_LE(s.tesseract->most_at_once, std::clamp(QThread::idealThreadCount(), 1, 4));
    QStringList newest_first;
    for (int n = clicks; n >= 1; --n)
        newest_first.append(QStringLiteral("%1   L-Click   Open").arg(n, 3, 10, QChar(u'0')));
    EXPECT_EQ(s.list_texts(), newest_first);
    EXPECT_EQ(s.strip_seqs().size(), clicks);
}

// A queued capture keeps a small part of the grab, and reads from it exactly what it would have
// read from the whole grab: the crop, and the rows around the click that OCR reads, as wide as a
// widened strip may be.
TEST(RecordingSession, AQueuedCaptureKeepsOnlyWhatItReads)
{
    Session s;
    QImage screen(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            screen.setPixel(x, y, qRgb(x % 251, y % 241, (x * 7 + y * 13) % 256));
    struct Case
    {
        const char *name;
        QRect rect; // end exclusive
        QPoint click;
        QSize kept;
    };
    const Case cases[] = {
        {"the default box", {460, 385, 80, 30}, {500, 400}, {400, 40}},
        {"a top-left corner", {-30, -10, 80, 30}, {10, 5}, {210, 25}},
        {"a bottom-right corner", {1890, 1070, 80, 30}, {1919, 1079}, {201, 21}},
        {"a window away from the click", {100, 100, 300, 200}, {600, 150}, {700, 200}},
        {"the whole screen", {0, 0, 1920, 1080}, {500, 400}, {1920, 1080}},
    };
    for (const Case &c : cases) {
        const CaptureRequest whole{screen,
                                   c.rect.left(),
                                   c.rect.top(),
                                   c.rect.left() + c.rect.width(),
                                   c.rect.top() + c.rect.height(),
                                   c.click.x(),
                                   c.click.y(),
                                   "L-Click",
                                   s.capture_settings()};
        const CaptureRequest kept = keep_what_the_capture_reads(whole);
        EXPECT_EQ(kept.screenshot.size(), c.kept) << c.name;

        QList<QImage> crops;
        QList<QImage> read;
        for (const CaptureRequest &request : {whole, kept}) {
            const qint64 number = s.store().take_next_number();
            OcrWorker worker({s.facilities, s.store()}, number, request);
            QSignalSpy finished(&worker, &OcrWorker::finished_signal);
            worker.start();
            worker.wait();
            ASSERT_EQ(finished.size(), 1) << c.name;
            QCoreApplication::processEvents();
            crops.append(s.store().picture(number).full());
            read.append(s.tesseract->last_image);
        }
        EXPECT_EQ(crops[0], crops[1]) << c.name;
        EXPECT_FALSE(read[0].isNull()) << c.name;
        EXPECT_EQ(read[0], read[1]) << c.name;
    }
}

TEST(RecordingSession, ACaptureWithoutAScreenshotUsesANumberAndLeavesNoRecord)
{
    Session s;
    s.session().trigger_ocr_task(s.request(QImage()));
    ASSERT_TRUE(process_events_until([&] { return s.session().running_workers().isEmpty(); }));
    EXPECT_EQ(s.store().next_number(), 2);
    EXPECT_TRUE(s.store().empty());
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
