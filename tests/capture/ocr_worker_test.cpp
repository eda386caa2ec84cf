#include "capture/frame_beneath.h"
#include "capture/lanczos.h"
#include "capture/ocr_image.h"
#include "capture/ocr_worker.h"
#include "core/diagnostics.h"
#include "platform/frame_window.h"
#include "platform/tesseract/tesseract_backend.h"
#include "support/qt_print.h"
#include "support/rendered_label.h"
#include "support/test_world.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Every pixel different from its neighbours, so that a crop shows where it was cut.
QImage test_screen(int width = 1920, int height = 1080)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256);
    }
    return image;
}

struct Finished
{
    QString line;
    QString seq;
    QImage image;
    QString tag;
};

struct Outcome
{
    QStringList statuses;
    std::optional<Finished> finished;
    int finished_count = 0;
    QStringList diagnostics;
    // Both signals in the order the worker emitted them: "status" and "finished".
    QStringList order;
};

// One capture worker at a time over fake readers; numbers come from the world's store.
struct Worker : TestWorld
{
    QImage screen = test_screen();

    Worker()
    {
        use_fake_readers();
        config().set("capture_cursor", QStringLiteral("False"));
        QDir().mkpath("history");
    }

    CaptureContext context() { return {facilities, store()}; }

    // What the store holds of a record once its worker is done.
    std::optional<Finished> stored(qint64 number, const QString &tag)
    {
        QCoreApplication::processEvents();
        const Record *record = store().find(number);
        if (!record)
            return std::nullopt;
        return Finished{format_history_line(*record), sequence_string(number),
                        store().picture(number).full(), tag};
    }

    Outcome run(int sx, int sy, int ex, int ey, int cx, int cy, const QImage *image = nullptr)
    {
        const qint64 number = store().take_next_number();
        OcrWorker worker(context(), number,
                         {image ? *image : screen, sx, sy, ex, ey, cx, cy,
                          QStringLiteral("L-Click"), capture_settings()});
        QSignalSpy statuses(&worker, &OcrWorker::status_signal);
        QSignalSpy finished(&worker, &OcrWorker::finished_signal);
        Outcome r;
        // Direct: on the worker's thread, while this one only waits for it.
        QObject::connect(
            &worker, &OcrWorker::status_signal, &worker, [&r] { r.order.append("status"); },
            Qt::DirectConnection);
        QObject::connect(
            &worker, &OcrWorker::finished_signal, &worker, [&r] { r.order.append("finished"); },
            Qt::DirectConnection);
        ScopedDiagnosticCapture capture;
        worker.start();
        worker.wait();
        for (const QList<QVariant> &s : statuses)
            r.statuses.append(s[0].toString());
        r.finished_count = int(finished.size());
        if (!finished.isEmpty())
            r.finished = stored(number, finished.first()[1].toString());
        r.diagnostics = capture.lines();
        return r;
    }

    Outcome click(int cx, int cy) { return run(cx - 40, cy - 15, cx + 40, cy + 15, cx, cy); }

    QStringList pngs() const
    {
        return QDir("history").entryList({"*.png"}, QDir::Files | QDir::Dirs, QDir::Name);
    }
    QStringList history() const
    {
        const QString text = QString::fromUtf8(TempWorkingDirectory::read("history/history.txt"));
        return text.split(u'\n', Qt::SkipEmptyParts);
    }
};

TEST(OcrWorker, CropsSavesAndReportsTheClampedRectangle)
{
    struct Case
    {
        int sx, sy, ex, ey, cx, cy;
        QRect crop;
    };
    const Case cases[] = {
        {460, 385, 540, 415, 500, 400, QRect(460, 385, 80, 30)},
        {-30, -10, 50, 20, 10, 5, QRect(0, 0, 50, 20)},
        {100, 100, 100, 100, 100, 100, QRect(100, 100, 2, 2)},
        {1919, 1079, 1919, 1079, 1919, 1079, QRect(1919, 1079, 1, 1)},
    };
    for (const Case &c : cases) {
        Worker w;
        w.uia->everywhere = fake_element({QStringLiteral("OK")});
        const Outcome r = w.run(c.sx, c.sy, c.ex, c.ey, c.cx, c.cy);
        EXPECT_EQ(r.statuses.value(0), QStringLiteral("No.001 処理中..."));
        ASSERT_TRUE(r.finished);
        const QImage expected = w.screen.copy(c.crop);
        EXPECT_EQ(r.finished->image, expected) << c.crop.x();
        const QStringList pngs = w.pngs();
        ASSERT_EQ(pngs.size(), 1);
        EXPECT_TRUE(QRegularExpression("^001_\\d{14}\\.png$").match(pngs[0]).hasMatch())
            << pngs[0].toStdString();
        const QImage saved(QStringLiteral("history/") + pngs[0]);
        EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), expected);
        EXPECT_EQ(w.history(), QStringList{QStringLiteral("001\tL-Click\tOK")});
        EXPECT_EQ(r.finished->line, QStringLiteral("001\tL-Click\tOK"));
        EXPECT_EQ(r.finished->seq, "001");
        EXPECT_TRUE(r.diagnostics.isEmpty()) << r.diagnostics.join('\n').toStdString();
    }
}

TEST(OcrWorker, TheArrowIsDrawnIntoTheSavedImage)
{
    Worker w;
    w.config().set("capture_cursor", QStringLiteral("True"));
    QImage arrow(20, 20, QImage::Format_RGBA8888);
    arrow.fill(QColor(0, 255, 0, 255));
    w.cursor_source->arrow = arrow;
    const Outcome r = w.click(500, 400);
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(r.finished->image.hasAlphaChannel());
    EXPECT_EQ(r.finished->image.pixelColor(40, 15), QColor(0, 255, 0));
    EXPECT_EQ(r.finished->image.pixelColor(39, 14), w.screen.pixelColor(499, 399));
    const QImage saved(QStringLiteral("history/") + w.pngs().value(0));
    EXPECT_TRUE(saved.hasAlphaChannel());
    EXPECT_EQ(saved.pixelColor(40, 15), QColor(0, 255, 0));
}

TEST(OcrWorker, FramePixelsInTheCropAreTakenAgain)
{
    Worker w;
    w.uia->everywhere = fake_element({QStringLiteral("OK")});
    auto grabber = std::make_shared<FakeScreenGrabber>();
    grabber->image = w.screen;
    w.facilities.screen_grabber = grabber;
    // The frame stood 3 pixels left of where the click's box now is.
    const FramePlacement frame{QRect(457, 383, 84, 34), 2, 0xffff0000, 0, -1};
    QImage shown = w.screen;
    QPainter(&shown).fillRect(QRect(539, 383, 2, 34), QColor(255, 0, 0));

    OcrWorker worker(
        w.context(), 1,
        {shown, 460, 385, 540, 415, 500, 400, QStringLiteral("L-Click"), w.capture_settings()},
        {frame});
    QSignalSpy finished(&worker, &OcrWorker::finished_signal);
    worker.start();
    worker.wait();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(w.stored(1, QString())->image, w.screen.copy(460, 385, 80, 30));
    EXPECT_EQ(grabber->grabs, 1);

    // Without a frame near the box nothing is grabbed again.
    OcrWorker plain(
        w.context(), 2,
        {shown, 100, 100, 180, 130, 140, 115, QStringLiteral("L-Click"), w.capture_settings()},
        {frame});
    plain.start();
    plain.wait();
    EXPECT_EQ(grabber->grabs, 1);
}

TEST(OcrWorker, OcrReadsTheStripOrTheWholeFrameAtItsSize)
{
    struct Case
    {
        bool whole_frame;
        int sx, sy, ex, ey, cx, cy;
        QSize read;
    };
    const Case cases[] = {
        {false, 460, 385, 540, 415, 500, 400, QSize(240, 80)},
        {false, -30, -10, 50, 20, 10, 5, QSize(140, 50)},
        {true, 460, 385, 540, 415, 500, 400, QSize(300, 100)},
        {true, 300, 375, 700, 425, 500, 400, QSize(1200, 150)},
        {true, 300, 300, 700, 500, 500, 400, QSize(400, 200)},
    };
    for (const Case &c : cases) {
        Worker w;
        w.config().set("use_uia", QStringLiteral("False"));
        w.config().set("read_all_in_border", QString::fromLatin1(c.whole_frame ? "True" : "False"));
        w.tesseract->text = QStringLiteral("Open");
        const Outcome r = w.run(c.sx, c.sy, c.ex, c.ey, c.cx, c.cy);
        EXPECT_EQ(w.tesseract->last_size, c.read) << c.sx;
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.finished->tag, "uia(-), ocr(o)");
    }
}

// The grab holds the frame's ring inside the strip around the click; OCR reads the strip as the
// screen shows it beneath the frame, and takes the text at the click from what the engine found.
TEST(OcrWorker, StripIsReadBeneathTheFrame)
{
    Worker w;
    w.config().set("use_uia", QStringLiteral("False"));
    auto grabber = std::make_shared<FakeScreenGrabber>();
    grabber->image = w.screen;
    w.facilities.screen_grabber = grabber;
    const QRect rect(458, 383, 84, 34);
    const FramePlacement frame{rect, 2,  0xffff0000,
                               0,    -1, grab_beneath_ring(*grabber, rect, 2, {})};
    QImage shown = w.screen;
    for (const QRect &part : frame_ring_rects(rect.size(), 2))
        QPainter(&shown).fillRect(part.translated(rect.topLeft()), QColor(255, 0, 0));
    w.tesseract->words = QList<OcrWord>{
        {QStringLiteral("File"), QRect(10, 30, 30, 20), 90, 0},
        {QStringLiteral("Edit"), QRect(100, 30, 36, 20), 90, 0},
    };

    OcrWorker worker(
        w.context(), 1,
        {shown, 460, 385, 540, 415, 500, 400, QStringLiteral("L-Click"), w.capture_settings()},
        {frame});
    QSignalSpy finished(&worker, &OcrWorker::finished_signal);
    worker.start();
    worker.wait();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(w.tesseract->last_image, strip_text_image(w.screen.copy(440, 380, 120, 40)));
    EXPECT_EQ(w.stored(1, QString())->line, QStringLiteral("001\tL-Click\tEdit"));
    EXPECT_EQ(finished.first()[1].toString(), QStringLiteral("uia(-), ocr(o)"));
}

TEST(OcrWorker, StripIsReadFromTheScreenshotWithoutTheArrow)
{
    const QImage screen = test_screen();
    const QImage strip = strip_ocr_image(screen, 500, 400);
    EXPECT_EQ(strip, lanczos_resize(screen.copy(440, 380, 120, 40), 240, 80));
    EXPECT_TRUE(strip_ocr_image(screen, 5000, 5000).isNull());
}

TEST(OcrWorker, CaptionFromAMessyText)
{
    for (bool remove : {true, false}) {
        Worker w;
        w.config().set("remove_spaces", QString::fromLatin1(remove ? "True" : "False"));
        w.uia->everywhere = fake_element({QStringLiteral(" 保存\tファイル \r\n")});
        const Outcome r = w.click(500, 400);
        ASSERT_TRUE(r.finished);
        const QString caption =
            remove ? QStringLiteral("保存ファイル") : QStringLiteral("保存 ファイル");
        EXPECT_EQ(r.finished->line, QStringLiteral("001\tL-Click\t") + caption);
        EXPECT_EQ(w.history(), QStringList{r.finished->line});
    }
}

TEST(OcrWorker, StatusTagSaysWhichReaderGaveTheCaption)
{
    struct Case
    {
        bool use_uia, use_ocr, has_tesseract;
        const char *uia_text;
        const char *ocr_text;
        bool ocr_fails;
        const char *tag;
        const char *caption;
        int ocr_calls;
    };
    const Case cases[] = {
        {true, true, true, "OK", "Read", false, "uia(o), ocr(x)", "OK", 0},
        {true, false, true, "OK", "Read", false, "uia(o), ocr(-)", "OK", 0},
        {true, true, true, "", "Read", false, "uia(x), ocr(o)", "Read", 1},
        {true, true, true, " \u3000 ", "Read", false, "uia(x), ocr(o)", "Read", 1},
        {true, true, true, "", " \n ", false, "uia(x), ocr(x)", "座標(500,400)付近の操作", 1},
        {true, true, false, "", "Read", false, "uia(x), ocr(x)", "座標(500,400)付近の操作", 0},
        {true, true, true, "", "Read", true, "uia(x), ocr(x)", "座標(500,400)付近の操作", 1},
        {true, false, true, "", "Read", false, "uia(x), ocr(-)", "座標(500,400)付近の操作", 0},
        {false, true, true, "OK", "Read", false, "uia(-), ocr(o)", "Read", 1},
        {false, true, true, "OK", "", false, "uia(-), ocr(x)", "座標(500,400)付近の操作", 1},
        {false, false, true, "OK", "Read", false, "uia(-), ocr(-)", "座標(500,400)付近の操作", 0},
        // Borders and boxes read as marks are nothing read.
        {false, true, true, "", "_", false, "uia(-), ocr(x)", "座標(500,400)付近の操作", 1},
        {true, true, true, "", " || ", false, "uia(x), ocr(x)", "座標(500,400)付近の操作", 1},
        {false, true, true, "", "回", false, "uia(-), ocr(x)", "座標(500,400)付近の操作", 1},
    };
    for (const Case &c : cases) {
        Worker w;
        w.config().set("use_uia", QString::fromLatin1(c.use_uia ? "True" : "False"));
        w.config().set("use_ocr", QString::fromLatin1(c.use_ocr ? "True" : "False"));
        if (!c.has_tesseract)
            w.facilities.tesseract = Facilities::absent().tesseract;
        w.uia->everywhere = fake_element({QString::fromUtf8(c.uia_text)});
        w.tesseract->text = QString::fromUtf8(c.ocr_text);
        w.tesseract->fails = c.ocr_fails;
        const Outcome r = w.click(500, 400);
        ASSERT_TRUE(r.finished) << c.tag;
        EXPECT_EQ(r.finished->tag, c.tag);
        EXPECT_EQ(r.finished->line, QStringLiteral("001\tL-Click\t") + QString::fromUtf8(c.caption))
            << c.tag;
        EXPECT_EQ(w.tesseract->calls, c.ocr_calls) << c.tag;
        EXPECT_EQ(w.pngs().size(), 1) << c.tag;
        EXPECT_EQ(w.history().size(), 1) << c.tag;
        const QStringList expected_lines =
            c.ocr_fails
                ? QStringList{QStringLiteral("Tesseract OCR 失敗: engine refused the image")}
                : QStringList{};
        EXPECT_EQ(r.diagnostics, expected_lines) << c.tag;
    }
}

// A capture whose image or line did not reach the disk is a failed record, whatever failed: the
// failure entry, then the reason as the status text (after the entry, which would otherwise
// replace it), and nothing of it in the history file.
TEST(OcrWorker, ACaptureThatIsNotWholeOnDiskIsAFailedRecord)
{
    struct Case
    {
        const char *name;
        std::function<void()> setup;
        QRect rect;      // what the worker is asked to capture
        bool whole_shot; // the failure came before the crop, which the record would show
        QString diagnostic;
        QString reason;
        int pngs;
    };
    const QRect around(460, 385, 80, 30);
    const Case cases[] = {
        {"image",
         [] {
             // Every name the worker can choose in the next seconds is taken by a folder.
             const QDateTime now = QDateTime::currentDateTime();
             for (int s = -1; s <= 20; ++s)
                 QDir().mkpath(QStringLiteral("history/001_%1.png")
                                   .arg(now.addSecs(s).toString(QStringLiteral("yyyyMMddHHmmss"))));
         },
         around, false, QStringLiteral("画像保存エラー: "),
         QStringLiteral("エラーが発生しました: 画像保存エラー: "), 0},
        {"line", [] { QDir().mkpath("history/history.txt"); }, around, false,
         QStringLiteral("履歴ファイル追記エラー: "),
         QStringLiteral("エラーが発生しました: 履歴ファイル追記エラー: "), 1},
        {"history folder",
         [] {
             QDir("history").removeRecursively();
             TempWorkingDirectory::write("history", "a file in the way");
         },
         around, false, QStringLiteral("OcrWorker 致命的エラー: "),
         QStringLiteral("エラーが発生しました: "), 0},
        {"nothing to crop", [] {}, QRect(3000, 3000, 80, 30), true,
         QStringLiteral("OcrWorker 致命的エラー: "), QStringLiteral("エラーが発生しました: "), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Worker w;
        w.uia->everywhere = fake_element({QStringLiteral("OK")});
        c.setup();
        const QFileInfo history_before("history/history.txt");
        const QByteArray history_bytes = TempWorkingDirectory::read("history/history.txt");
        const Outcome r = w.run(c.rect.x(), c.rect.y(), c.rect.right() + 1, c.rect.bottom() + 1,
                                c.rect.center().x(), c.rect.center().y());
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.finished_count, 1);
        EXPECT_EQ(r.finished->line, QStringLiteral("001\tL-Click\tエラーにより取得失敗"));
        EXPECT_EQ(r.finished->tag, "ERROR");
        EXPECT_EQ(r.finished->image, c.whole_shot ? w.screen : w.screen.copy(c.rect));
        EXPECT_EQ(r.order, (QStringList{"status", "finished", "status"}));
        ASSERT_EQ(r.statuses.size(), 2);
        EXPECT_TRUE(r.statuses[1].startsWith(c.reason)) << r.statuses[1].toStdString();
        EXPECT_GT(r.statuses[1].size(), c.reason.size());
        ASSERT_EQ(r.diagnostics.size(), 1);
        EXPECT_TRUE(r.diagnostics[0].startsWith(c.diagnostic)) << r.diagnostics[0].toStdString();
        // The reason in the window is the one on standard output.
        EXPECT_TRUE(
            r.statuses[1].endsWith(r.diagnostics[0].mid(r.diagnostics[0].indexOf(": ") + 2)));
        EXPECT_EQ(QDir("history").entryList({"*.png"}, QDir::Files).size(), c.pngs)
            << "only a whole image stays";
        EXPECT_EQ(TempWorkingDirectory::read("history/history.txt"), history_bytes);
        EXPECT_EQ(QFileInfo("history/history.txt").isDir(), history_before.isDir());
        if (QFileInfo("history").isFile()) {
            EXPECT_EQ(TempWorkingDirectory::read("history"), QByteArray("a file in the way"));
        }
    }
}

TEST(OcrWorker, NoScreenshotNoSignal)
{
    Worker w;
    const QImage none;
    const Outcome r = w.run(0, 0, 80, 30, 40, 15, &none);
    EXPECT_TRUE(r.statuses.isEmpty());
    EXPECT_EQ(r.finished_count, 0);
    EXPECT_TRUE(w.pngs().isEmpty());
}

TEST(OcrWorker, SequenceStringsGrowPast999)
{
    Worker w;
    w.store().raise_counter_past(998);
    w.uia->everywhere = fake_element({QStringLiteral("OK")});
    EXPECT_EQ(w.click(500, 400).finished->seq, "999");
    EXPECT_EQ(w.click(500, 400).finished->seq, "1000");
    EXPECT_EQ(w.history(), (QStringList{"999\tL-Click\tOK", "1000\tL-Click\tOK"}));
    EXPECT_EQ(w.store().next_number(), 1001);
}

TEST(OcrWorker, RealTesseractReadsALabelAroundTheClick)
{
    const TesseractProbe probe = probe_tesseract();
    ASSERT_TRUE(probe.engine) << probe.failure.toStdString();
    Worker w;
    w.facilities.tesseract = probe.engine;
    w.config().set("use_uia", QStringLiteral("False"));
    QImage screen(800, 600, QImage::Format_RGB32);
    screen.fill(QColor(240, 240, 240));
    draw_label(screen, QRect(440, 380, 120, 40), QStringLiteral("保存"));
    const Outcome r = w.run(460, 385, 540, 415, 500, 400, &screen);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.finished->line, QStringLiteral("001\tL-Click\t保存"));
    EXPECT_EQ(r.finished->tag, "uia(-), ocr(o)");
}

// A label wider than the 120 px strip, clicked in its middle, is read whole.
TEST(OcrWorker, RealTesseractReadsALabelWiderThanTheStrip)
{
    const TesseractProbe probe = probe_tesseract();
    ASSERT_TRUE(probe.engine) << probe.failure.toStdString();
    for (const QString &label : {QStringLiteral("自動保存を有効にする"),
                                 QStringLiteral("Show hidden files and folders")}) {
        Worker w;
        w.facilities.tesseract = probe.engine;
        w.config().set("use_uia", QStringLiteral("False"));
        QImage screen(800, 600, QImage::Format_RGB32);
        screen.fill(QColor(240, 240, 240));
        draw_label(screen, QRect(300, 380, 400, 40), label);
        const Outcome r = w.run(460, 385, 540, 415, 500, 400, &screen);
        ASSERT_TRUE(r.finished) << label.toStdString();
        // remove_spaces keeps the single spaces between English words.
        EXPECT_EQ(r.finished->line, QStringLiteral("001\tL-Click\t") + label)
            << label.toStdString();
    }
}

} // namespace
