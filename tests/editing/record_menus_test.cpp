#include "editing/record_menus.h"
#include "fakes/fake_file_opener.h"
#include "support/qt_print.h"
#include "support/test_world.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A shown window with records 001 to 005.
struct Menus : TestWorld
{
    Menus()
    {
        use_fake_input();
        window();
        for (qint64 n = 1; n <= 5; ++n)
            add_record(n, test_image(40, 30), QStringLiteral("cap %1").arg(sequence_string(n)));
        window().show();
        QCoreApplication::processEvents();
    }
    RecordMenus &menus() { return window().record_menus(); }
    // Selects the list's entries of these numbers, in this order.
    void select(const QList<qint64> &numbers)
    {
        list().clearSelection();
        for (const qint64 number : numbers)
            select_row(int(rows().rowCount() - number), true);
    }
};

QStringList texts_of(QMenu *menu)
{
    QStringList out;
    for (QAction *action : menu->actions())
        out.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return out;
}

QAction *action_named(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

TEST(RecordMenus, ListMenuOffersEveryActionInOrder)
{
    Menus m;
    std::unique_ptr<QMenu> menu(m.menus().build_list_menu(2, {}));
    ASSERT_TRUE(menu);
    EXPECT_EQ(
        texts_of(menu.get()),
        (QStringList{QStringLiteral("通番 No.002 をペイントで編集する"), "---",
                     QStringLiteral("HTML作成"), QStringLiteral("ワードドキュメント作成"),
                     QStringLiteral("PDF作成"), QStringLiteral("Markdown作成"),
                     QStringLiteral("フォルダを開く"), "---", QStringLiteral("一括文言編集..."),
                     "---", QStringLiteral("取得範囲の履歴を完全削除する")}));

    QSignalSpy paint(&m.menus(), &RecordMenus::paint_requested);
    QSignalSpy html(&m.menus(), &RecordMenus::html_requested);
    QSignalSpy word(&m.menus(), &RecordMenus::word_requested);
    QSignalSpy pdf(&m.menus(), &RecordMenus::pdf_requested);
    QSignalSpy markdown(&m.menus(), &RecordMenus::markdown_requested);
    QSignalSpy bulk(&m.menus(), &RecordMenus::bulk_edit_requested);
    QSignalSpy folder(&m.menus(), &RecordMenus::folder_requested);
    for (QAction *action : menu->actions())
        action->trigger();
    ASSERT_EQ(paint.size(), 1);
    EXPECT_EQ(paint[0], QVariantList{qint64(2)});
    EXPECT_EQ(html.size(), 1);
    EXPECT_EQ(word.size(), 1);
    EXPECT_EQ(pdf.size(), 1);
    EXPECT_EQ(markdown.size(), 1);
    EXPECT_EQ(bulk.size(), 1);
    EXPECT_EQ(folder.size(), 1);
}

TEST(RecordMenus, DeletionListFollowsTheSelectionOrTheEntryUnderTheMouse)
{
    struct Case
    {
        QList<qint64> selected;
        qint64 under_mouse;
        QList<qint64> deleted; // empty: the selection as the list reports it
    };
    const Case cases[] = {
        {{4, 2, 5}, 2, {}},
        {{4, 2}, 3, {3}}, // not selected: that entry alone
        {{}, 5, {5}},
    };
    for (const Case &c : cases) {
        Menus m;
        m.select(c.selected);
        const QList<qint64> selected = m.panel().selected_numbers();
        const QList<qint64> expected = c.deleted.isEmpty() ? selected : c.deleted;
        QSignalSpy deleted(&m.menus(), &RecordMenus::delete_requested);
        std::unique_ptr<QMenu> menu(m.menus().build_list_menu(c.under_mouse, selected));
        ASSERT_TRUE(menu);
        action_named(menu.get(), QStringLiteral("取得範囲の履歴を完全削除する"))->trigger();
        ASSERT_EQ(deleted.size(), 1);
        EXPECT_EQ(deleted[0][0].value<QList<qint64>>(), expected) << c.under_mouse;
        if (c.deleted.isEmpty()) {
            QList<qint64> sorted = expected;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, (QList<qint64>{2, 4, 5}));
        }
    }
}

TEST(RecordMenus, NoMenuWhileRecording)
{
    Menus m;
    std::unique_ptr<QMenu> thumb(m.menus().build_thumb_menu(3));
    ASSERT_TRUE(thumb);
    EXPECT_EQ(texts_of(thumb.get()), QStringList{QStringLiteral("通番 No.003 を完全削除する")});
    QSignalSpy deleted(&m.menus(), &RecordMenus::delete_requested);
    thumb->actions().first()->trigger();
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted[0][0].value<QList<qint64>>(), QList<qint64>{3});
    std::unique_ptr<QMenu> viewer(m.menus().build_main_image_menu(5));
    ASSERT_TRUE(viewer);
    EXPECT_EQ(texts_of(viewer.get()),
              QStringList{QStringLiteral("この画像 (No.005) をペイントで編集する")});

    m.session().toggle_capture();
    ASSERT_TRUE(m.session().is_recording());
    EXPECT_EQ(m.menus().build_list_menu(2, {}), nullptr);
    EXPECT_EQ(m.menus().build_thumb_menu(2), nullptr);
    EXPECT_EQ(m.menus().build_main_image_menu(5), nullptr);
}

TEST(RecordMenus, TheReportEntriesWriteAndOpenTheReports)
{
    Menus m;
    auto opener = std::make_shared<FakeFileOpener>();
    m.facilities.file_opener = opener;
    QDir().mkpath("history");
    TempWorkingDirectory::write("history/history.txt", "001\tL-Click\tcap 001\n");
    Q_EMIT m.menus().html_requested();
    Q_EMIT m.menus().word_requested();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opener->paths.size() == 2; }, 30000));
    EXPECT_TRUE(QFile::exists("index.html"));
    EXPECT_TRUE(QFile::exists("history_report.docx"));
    EXPECT_EQ(opener->paths, (QStringList{QFileInfo("index.html").absoluteFilePath(),
                                          QFileInfo("history_report.docx").absoluteFilePath()}));

    // The PDF and the Markdown document too, off the GUI thread like the others; the status line
    // says so at the start and tells the outcome at the end.
    Q_EMIT m.menus().pdf_requested();
    EXPECT_EQ(m.window().status_text(), QStringLiteral("PDF作成中..."));
    Q_EMIT m.menus().markdown_requested();
    // Every answer in: the PDF's may come after the Markdown export has ended when the machine
    // is busy, and the Markdown's then gives the status line its last word.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opener->answered == 4; }, 60000));
    EXPECT_TRUE(QFile::exists("history_report.pdf"));
    EXPECT_TRUE(QFile::exists("history_report.md"));
    EXPECT_EQ(opener->paths.mid(2),
              (QStringList{QFileInfo("history_report.pdf").absoluteFilePath(),
                           QFileInfo("history_report.md").absoluteFilePath()}));
    EXPECT_EQ(m.window().status_text(),
              QStringLiteral("成功: history_report.md を既定のアプリケーションで開きました。"));
}

} // namespace
