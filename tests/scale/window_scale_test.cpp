#include "records/draggable_image_label.h"
#include "records/record_geometry.h"
#include "support/qt_print.h"
#include "support/test_world.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

// Run three times, with QT_SCALE_FACTOR 1, 1.5 and 2: what the window shows must hold at each.

namespace {

// A shown window with a dozen records: long, Japanese and empty captions.
struct Shown : TestWorld
{
    Shown()
    {
        window().resize(760, 660);
        window().show();
        const QStringList captions = {
            QStringLiteral("保存する"),
            QStringLiteral("ファイル(F)"),
            "OK",
            QStringLiteral("A very long caption that goes on and on past the edge"),
            QString(),
            QStringLiteral("編集(E) 表示(V) ツール(T) ヘルプ(H)"),
            "checkbutton",
            QStringLiteral("名前を付けて保存..."),
            "Apply",
            QStringLiteral("閉じる"),
            QStringLiteral("設定"),
            "Wg"};
        for (int n = 0; n < captions.size(); ++n)
            add_record(n + 1, test_image(80 + n, 30), captions[n]);
        QTest::qWait(150); // the window's first sizing pass
        QApplication::processEvents();
    }
};

TEST(AtThisScale, ListRowsAreNeverDrawnOverEachOther)
{
    Shown w;
    QListView &list = w.list();
    const QFontMetrics metrics(list.font());
    // The text of a row is drawn centred in its row, as high as the font's line without leading.
    const auto text_rect = [&](int row) {
        const QRect item = list.visualRect(w.rows().index(row, 0));
        return QRect(item.left(), item.center().y() - metrics.height() / 2, item.width(),
                     metrics.height());
    };
    for (int row = 0; row < w.rows().rowCount(); ++row) {
        const QRect item = list.visualRect(w.rows().index(row, 0));
        EXPECT_GE(item.height(), metrics.lineSpacing() - metrics.leading()) << row;
        if (row > 0) {
            EXPECT_FALSE(text_rect(row - 1).intersects(text_rect(row)))
                << row << ": " << w.list_texts()[row];
        }
    }
}

TEST(AtThisScale, ThumbnailsAreShownWhole)
{
    Shown w;
    const QWidget *viewport = w.widget<QScrollArea>("scroll_area")->viewport();
    for (const ThumbnailWidget *thumb : w.strip()) {
        const QRect in_viewport(thumb->mapTo(viewport, QPoint(0, 0)), thumb->size());
        EXPECT_GE(in_viewport.top(), 0) << thumb->number;
        EXPECT_LE(in_viewport.bottom(), viewport->height() - 1) << thumb->number;
        // The caption label is as high as its text needs, inside the thumbnail.
        EXPECT_GE(thumb->lbl_text->height(), thumb->lbl_text->sizeHint().height()) << thumb->number;
        EXPECT_LE(thumb->lbl_text->geometry().bottom(), thumb->height() - 1) << thumb->number;
    }
    EXPECT_GT(w.strip().first()->height_hint, MIN_THUMB_HEIGHT) << "the default pane has room";
}

TEST(AtThisScale, TheViewerShowsARecordAt100PercentOneImagePixelPerDevicePixel)
{
    Shown w;
    w.add_record(200, test_image(81, 31));
    const DraggableImageLabel *label = w.viewer().image_label();
    const QPixmap pixmap = label->pixmap();
    EXPECT_EQ(pixmap.size(), QSize(81, 31)) << "not scaled before it is drawn";
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), label->devicePixelRatioF())
        << "nor scaled when it is drawn";
    EXPECT_EQ(label->maximumSize(), logical_size(QSize(81, 31), label->devicePixelRatioF()));
}

} // namespace

namespace {

// What a close stores, a start restores: the divider stays where it was, start after start. The
// first start fits the stored window to this scale's smaller screen; from then on nothing moves.
TEST(AtThisScale, RestartsKeepTheDivider)
{
    QString geometry = QStringLiteral("760x660+300+200");
    QString sash = QStringLiteral("450");
    for (int start = 0; start < 4; ++start) {
        TestWorld w;
        w.config().set("win_geometry", geometry);
        w.config().set("sash_pos", sash);
        w.window().show();
        QApplication::processEvents();
        w.window().close();
        const QString stored_geometry = w.config().text("win_geometry");
        const QString stored_sash = w.config().text("sash_pos");
        if (start > 0) {
            EXPECT_EQ(stored_geometry, geometry) << start;
            EXPECT_EQ(stored_sash, sash) << start;
        }
        geometry = stored_geometry;
        sash = stored_sash;
    }
}

} // namespace
