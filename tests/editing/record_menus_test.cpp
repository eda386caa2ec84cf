#include "editing/record_menus.h"
#include "fakes/fake_file_opener.h"
#include "reports/report_job.h"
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

// A shown window with records 001 to 005 (004's caption with a run of blanks).
struct Menus : TestWorld
{
    Menus()
    {
        use_fake_input();
        window();
        for (int n = 1; n <= 5; ++n) {
            const QString seq = QStringLiteral("00%1").arg(n);
            store().add(seq, test_image(40, 30), seq + QStringLiteral("\tL-Click\tcap ") + seq);
        }
        window().show();
        QCoreApplication::processEvents();
    }
    RecordMenus &menus() { return window().record_menus(); }
    // Where the entry of a number shows in the list.
    QPoint entry(const QString &seq)
    {
        for (int row = 0; row < list().count(); ++row) {
            if (list().item(row)->text().startsWith(seq))
                return list().visualItemRect(list().item(row)).center();
        }
        return {};
    }
    void select(const QStringList &seqs)
    {
        list().clearSelection();
        for (const QString &seq : seqs)
            list().itemAt(entry(seq))->setSelected(true);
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
    std::unique_ptr<QMenu> menu(m.menus().build_list_menu(m.entry("002")));
    ASSERT_TRUE(menu);
    EXPECT_EQ(texts_of(menu.get()),
              (QStringList{QStringLiteral("通番 No.002 をペイントで編集する"), "---",
                           QStringLiteral("HTML作成"), QStringLiteral("ワードドキュメント作成"),
                           QStringLiteral("PDF作成"), QStringLiteral("Markdown作成"), "---",
                           QStringLiteral("一括文言編集..."), "---",
                           QStringLiteral("取得範囲の履歴を完全削除する")}));

    QSignalSpy paint(&m.menus(), &RecordMenus::paint_requested);
    QSignalSpy html(&m.menus(), &RecordMenus::html_requested);
    QSignalSpy word(&m.menus(), &RecordMenus::word_requested);
    QSignalSpy pdf(&m.menus(), &RecordMenus::pdf_requested);
    QSignalSpy markdown(&m.menus(), &RecordMenus::markdown_requested);
    QSignalSpy bulk(&m.menus(), &RecordMenus::bulk_edit_requested);
    for (QAction *action : menu->actions())
        action->trigger();
    ASSERT_EQ(paint.size(), 1);
    EXPECT_EQ(paint[0], (QVariantList{"002", "002\tL-Click\tcap 002"}));
    EXPECT_EQ(html.size(), 1);
    EXPECT_EQ(word.size(), 1);
    EXPECT_EQ(pdf.size(), 1);
    EXPECT_EQ(markdown.size(), 1);
    EXPECT_EQ(bulk.size(), 1);
}

// The numbers of the selected entries, in the order the list reports them.
QStringList reported_selection(Menus &m)
{
    QStringList out;
    for (QListWidgetItem *item : m.list().selectedItems())
        out.append(item->text().left(3));
    return out;
}

TEST(RecordMenus, DeletionListFollowsTheSelectionOrTheEntryUnderTheMouse)
{
    struct Case
    {
        QStringList selected;
        QString under_mouse;
        QStringList deleted; // empty: the selection as the list reports it
    };
    const Case cases[] = {
        {{"004", "002", "005"}, "002", {}},
        {{"004", "002"}, "003", {"003"}}, // not selected: that entry alone
        {{}, "005", {"005"}},
    };
    for (const Case &c : cases) {
        Menus m;
        m.prompts.answer_yes = false; // the request is what counts here
        m.select(c.selected);
        const QStringList expected = c.deleted.isEmpty() ? reported_selection(m) : c.deleted;
        QSignalSpy deleted(&m.menus(), &RecordMenus::delete_requested);
        std::unique_ptr<QMenu> menu(m.menus().build_list_menu(m.entry(c.under_mouse)));
        ASSERT_TRUE(menu);
        action_named(menu.get(), QStringLiteral("取得範囲の履歴を完全削除する"))->trigger();
        ASSERT_EQ(deleted.size(), 1);
        EXPECT_EQ(deleted[0][0].toStringList(), expected) << c.under_mouse;
        if (c.deleted.isEmpty()) {
            QStringList sorted = expected;
            sorted.sort();
            EXPECT_EQ(sorted, (QStringList{"002", "004", "005"}));
        }
    }
}

TEST(RecordMenus, NoMenuWhileRecordingOrWithoutATarget)
{
    Menus m;
    EXPECT_EQ(m.menus().build_list_menu(QPoint(5, m.list().viewport()->height() - 2)), nullptr)
        << "below the last entry";
    std::unique_ptr<QMenu> thumb(m.menus().build_thumb_menu("003"));
    ASSERT_TRUE(thumb);
    EXPECT_EQ(texts_of(thumb.get()), QStringList{QStringLiteral("通番 No.003 を完全削除する")});
    std::unique_ptr<QMenu> viewer(m.menus().build_main_image_menu());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(texts_of(viewer.get()),
              QStringList{QStringLiteral("この画像 (No.005) をペイントで編集する")});

    m.panel().clear_display(QStringLiteral("削除されました"));
    EXPECT_EQ(m.menus().build_main_image_menu(), nullptr) << "no current record";

    m.session().toggle_capture();
    ASSERT_TRUE(m.session().is_recording());
    EXPECT_EQ(m.menus().build_list_menu(m.entry("002")), nullptr);
    EXPECT_EQ(m.menus().build_thumb_menu("002"), nullptr);
    m.list().item(0)->setSelected(true);
    EXPECT_EQ(m.menus().build_main_image_menu(), nullptr);
}

TEST(RecordMenus, AnEntryWithoutARecordEditsWhatItShows)
{
    Menus m;
    m.list().insertItem(0, QStringLiteral("007   R-Click   left   over"));
    QSignalSpy paint(&m.menus(), &RecordMenus::paint_requested);
    std::unique_ptr<QMenu> menu(m.menus().build_list_menu(m.entry("007")));
    ASSERT_TRUE(menu);
    menu->actions().first()->trigger();
    ASSERT_EQ(paint.size(), 1);
    EXPECT_EQ(paint[0], (QVariantList{"007", "007\tR-Click\tleft over"}));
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
    EXPECT_TRUE(QFile::exists("index.html"));
    EXPECT_TRUE(QFile::exists("history_report.docx"));
    EXPECT_EQ(opener->paths, (QStringList{QFileInfo("index.html").absoluteFilePath(),
                                          QFileInfo("history_report.docx").absoluteFilePath()}));

    // The PDF and the Markdown document are written off the GUI thread; the status line says so
    // at the start and tells the outcome at the end.
    QSignalSpy pdf_done(&m.window().pdf_report_job(), &ReportJob::finished);
    QSignalSpy markdown_done(&m.window().markdown_report_job(), &ReportJob::finished);
    Q_EMIT m.menus().pdf_requested();
    EXPECT_EQ(m.window().status_text(), QStringLiteral("PDFを作成しています..."));
    Q_EMIT m.menus().markdown_requested();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pdf_done.size() == 1 && markdown_done.size() == 1; }, 60000));
    EXPECT_TRUE(QFile::exists("history_report.pdf"));
    EXPECT_TRUE(QFile::exists("history_report.md"));
    QStringList opened = opener->paths.mid(2);
    opened.sort();
    EXPECT_EQ(opened, (QStringList{QFileInfo("history_report.md").absoluteFilePath(),
                                   QFileInfo("history_report.pdf").absoluteFilePath()}));
    EXPECT_TRUE(m.window().status_text().startsWith(QStringLiteral("成功: history_report.")))
        << m.window().status_text();
}

} // namespace
