#include "editing/record_menus.h"
#include "records/draggable_image_label.h"
#include "support/qt_print.h"
#include "support/test_world.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The panel reports what the user picks by record number: the list's selection in its order,
// and the record under the mouse when a menu is asked for.
TEST(RecordsPanel, ReportsTheUsersChoicesByNumber)
{
    TestWorld r;
    r.window();
    for (const qint64 number : {1, 2, 3})
        r.add_record(number, test_image(40 + int(number), 30), QStringLiteral("c%1").arg(number));
    RecordsPanel &panel = r.panel();
    // Heard here instead of by the window's menus, which would wait for a choice.
    panel.disconnect(&r.window().record_menus());
    QSignalSpy list_menu(&panel, &RecordsPanel::list_menu_requested);
    QSignalSpy viewer_menu(&panel, &RecordsPanel::viewer_menu_requested);

    r.select_row(2);
    r.select_row(0, true);
    EXPECT_EQ(panel.selected_numbers(), (QList<qint64>{1, 3}));
    EXPECT_EQ(panel.current_number(), 1) << "the first of the selection is shown";

    QListView &list = r.list();
    const QPoint on_row_1 = list.visualRect(r.rows().index(1, 0)).center();
    Q_EMIT list.customContextMenuRequested(on_row_1);
    ASSERT_EQ(list_menu.size(), 1);
    EXPECT_EQ(list_menu[0][0].toLongLong(), 2);
    EXPECT_EQ(list_menu[0][1].value<QList<qint64>>(), (QList<qint64>{1, 3}));
    EXPECT_EQ(list_menu[0][2].toPoint(), list.viewport()->mapToGlobal(on_row_1));
    // Below the last entry there is no record to offer.
    Q_EMIT list.customContextMenuRequested(QPoint(5, list.viewport()->height() - 2));
    EXPECT_EQ(list_menu.size(), 1);

    DraggableImageLabel *label = r.viewer().image_label();
    Q_EMIT label->customContextMenuRequested(QPoint(3, 4));
    ASSERT_EQ(viewer_menu.size(), 1);
    EXPECT_EQ(viewer_menu[0][0].toLongLong(), 1);

    // A deletion, whatever it deleted, leaves no record current and no viewer menu.
    ASSERT_FALSE(r.store().delete_records({2}));
    EXPECT_EQ(label->text(), QStringLiteral("削除されました"));
    EXPECT_EQ(panel.current_number(), std::nullopt);
    Q_EMIT label->customContextMenuRequested(QPoint(3, 4));
    EXPECT_EQ(viewer_menu.size(), 1);
}

// Workers of a burst finish in any order; the list and the strip read highest number first all
// the same, as they do after a restart.
TEST(RecordsPanel, RecordsFinishingOutOfOrderTakeTheirPlaceByNumber)
{
    TestWorld r;
    r.window();
    for (const qint64 number : {5, 17, 32, 18, 22, 1000, 19, 31})
        r.add_record(number, test_image(20, 10));

    const QStringList by_number{"1000", "032", "031", "022", "019", "018", "017", "005"};
    EXPECT_EQ(r.strip_seqs(), by_number);
    QStringList listed;
    for (const QString &text : r.list_texts())
        listed.append(text.section(u' ', 0, 0));
    EXPECT_EQ(listed, by_number);
    // The record that finished last is the one shown, wherever it stands.
    EXPECT_EQ(r.selected_seq(), "031");
}

} // namespace
