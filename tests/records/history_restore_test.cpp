#include "core/diagnostics.h"
#include "records/record_geometry.h"
#include "support/listing_order.h"
#include "support/test_world.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QMap>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString PLACEHOLDER = QStringLiteral("   (不明の操作)   ");

// A window over a working directory that holds a history folder.
struct History : TestWorld
{
    explicit History(bool has_image_library = true)
    {
        facilities.has_image_library = has_image_library;
        QDir().mkpath("history");
    }

    static void image(const QString &name, int width, int height = 10)
    {
        ASSERT_TRUE(test_image(width, height).save("history/" + name, "PNG"));
    }
    static void file(const QString &name, const QByteArray &bytes)
    {
        TempWorkingDirectory::write("history/" + name, bytes);
    }

    void restore() { restore_history(); }

    // Every file and folder of the working directory, files with their bytes.
    static QMap<QString, QByteArray> disk()
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(".", QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, it.fileInfo().isDir() ? QByteArray("<folder>")
                                                     : TempWorkingDirectory::read(path));
        }
        return files;
    }
};

TEST(HistoryRestore, ImagesWithoutLinesGetThePlaceholder)
{
    History h;
    h.file("history.txt", "");
    h.image("001_20240101090000.png", 11);
    h.image("010_20240101091000.png", 13);
    h.image("002_20240101090500.png", 12);
    h.restore();

    EXPECT_EQ(h.list_texts(),
              (QStringList{"010" + PLACEHOLDER, "002" + PLACEHOLDER, "001" + PLACEHOLDER}));
    EXPECT_EQ(h.strip_seqs(), (QStringList{"010", "002", "001"}));
    EXPECT_EQ(h.table_keys(), (QStringList{"001", "002", "010"}));
    EXPECT_EQ(h.line_of(2), QStringLiteral("002\t(不明の操作)\t"));
    EXPECT_EQ(h.store().find(2)->state, RecordState::ImageOnly);
    EXPECT_EQ(h.store().next_number(), 11);
    EXPECT_EQ(h.selected_seq(), "010");
    EXPECT_EQ(h.viewer_size(), QSize(13, 10));
    EXPECT_EQ(h.strip().first()->styleSheet(), THUMB_STYLE_SELECTED);
    EXPECT_EQ(h.strip().last()->styleSheet(), THUMB_STYLE_NORMAL);
    EXPECT_EQ(h.status(), RESTORE_DONE_MESSAGE);
    // One sizing pass at the end fits every thumbnail to the pane.
    const int height =
        thumbnail_height_for_viewport(h.strip_pane().height() - h.strip_pane().chrome_height());
    for (const ThumbnailWidget *thumb : h.strip())
        EXPECT_EQ(thumb->height_hint, height);
}

TEST(HistoryRestore, LinesAndNamesDecideWhatComesBack)
{
    History h;
    h.file("history.txt", "003\tL-Click\tOK\r\n"
                          "003\tR-Click\tCancel\r\n"
                          "004\tL-Click\n"
                          "\n"
                          "   \n"
                          "005\n"
                          "009\tL-Click\tno image\r"
                          "  006\tL-Click\t a  b \t \n");
    h.image("003_20240101090000.png", 13);
    h.image("004_20240101090000.png", 14);
    h.image("005_1.png", 15);
    h.image("006_20240101090000.png", 16);
    h.image("1000_20240101090000.png", 20);
    for (const char *name :
         {"7_20240101090000.png", "007_shot.png", "007_20240101090000.PNG", "008_.png"})
        h.image(name, 20);
    const QMap<QString, QByteArray> before = History::disk();
    h.restore();

    EXPECT_EQ(h.list_texts(),
              (QStringList{"1000" + PLACEHOLDER, "006   L-Click    a  b", "005" + PLACEHOLDER,
                           "004   L-Click   ", "003   R-Click   Cancel"}));
    EXPECT_EQ(h.line_of(6), "006\tL-Click\t a  b");
    EXPECT_EQ(h.line_of(4), "004\tL-Click\t");
    EXPECT_EQ(h.table_keys(), (QStringList{"003", "004", "005", "006", "1000"}));
    EXPECT_EQ(h.store().next_number(), 1001);
    EXPECT_EQ(History::disk(), before);
}

TEST(HistoryRestore, UnreadableImagesAreReportedAndSkipped)
{
    History h;
    h.file("history.txt", "001\tL-Click\tfirst\n011\tL-Click\tcut\n012\tL-Click\tbroken\n");
    h.image("001_20240101090000.png", 11);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        test_image(400, 300).save(&buffer, "PNG");
    }
    h.file("011_20240101090000.png", png.left(png.size() / 2));
    h.file("012_20240101090000.png", "not an image");
    const QMap<QString, QByteArray> before = History::disk();

    ScopedDiagnosticCapture capture;
    h.restore();
    EXPECT_EQ(capture.lines(),
              (QStringList{QStringLiteral("復元エラー (通番 No.011): 画像として読み込めません "
                                          "(history/011_20240101090000.png)"),
                           QStringLiteral("復元エラー (通番 No.012): 画像として読み込めません "
                                          "(history/012_20240101090000.png)")}));
    EXPECT_EQ(h.list_texts(), QStringList{"001   L-Click   first"});
    EXPECT_EQ(h.strip_seqs(), QStringList{"001"});
    EXPECT_EQ(h.store().next_number(), 13)
        << "the numbers of files that do not load are on disk all the same";
    EXPECT_EQ(h.selected_seq(), "001");
    EXPECT_EQ(h.status(), RESTORE_DONE_MESSAGE);
    EXPECT_EQ(History::disk(), before);
}

// A record is one number: of two images of one number, the one the folder lists later is the
// record, as the record table always took it, and the other is named and left on disk.
TEST(HistoryRestore, OfTwoFilesWithOneNumberTheLaterListedIsTheRecord)
{
    History h;
    h.file("history.txt", "005\tL-Click\tsame\n");
    h.image("005_20240101090000.png", 21);
    h.image("005_20240202090000.png", 22);
    h.image("004_20240101090000.png", 14);
    h.image("006_20240101090000.png", 16);
    const QStringList listed = listing_order("history").filter("005_");
    ASSERT_EQ(listed.size(), 2);
    const int second_width = listed[1].startsWith("005_2024010") ? 21 : 22;
    const QMap<QString, QByteArray> before = History::disk();
    ScopedDiagnosticCapture capture;
    h.restore();

    EXPECT_EQ(h.list_texts(),
              (QStringList{"006" + PLACEHOLDER, "005   L-Click   same", "004" + PLACEHOLDER}));
    EXPECT_EQ(h.strip_seqs(), (QStringList{"006", "005", "004"}));
    EXPECT_EQ(h.store().picture(5).width(), second_width);
    EXPECT_EQ(h.store().find(5)->image_file, "history/" + listed[1]);
    EXPECT_EQ(capture.lines(),
              QStringList{QStringLiteral("復元エラー (通番 No.005): 同じ通番の画像が複数あるため "
                                         "history/%1 は表示しません")
                              .arg(listed[0])});
    EXPECT_EQ(History::disk(), before);
}

TEST(HistoryRestore, EndsEarlyWithoutShowingAnything)
{
    struct Case
    {
        const char *name;
        QByteArray history; // a null array: no history file
        bool has_image_library;
        const char *image;
        QString status;
        int list_count; // the store starts with one record where images can be drawn
        qint64 next_number;
    };
    const QString waiting = QStringLiteral("システム待機中...");
    const Case cases[] = {
        // Numbering goes past the image all the same: new records must not take its number.
        {"no history file", {}, true, "001_20240101090000.png", NO_HISTORY_MESSAGE, 1, 2},
        {"no image library", "001\tL-Click\tOK\n", false, "001_20240101090000.png", waiting, 0, 2},
        {"no record image", "001\tL-Click\tOK\n", true, "1000_shot.png", waiting, 0, 2},
    };
    for (const Case &c : cases) {
        History h(c.has_image_library);
        if (!c.history.isNull())
            h.file("history.txt", c.history);
        h.image(c.image, 10);
        // Without the image library no thumbnail can be drawn, and each try says so.
        if (c.has_image_library)
            h.add_record(9, test_image(10, 10), "earlier");
        const QMap<QString, QByteArray> before = History::disk();

        ScopedDiagnosticCapture capture;
        h.restore();
        EXPECT_TRUE(capture.lines().isEmpty()) << c.name;
        EXPECT_EQ(h.status(), c.status) << c.name;
        EXPECT_EQ(h.list_texts().size(), c.list_count) << c.name;
        EXPECT_EQ(h.strip().size(), c.list_count) << c.name;
        EXPECT_EQ(h.store().size(), c.list_count) << c.name;
        EXPECT_EQ(h.store().next_number(), c.next_number) << c.name;
        EXPECT_EQ(History::disk(), before) << c.name;
    }
}

QByteArray png_bytes(int width)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    test_image(width, 10).save(&buffer, "PNG");
    return png;
}

// History folders as a careful user may meet them, damaged by a crash, a full disk or an editor:
// each record that can be shown is, each failure is said once, numbering goes on after every
// number on disk, and the start changes no file.
TEST(HistoryRestore, DamagedFoldersGiveBackEveryRecordTheyCan)
{
    struct Case
    {
        const char *name;
        QMap<QString, QByteArray> files; // a null array: a folder
        QStringList list;
        qint64 next_number;
        QStringList diagnostics;
        bool restored = true;
    };
    const QByteArray png = png_bytes(12);
    const Case cases[] = {
        {"a line that is not UTF-8",
         {{"history.txt", "001\tL-Click\tone\n002\tL-Click\t\xe3\x83\n003\tL-Click\tthree\n"},
          {"001_20250101090000.png", png},
          {"002_20250101090000.png", png},
          {"003_20250101090000.png", png}},
         {"003   L-Click   three", "002" + PLACEHOLDER, "001   L-Click   one"},
         4,
         {QStringLiteral("履歴読込エラー: ./history/history.txt の 2 行目は UTF-8 "
                         "として読み取れないため読み飛ばします")}},
        {"no final line end",
         {{"history.txt", "001\tL-Click\tone\r\n002\tR-Click\tlast"},
          {"001_20250101090000.png", png},
          {"002_20250101090000.png", png}},
         {"002   R-Click   last", "001   L-Click   one"},
         3,
         {}},
        {"four and five digits",
         {{"history.txt", "999\tL-Click\tA\n1000\tL-Click\tB\n12345\tR-Click\tC\n"},
          {"12345_20250101090000.png", png},
          {"1000_20250101090000.png", png},
          {"999_20250101090000.png", png}},
         {"12345   R-Click   C", "1000   L-Click   B", "999   L-Click   A"},
         12346,
         {}},
        {"a line without its image",
         {{"history.txt", "001\tL-Click\tone\n050\tL-Click\tgone\n"},
          {"001_20250101090000.png", png}},
         {"001   L-Click   one"},
         51,
         {}},
        {"an image without its line",
         {{"history.txt", "001\tL-Click\tone\n"},
          {"001_20250101090000.png", png},
          {"007_20250101090000.png", png}},
         {"007" + PLACEHOLDER, "001   L-Click   one"},
         8,
         {}},
        {"an empty image and a text file named like one",
         {{"history.txt", "001\tL-Click\tone\n"},
          {"001_20250101090000.png", png},
          {"002_20250101090000.png", ""},
          {"004_20250101090000.png", "001\tL-Click\tnot an image\n"}},
         {"001   L-Click   one"},
         5,
         {QStringLiteral("復元エラー (通番 No.002): 画像として読み込めません "
                         "(history/002_20250101090000.png)"),
          QStringLiteral("復元エラー (通番 No.004): 画像として読み込めません "
                         "(history/004_20250101090000.png)")}},
        {"the history file a folder",
         {{"history.txt", {}}, {"001_20250101090000.png", png}, {"002_20250101090000.png", png}},
         {},
         3,
         {QStringLiteral("履歴読込エラー: ./history/history.txt: Is a directory")},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        History h;
        for (auto it = c.files.cbegin(); it != c.files.cend(); ++it) {
            if (it.value().isNull())
                QDir().mkpath("history/" + it.key());
            else
                h.file(it.key(), it.value());
        }
        const QMap<QString, QByteArray> before = History::disk();

        ScopedDiagnosticCapture capture;
        h.restore();
        EXPECT_EQ(h.list_texts(), c.list);
        QStringList strip;
        for (const QString &text : c.list)
            strip.append(text.section(u' ', 0, 0));
        EXPECT_EQ(h.strip_seqs(), strip);
        EXPECT_EQ(h.store().next_number(), c.next_number);
        EXPECT_EQ(capture.lines(), c.diagnostics);
        EXPECT_EQ(h.status(),
                  c.restored ? RESTORE_DONE_MESSAGE : QStringLiteral("システム待機中..."));
        EXPECT_EQ(History::disk(), before);
    }
}

} // namespace

namespace {

// Memory is bounded by what is on screen: the record on view is decoded at full size, every
// other one keeps only a source of the largest thumbnail's size, a new capture included once its
// source is made.
TEST(HistoryRestore, OnlyTheRecordOnViewIsKeptAtFullSize)
{
    History h;
    h.file("history.txt", "001\tL-Click\ta\n002\tL-Click\tb\n");
    h.image("001_20240101090000.png", 800, 600);
    h.image("002_20240101090000.png", 900, 600);
    h.restore();
    const QSize box = thumbnail_source_box(screen_pixel_ratio());
    const auto small_only = [&](qint64 seq) {
        const RecordImage image = h.store().picture(seq);
        EXPECT_TRUE(image.held().isNull()) << seq;
        const QImage source = image.source();
        EXPECT_FALSE(source.isNull()) << seq;
        EXPECT_LE(source.width(), box.width()) << seq;
        EXPECT_LE(source.height(), box.height()) << seq;
    };
    small_only(1);
    small_only(2);
    EXPECT_EQ(h.store().picture(2).size(), QSize(900, 600));
    EXPECT_EQ(h.viewer().current_image().size(), QSize(900, 600));

    h.select_row(1);
    ASSERT_TRUE(process_events_until([&] { return !h.panel().decoding(); }));
    EXPECT_EQ(h.viewer().current_image().size(), QSize(800, 600)) << "decoded from its file";
    small_only(1);

    const QImage capture = test_image(1200, 700, Qt::darkRed);
    ASSERT_TRUE(capture.save("history/003_20240101090000.png"));
    Record record;
    record.number = 3;
    record.operation = LEFT_CLICK;
    record.caption = "c";
    record.image_file = "history/003_20240101090000.png";
    h.store().add(record, capture);
    EXPECT_EQ(h.viewer().current_image(), capture);
    ASSERT_TRUE(process_events_until([&] { return !h.store().picture(3).source_pending(); }));
    small_only(3);
    EXPECT_FALSE(h.strip_pane().thumbnail(3)->lbl_image->pixmap().isNull());
}

// A large picture is decoded off the GUI thread: the record on view stays current until the
// selected one is ready, the last of quick selections is the one shown, and a file that no
// longer decodes is reported and leaves the view as it was.
TEST(HistoryRestore, LargePicturesAreDecodedOffTheGuiThread)
{
    History h;
    h.file("history.txt", "001\tL-Click\ta\n002\tL-Click\tb\n003\tL-Click\tc\n");
    h.image("001_20240101090000.png", 1000, 600);
    h.image("002_20240101090000.png", 1100, 600);
    h.image("003_20240101090000.png", 1200, 600);
    h.restore();
    ASSERT_EQ(h.viewer_size(), QSize(1200, 600));

    h.select_row(2);
    EXPECT_TRUE(h.panel().decoding());
    EXPECT_EQ(h.selected_seq(), "003");
    EXPECT_EQ(h.viewer_size(), QSize(1200, 600));
    h.select_row(1);
    ASSERT_TRUE(process_events_until([&] { return !h.panel().decoding(); }));
    EXPECT_EQ(h.selected_seq(), "002");
    EXPECT_EQ(h.viewer_size(), QSize(1100, 600));
    EXPECT_EQ(h.strip()[1]->styleSheet(), THUMB_STYLE_SELECTED);
    EXPECT_EQ(h.strip()[0]->styleSheet(), THUMB_STYLE_NORMAL);

    History::file("001_20240101090000.png", "no longer a picture");
    ScopedDiagnosticCapture capture;
    h.select_row(2);
    ASSERT_TRUE(process_events_until([&] { return !h.panel().decoding(); }));
    EXPECT_EQ(h.selected_seq(), "002");
    EXPECT_EQ(h.viewer_size(), QSize(1100, 600));
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_TRUE(capture.lines()[0].startsWith(
        QStringLiteral("メイン画像更新エラー: 画像として読み込めません")))
        << capture.lines()[0].toStdString();
}

} // namespace
