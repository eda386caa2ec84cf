#include "core/diagnostics.h"
#include "records/draggable_image_label.h"
#include "records/record_geometry.h"
#include "support/test_world.h"
#include "support/wait.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

bool is_selected(const ThumbnailWidget *thumb)
{
    return thumb->styleSheet() == THUMB_STYLE_SELECTED;
}

TEST(ThumbnailWidget, GeometryAndStylesFromTheHint)
{
    const QImage image = test_image(300, 100);
    const std::tuple<int, QSize, QSize> cases[] = {
        {60, {88, 86}, {78, 26}},
        {30, {49, 56}, {39, 13}},
        {200, {270, 226}, {260, 86}},
        // The constructor has no lower bound; set_height has.
        {10, {23, 36}, {13, 4}}};
    for (const auto &[hint, size, pixmap] : cases) {
        ThumbnailWidget thumb(image, 7, hint);
        EXPECT_EQ(thumb.size(), size) << hint;
        EXPECT_EQ(thumb.maximumSize(), size) << hint;
        EXPECT_EQ(thumb.lbl_image->pixmap().size(), pixmap) << hint;
    }

    ThumbnailWidget thumb(image, 7);
    EXPECT_EQ(thumb.lbl_text->text(), "No.007");
    EXPECT_EQ(thumb.lbl_text->styleSheet(),
              "font-size: 9px; font-weight: bold; "
              "background-color: #f5f5f5; border-top: 1px solid #ccc;");
    EXPECT_EQ(thumb.styleSheet(),
              "background-color: #e5e5e5; border: 1.5px solid #666666; border-radius: 4px;");
    EXPECT_EQ(thumb.layout->contentsMargins(), QMargins(3, 3, 3, 3));
    EXPECT_EQ(thumb.layout->spacing(), 2);

    thumb.set_height(10);
    EXPECT_EQ(thumb.height_hint, 30);
    EXPECT_EQ(thumb.size(), QSize(49, 56));
    EXPECT_EQ(thumb.lbl_image->pixmap().size(), QSize(39, 13));
    thumb.set_selected(true);
    EXPECT_EQ(thumb.styleSheet(),
              "background-color: #3498db; border: 2px solid #2980b9; border-radius: 4px;");
}

TEST(ThumbnailWidget, ClicksSayWhichRecord)
{
    ThumbnailWidget thumb(test_image(40, 30), 7);
    QSignalSpy clicked(&thumb, &ThumbnailWidget::clicked);
    QSignalSpy right_clicked(&thumb, &ThumbnailWidget::right_clicked);
    QTest::mouseClick(&thumb, Qt::LeftButton);
    QTest::mouseClick(&thumb, Qt::RightButton);
    QTest::mouseClick(&thumb, Qt::MiddleButton);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0][0].toLongLong(), 7);
    ASSERT_EQ(right_clicked.size(), 1);
    EXPECT_EQ(right_clicked[0][0].toLongLong(), 7);
}

TEST(ThumbnailWidget, WithoutTheImageLibraryTheLabelStaysEmpty)
{
    ScopedDiagnosticCapture capture;
    ThumbnailWidget thumb(test_image(40, 30), 7, 60, false);
    thumb.set_height(100);
    EXPECT_EQ(
        capture.lines(),
        QStringList(2, QStringLiteral("サムネイル描画エラー: 画像ライブラリが利用できません")));
    EXPECT_TRUE(thumb.lbl_image->pixmap().isNull());
    EXPECT_EQ(thumb.size(), QSize(140, 126));
}

// A record the store takes from a capture goes to the list and the strip at its place by number
// and becomes the current one; the status says how its caption was read.
TEST(CaptureResult, GoesToTheTopOfListStripAndViewer)
{
    TestWorld r;
    r.window();
    r.add_record(1, test_image(40, 30), "ab");
    r.session().on_ocr_finished(1, "uia(o), ocr(-)");
    EXPECT_EQ(r.list_texts(), QStringList{"001   L-Click   ab"});
    EXPECT_EQ(r.viewer_size(), QSize(40, 30));
    EXPECT_EQ(r.selected_seq(), "001");
    EXPECT_TRUE(is_selected(r.strip().first()));
    EXPECT_EQ(r.status(), QStringLiteral("テキストの取得に成功！ [状態: uia(o), ocr(-)]"));

    r.add_record(2, test_image(50, 20), " x  y", RIGHT_CLICK);
    r.session().on_ocr_finished(2, "ERROR");
    EXPECT_EQ(r.list_texts(), (QStringList{"002   R-Click    x  y", "001   L-Click   ab"}));
    EXPECT_EQ(r.strip_seqs(), (QStringList{"002", "001"}));
    EXPECT_EQ(r.table_keys(), (QStringList{"001", "002"}));
    EXPECT_EQ(r.viewer_size(), QSize(50, 20));
    EXPECT_TRUE(is_selected(r.strip()[0]));
    EXPECT_FALSE(is_selected(r.strip()[1]));
    EXPECT_EQ(r.status(), QStringLiteral("テキストを読み取れませんでした。 [状態: ERROR]"));

    const std::pair<QString, bool> tags[] = {
        {"uia(x), ocr(o)", true}, {"uia(x), ocr(x)", false}, {"uia(-), ocr(-)", false}};
    for (const auto &[tag, success] : tags) {
        r.session().on_ocr_finished(3, tag);
        EXPECT_EQ(r.status(),
                  (success ? QStringLiteral("テキストの取得に成功！ [状態: %1]")
                           : QStringLiteral("テキストを読み取れませんでした。 [状態: %1]"))
                      .arg(tag));
    }
}

// Three records 001, 002, 003 with images of distinct sizes.
struct ThreeRecords : TestWorld
{
    ThreeRecords()
    {
        window();
        add_record(1, test_image(41, 31), "one");
        add_record(2, test_image(42, 32), "two");
        add_record(3, test_image(43, 33), "three");
    }
};

// The list's single highlighted entry.
QString highlighted_entry(TestWorld &r)
{
    const QModelIndexList selected = r.list().selectionModel()->selectedIndexes();
    return selected.size() == 1 ? selected.first().data().toString() : QString();
}

// One current record, whoever chose it: the list highlights it, the strip marks it, the viewer
// shows it.
TEST(Selection, ListStripAndViewerShowOneCurrentRecord)
{
    ThreeRecords r;
    r.select_row(2);
    EXPECT_EQ(r.selected_seq(), "001");
    EXPECT_EQ(r.viewer_size(), QSize(41, 31));
    EXPECT_TRUE(is_selected(r.strip()[2]));
    EXPECT_FALSE(is_selected(r.strip()[0]));

    QTest::mouseClick(r.strip()[1], Qt::LeftButton);
    EXPECT_EQ(r.selected_seq(), "002");
    EXPECT_EQ(r.viewer_size(), QSize(42, 32));
    EXPECT_TRUE(is_selected(r.strip()[1]));
    EXPECT_FALSE(is_selected(r.strip()[2]));
    EXPECT_EQ(highlighted_entry(r), "002   L-Click   two");

    // A capture during recording becomes current everywhere.
    r.add_record(4, test_image(44, 34), "four");
    EXPECT_EQ(r.selected_seq(), "004");
    EXPECT_EQ(r.viewer_size(), QSize(44, 34));
    EXPECT_TRUE(is_selected(r.strip()[0]));
    EXPECT_EQ(highlighted_entry(r), "004   L-Click   four");
}

// A selection of several entries is the user's: making one of them current keeps it.
TEST(Selection, ASelectionOfSeveralEntriesStays)
{
    ThreeRecords r;
    r.select_row(0);
    r.select_row(2, true);
    QTest::mouseClick(r.strip()[2], Qt::LeftButton);
    EXPECT_EQ(r.selected_seq(), "001");
    EXPECT_EQ(r.panel().selected_numbers().size(), 2);
}

// The strip scrolls to the current record, wherever it lies in a long history.
TEST(Selection, TheStripScrollsToTheCurrentRecord)
{
    TestWorld r;
    r.window().resize(760, 660);
    r.window().show();
    for (int number = 1; number <= 40; ++number)
        r.add_record(number, test_image(80, 60), QStringLiteral("c%1").arg(number));
    const QWidget *viewport = r.widget<QScrollArea>("scroll_area")->viewport();
    const auto in_view = [&](qint64 number) {
        const ThumbnailWidget *thumb = r.strip_pane().thumbnail(number);
        const QRect rect(thumb->mapTo(viewport, QPoint(0, 0)), thumb->size());
        return viewport->rect().contains(rect);
    };
    // Once laid out, the strip is longer than its pane.
    ASSERT_TRUE(process_events_until([&] { return in_view(40) && !in_view(1); }));

    r.select_row(39);
    EXPECT_TRUE(process_events_until([&] { return in_view(1); }));
    EXPECT_FALSE(in_view(40));
    // A new record, current at once, is scrolled to as soon as its thumbnail is placed.
    r.add_record(41, test_image(80, 60), "c41");
    EXPECT_TRUE(process_events_until([&] { return in_view(41); }));
}

TEST(Strip, ThumbnailsFollowThePaneHeight)
{
    TestWorld r;
    r.config().set("thumb_height", qint64(120));
    ThumbnailStrip &strip = r.strip_pane();
    r.add_record(1, test_image(300, 100));
    r.add_record(2, test_image(100, 300));
    // Larger than a thumbnail's source: the store makes their sources on its loader's threads.
    ASSERT_TRUE(process_events_until([&] {
        return !r.store().picture(1).source_pending() && !r.store().picture(2).source_pending();
    }));
    QCoreApplication::processEvents();

    const int chrome = strip.chrome_height();
    const std::pair<int, QSize> panes[] = {
        {chrome + 100, {93, 90}}, {chrome + 60, {49, 56}}, {chrome + 400, {270, 226}}};
    for (const auto &[pane, size] : panes) {
        strip.resize(300, pane);
        strip.adjust_thumbnails_by_sash();
        for (ThumbnailWidget *thumb : r.strip()) {
            EXPECT_EQ(thumb->size(), size) << pane;
            const QSize box = thumbnail_image_box(thumb->height_hint);
            const QSize pixmap = thumb->lbl_image->pixmap().size();
            EXPECT_TRUE(pixmap.width() == box.width() || pixmap.height() == box.height()) << pane;
        }
    }
}

// Left to right by number, 8 px apart after a 5 px margin, centred in the strip's height; a
// thumbnail taken out or made smaller moves the ones after it.
TEST(Strip, ThumbnailsSitInARowByNumber)
{
    TestWorld r;
    r.window().show();
    for (const qint64 number : {2, 5, 1, 4})
        r.add_record(number, test_image(40, 30));
    const auto expect_row = [&](const QStringList &seqs, const char *when) {
        QCoreApplication::processEvents();
        ASSERT_EQ(r.strip_seqs(), seqs) << when;
        int x = 5;
        for (const ThumbnailWidget *thumb : r.strip()) {
            const QWidget *row = thumb->parentWidget();
            EXPECT_EQ(thumb->x(), x) << when << " " << thumb->number;
            EXPECT_LE(std::abs(2 * thumb->y() + thumb->height() - row->height()), 1)
                << when << " " << thumb->number;
            x += thumb->width() + 8;
        }
    };
    expect_row({"005", "004", "002", "001"}, "added out of order");
    ASSERT_FALSE(r.store().delete_records({4}));
    expect_row({"005", "002", "001"}, "one taken out");
    r.strip()[0]->set_height(30);
    expect_row({"005", "002", "001"}, "the first made smaller");
}

QSize expected_thumb_size(TestWorld &w)
{
    const ThumbnailStrip &strip = w.strip_pane();
    return thumbnail_widget_size(
        thumbnail_height_for_viewport(strip.height() - strip.chrome_height()));
}

TEST(Strip, AStartUpPassFitsThumbnailsAddedWithoutRefresh)
{
    TestWorld r;
    // On the store before the window is made: its thumbnail comes with the strip's first fill.
    r.add_record(1, test_image(40, 30));
    r.strip_pane();
    ThumbnailWidget *thumb = r.strip().first();
    ASSERT_NE(thumb->size(), expected_thumb_size(r));
    EXPECT_TRUE(QTest::qWaitFor([&] { return thumb->size() == expected_thumb_size(r); }, 1000));
}

TEST(Strip, FollowsSplitterMovesAndResizes)
{
    TestWorld r;
    r.add_record(1, test_image(40, 30));
    r.window().show();
    QApplication::processEvents();
    ThumbnailWidget *thumb = r.strip().first();
    QSize before = thumb->size();

    auto *splitter = r.widget<QSplitter>("splitter");
    const int total = splitter->sizes()[0] + splitter->sizes()[1];
    splitter->setSizes({total - 250, 250});
    QApplication::processEvents();
    Q_EMIT splitter->splitterMoved(total - 250, 1);
    EXPECT_NE(thumb->size(), before);
    EXPECT_EQ(thumb->size(), expected_thumb_size(r));

    before = thumb->size();
    r.window().resize(r.window().width(), r.window().height() + 200);
    QApplication::processEvents();
    EXPECT_NE(thumb->size(), before);
    EXPECT_EQ(thumb->size(), expected_thumb_size(r));
}

TEST(Strip, SplitterMoveRedrawsTheViewerOnlyAtFullSize)
{
    TestWorld r;
    r.window();
    r.add_record(1, test_image(60, 20));
    auto *splitter = r.widget<QSplitter>("splitter");
    DraggableImageLabel *label = r.viewer().image_label();

    // Something else in the label shows whether a move drew the image again.
    label->setText("not redrawn");
    Q_EMIT splitter->splitterMoved(100, 1);
    EXPECT_FALSE(label->pixmap().isNull()) << "redrawn at 100 %";
    EXPECT_EQ(r.viewer_size(), QSize(60, 20));

    r.widget<QSlider>("zoom_slider")->setValue(150);
    EXPECT_EQ(r.viewer_size(), QSize(90, 30));
    label->setText("not redrawn");
    Q_EMIT splitter->splitterMoved(120, 1);
    EXPECT_EQ(label->text(), "not redrawn") << "left as drawn at 150 %";
}

} // namespace
