#include "core/diagnostics.h"
#include "records/draggable_image_label.h"
#include "support/test_world.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <gtest/gtest.h>
#include <optional>

namespace {

QSize fixed_size(const QWidget *widget)
{
    return widget->minimumSize() == widget->maximumSize() ? widget->maximumSize() : QSize();
}

// A viewer in its window, with its widgets.
struct Viewer : TestWorld
{
    explicit Viewer(bool has_image_library = true)
    {
        facilities.has_image_library = has_image_library;
    }
    DraggableImageLabel *label() { return widget<DraggableImageLabel>("lbl_image"); }
    QSlider *zoom() { return widget<QSlider>("zoom_slider"); }
    QString zoom_text() { return widget<QLabel>("lbl_zoom_val")->text(); }
};

TEST(Viewer, ZoomSetsTheLabelToTheTruncatedSize)
{
    Viewer r;
    r.window();
    r.add_record(1, test_image(301, 101));
    EXPECT_EQ(fixed_size(r.label()), QSize(301, 101));

    const std::tuple<int, QSize, QString> cases[] = {{50, {150, 50}, "50%"},
                                                     {400, {1204, 404}, "400%"},
                                                     {150, {451, 151}, "150%"},
                                                     {100, {301, 101}, "100%"}};
    for (const auto &[value, size, text] : cases) {
        r.zoom()->setValue(value);
        EXPECT_DOUBLE_EQ(r.viewer().zoom(), value / 100.0);
        EXPECT_EQ(r.zoom_text(), text);
        EXPECT_EQ(fixed_size(r.label()), size) << value;
        const QSize pixmap = r.label()->pixmap().size();
        EXPECT_TRUE(pixmap.width() <= size.width() && pixmap.height() <= size.height());
        EXPECT_GE(pixmap.width(), size.width() - 1) << "aspect ratio kept, box filled";
    }
}

TEST(Viewer, ZoomWithoutARecordChangesOnlyThePercentage)
{
    Viewer r;
    const QString empty_text = r.label()->text();
    r.zoom()->setValue(200);
    EXPECT_EQ(r.zoom_text(), "200%");
    EXPECT_EQ(r.label()->text(), empty_text);
    EXPECT_TRUE(r.label()->pixmap().isNull());

    // The next record shown is drawn at the zoom chosen meanwhile.
    r.window();
    r.add_record(2, test_image(40, 30));
    EXPECT_EQ(fixed_size(r.label()), QSize(80, 60));
}

TEST(Viewer, WithoutTheImageLibraryTheRedrawFailsAndTheRecordStillBecomesCurrent)
{
    Viewer r(false);
    const QString empty_text = r.label()->text();
    ScopedDiagnosticCapture capture;
    r.window();
    r.add_record(4, test_image(40, 30));
    // The strip's thumbnail says so for itself.
    EXPECT_EQ(capture.lines().filter(QStringLiteral("画像描画エラー")),
              QStringList{QStringLiteral("画像描画エラー: 画像ライブラリが利用できません")});
    EXPECT_EQ(r.label()->text(), empty_text);
    EXPECT_TRUE(r.label()->pixmap().isNull());
    EXPECT_EQ(r.selected_seq(), "004");
}

// The middle of the pane, in the picture's pixels (the view is at 100 % and scale 1 here).
QPoint pane_middle_in_picture(Viewer &r)
{
    auto *area = r.widget<QScrollArea>("image_scroll_area");
    const QPoint middle(area->viewport()->width() / 2, area->viewport()->height() / 2);
    return r.label()->mapFrom(area->viewport(), middle);
}

// A smaller picture sits in the middle of the pane; a larger one opens on its click, or on its
// own middle when the click is not known, whatever the previous record's drag had left.
TEST(Viewer, APictureOpensCentredOnItsClick)
{
    Viewer r;
    r.window().resize(900, 700);
    r.window().show();
    QApplication::processEvents();
    auto *area = r.widget<QScrollArea>("image_scroll_area");
    const QPoint pane_middle = area->viewport()->rect().center();

    struct Case
    {
        QSize size;
        std::optional<QPoint> click;
        QPoint middle; // the picture's pixel in the pane's middle
    };
    const Case cases[] = {
        {{80, 30}, QPoint(3, 4), {40, 15}},
        {{2000, 1500}, QPoint(1700, 1300), {1700, 1300}},
        {{2000, 1500}, std::nullopt, {1000, 750}},
        // A click near the corner: the view goes as far as the picture allows.
        {{2000, 1500}, QPoint(2, 3), {0, 0}},
    };
    qint64 number = 0;
    for (const Case &c : cases) {
        // The drag of the previous record.
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum() / 3);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 3);
        Record record;
        record.number = ++number;
        record.operation = LEFT_CLICK;
        record.click = c.click;
        r.store().add(record, test_image(c.size.width(), c.size.height()));
        QApplication::processEvents();
        const QPoint middle = pane_middle_in_picture(r);
        if (c.middle == QPoint(0, 0)) {
            EXPECT_EQ(area->horizontalScrollBar()->value(), 0);
            EXPECT_EQ(area->verticalScrollBar()->value(), 0);
            continue;
        }
        EXPECT_LE((middle - c.middle).manhattanLength(), 2)
            << c.size.width() << ": " << middle.x() << "," << middle.y();
        if (c.size.width() < area->viewport()->width()) {
            const QRect in_pane(r.label()->mapTo(area->viewport(), QPoint(0, 0)),
                                r.label()->size());
            EXPECT_LE((in_pane.center() - pane_middle).manhattanLength(), 2);
        }
    }
}

void send_mouse(QWidget *target, QEvent::Type type, QPoint global, Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(5, 5), QPointF(global), changed, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

TEST(Viewer, DraggingPansFromThePressPosition)
{
    Viewer r;
    r.window().show();
    r.add_record(1, test_image(301, 101));
    r.zoom()->setValue(400);
    QApplication::processEvents();
    QScrollBar *h = r.widget<QScrollArea>("image_scroll_area")->horizontalScrollBar();
    QScrollBar *v = r.widget<QScrollArea>("image_scroll_area")->verticalScrollBar();
    ASSERT_GT(h->maximum(), 150);
    ASSERT_GT(v->maximum(), 40);
    h->setValue(100);
    v->setValue(40);
    DraggableImageLabel *label = r.label();

    send_mouse(label, QEvent::MouseButtonPress, {500, 500}, Qt::LeftButton);
    EXPECT_TRUE(label->dragging());
    EXPECT_EQ(label->cursor().shape(), Qt::ClosedHandCursor);
    send_mouse(label, QEvent::MouseMove, {510, 505}, Qt::LeftButton);
    EXPECT_EQ(h->value(), 90);
    EXPECT_EQ(v->value(), 35);
    // Past the start of the range the view holds at 0 and comes back with the mouse.
    send_mouse(label, QEvent::MouseMove, {700, 500}, Qt::LeftButton);
    EXPECT_EQ(h->value(), 0);
    send_mouse(label, QEvent::MouseMove, {520, 500}, Qt::LeftButton);
    EXPECT_EQ(h->value(), 80);
    send_mouse(label, QEvent::MouseButtonRelease, {520, 500}, Qt::LeftButton);
    EXPECT_FALSE(label->dragging());
    EXPECT_EQ(label->cursor().shape(), Qt::OpenHandCursor);

    send_mouse(label, QEvent::MouseMove, {400, 400}, Qt::NoButton);
    send_mouse(label, QEvent::MouseButtonPress, {500, 500}, Qt::RightButton);
    send_mouse(label, QEvent::MouseMove, {400, 400}, Qt::RightButton);
    EXPECT_FALSE(label->dragging());
    EXPECT_EQ(h->value(), 80);
    EXPECT_EQ(v->value(), 40);
}

} // namespace
