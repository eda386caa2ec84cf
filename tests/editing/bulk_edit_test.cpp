#include "editing/bulk_edit.h"
#include "editing/bulk_edit_dialog.h"
#include "editing/record_menus.h"
#include "support/qt_print.h"
#include "support/test_world.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

Record record(qint64 number, const QString &operation, const QString &caption,
              const QStringList &extra = {})
{
    Record r;
    r.number = number;
    r.operation = operation;
    r.caption = caption;
    r.extra_fields = extra;
    return r;
}

QStringList lines(const QList<Record> &records)
{
    QStringList out;
    for (const Record &r : records)
        out.append(format_history_line(r));
    return out;
}

TEST(BulkEditDialog, RowsNewestFirstWithTheirFields)
{
    const QList<Record> records = {record(9, "L-Click", "nine"),
                                   record(1000, "R-Click", "thousand"), record(10, "L-Click", ""),
                                   record(2, "L-Click", "two", {"extra"})};
    QWidget parent;
    parent.setGeometry(100, 100, 400, 300);
    BulkEditDialog dialog(records, std::nullopt, &parent);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("履歴ログの一括文言編集"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.size(), QSize(720, 480));
    EXPECT_EQ(dialog.minimumSize(), QSize(550, 350));
    // Centred on a smaller parent: negative offsets, halves floored.
    EXPECT_EQ(dialog.pos(), QPoint(100 - 160, 100 - 90));
    std::vector<QString> seqs;
    for (const Record &row : dialog.rows())
        seqs.push_back(sequence_string(row.number) + u'|' + row.operation + u'|' + row.caption);
    EXPECT_EQ(seqs, (std::vector<QString>{"1000|R-Click|thousand", "010|L-Click|",
                                          "009|L-Click|nine", "002|L-Click|two"}));
    EXPECT_EQ(dialog.caption_field(9)->text(), "nine");
    QStringList labels;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        labels.append(label->text());
    EXPECT_TRUE(labels.contains("[1000]"));
    EXPECT_TRUE(labels.contains("R-Click :"));

    // A save writes every row's record with its three fields.
    dialog.caption_field(9)->setText("NINE");
    dialog.save_and_refresh();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(lines(dialog.get_updated_records()),
              (QStringList{"1000\tR-Click\tthousand", "010\tL-Click\t", "009\tL-Click\tNINE",
                           "002\tL-Click\ttwo"}));
}

TEST(BulkEditDialog, EnterMovesOnAndSavesInTheLastRow)
{
    const QList<Record> records = {record(2, "L-Click", "two"), record(1, "L-Click", "one")};
    BulkEditDialog dialog(records);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QLineEdit *first = dialog.caption_field(2);
    QLineEdit *last = dialog.caption_field(1);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(last->hasFocus());
    EXPECT_TRUE(dialog.isVisible());
    // Nothing changed: Enter in the last row closes without saving.
    QTest::keyClick(last, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    BulkEditDialog edited(records);
    edited.show();
    edited.caption_field(2)->setText(QStringLiteral("  OK  "));
    edited.caption_field(1)->setText(QStringLiteral("a\tb"));
    QTest::keyClick(edited.caption_field(1), Qt::Key_Return);
    EXPECT_EQ(edited.result(), QDialog::Accepted);
    EXPECT_EQ(lines(edited.get_updated_records()),
              (QStringList{"002\tL-Click\tOK", "001\tL-Click\ta b"}));
}

TEST(BulkEditDialog, OpensAtTheCurrentRecord)
{
    QList<Record> records;
    for (int n = 1; n <= 60; ++n)
        records.append(record(n, "L-Click", QStringLiteral("caption %1").arg(n)));
    BulkEditDialog dialog(records, 10);
    dialog.show();
    QLineEdit *field = dialog.caption_field(10);
    ASSERT_TRUE(process_events_until([&] { return field->hasFocus(); }, 2000));
    const QScrollBar *bar = dialog.findChild<QScrollArea *>()->verticalScrollBar();
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(bar->value(), std::min(bar->maximum(), field->parentWidget()->y()));
}

// A window with restored records, whose bulk edit is driven through the fake prompts.
struct Bulk : TestWorld
{
    explicit Bulk(const QByteArray &history, const QStringList &images)
    {
        QDir().mkpath("history");
        TempWorkingDirectory::write("history/history.txt", history);
        for (const QString &name : images)
            test_image(20, 10).save("history/" + name, "PNG");
        restore_history();
    }
    // Opens the dialog, types the captions and saves.
    void edit(const QMap<QString, QString> &captions)
    {
        prompts.use_dialog = [captions](QDialog &dialog) {
            auto &bulk = static_cast<BulkEditDialog &>(dialog);
            for (auto it = captions.cbegin(); it != captions.cend(); ++it)
                bulk.caption_field(it.key().toLongLong())->setText(it.value());
            bulk.save_and_refresh();
        };
        Q_EMIT window().record_menus().bulk_edit_requested();
    }
    static QByteArray history() { return TempWorkingDirectory::read("history/history.txt"); }
};

TEST(BulkEdit, SavesTheTableLinesAndRebuildsTheList)
{
    // Two lines for 003, a line without an image, and 004's image without a line.
    Bulk b("003\tL-Click\tfirst\n001\tL-Click\tone\n003\tR-Click\tsecond\n005\tL-Click\tno image\n",
           {"001_1.png", "003_1.png", "004_1.png"});
    b.edit({{"001", QStringLiteral("  uno  ")}});

    EXPECT_EQ(
        Bulk::history(),
        QStringLiteral("001\tL-Click\tuno\n003\tR-Click\tsecond\n004\t(不明の操作)\t\n").toUtf8());
    EXPECT_EQ(b.list_texts(), (QStringList{"004   (不明の操作)   ", "003   R-Click   second",
                                           "001   L-Click   uno"}));
    EXPECT_EQ(b.line_of(1), "001\tL-Click\tuno");
    EXPECT_EQ(b.prompts.shown,
              QStringList{QStringLiteral("完了|一括編集内容をファイルへ反映しました。")});
    EXPECT_EQ(b.status(), QStringLiteral("一括編集を保存しました。"));
}

TEST(BulkEdit, NothingToEditOrNothingChanged)
{
    {
        Bulk b("", {});
        b.edit({});
        EXPECT_EQ(b.prompts.shown,
                  QStringList{QStringLiteral("情報|編集する履歴データがありません。")});
    }
    {
        Bulk b("001\tL-Click\tone\n005\tL-Click\tno image\n", {"001_1.png"});
        const QString status = b.status();
        b.edit({{"001", QStringLiteral("one ")}});
        EXPECT_TRUE(b.prompts.shown.isEmpty());
        EXPECT_EQ(Bulk::history(), "001\tL-Click\tone\n005\tL-Click\tno image\n");
        EXPECT_EQ(b.status(), status);
    }
}

TEST(BulkEdit, AFailedWriteShowsTheBox)
{
    Bulk b("001\tL-Click\tone\n", {"001_1.png"});
    // Something in the history file's place that cannot be written as a file.
    QFile::remove("history/history.txt");
    QDir().mkpath("history/history.txt");
    b.edit({{"001", QStringLiteral("uno")}});
    ASSERT_EQ(b.prompts.shown.size(), 1);
    EXPECT_TRUE(
        b.prompts.shown[0].startsWith(QStringLiteral("エラー|ファイル保存に失敗しました:\n")));
    EXPECT_TRUE(b.status().startsWith(QStringLiteral("履歴保存エラー: ")));
    // The window already shows the new caption, and a reopened dialog starts from it.
    EXPECT_EQ(b.list_texts(), QStringList{"001   L-Click   uno"});
    EXPECT_EQ(b.line_of(1), "001\tL-Click\tuno");
}

TEST(BulkEdit, ACaptureThatFinishesMeanwhileKeepsItsLineAndEntry)
{
    Bulk b("001\tL-Click\tone\n", {"001_1.png"});
    b.use_fake_readers();
    b.config().set("use_uia", QStringLiteral("False"));
    b.config().set("capture_cursor", QStringLiteral("False"));
    b.tesseract->text = QStringLiteral("late");
    b.tesseract->delay_ms = 200;
    QImage screen(800, 600, QImage::Format_RGB32);
    screen.fill(Qt::white);
    // Stopped just after a click: its capture is still being read.
    b.session().trigger_ocr_task(
        {screen, 100, 100, 180, 130, 140, 115, QStringLiteral("L-Click"), b.capture_settings()});
    b.prompts.use_dialog = [&](QDialog &dialog) {
        process_events_until([&] { return b.session().running_workers().isEmpty(); });
        auto &bulk = static_cast<BulkEditDialog &>(dialog);
        bulk.caption_field(1)->setText(QStringLiteral("uno"));
        bulk.save_and_refresh();
    };
    Q_EMIT b.window().record_menus().bulk_edit_requested();

    EXPECT_EQ(Bulk::history(), "001\tL-Click\tuno\n002\tL-Click\tlate\n");
    EXPECT_EQ(b.list_texts(), (QStringList{"002   L-Click   late", "001   L-Click   uno"}));
}

} // namespace
