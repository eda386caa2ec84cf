#include "editing/prompts.h"
#include "editing/record_deletion.h"
#include "records/image_viewer.h"
#include "support/listing_order.h"
#include "support/qt_print.h"
#include "support/test_world.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A window with records on disk: one image and one history line per number, restored.
struct Deletion : TestWorld
{
    explicit Deletion(const QStringList &seqs, const QByteArray &extra_lines = {})
    {
        QDir().mkpath("history");
        QByteArray lines;
        for (const QString &seq : seqs) {
            image(seq + "_20250101090000.png");
            lines += (seq + "\tL-Click\tcap " + seq + "\n").toUtf8();
        }
        TempWorkingDirectory::write("history/history.txt", lines + extra_lines);
        restore_history();
    }
    static void image(const QString &name) { test_image(20, 10).save("history/" + name, "PNG"); }
    static QStringList files()
    {
        QStringList names =
            QDir("history").entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
    static QByteArray history() { return TempWorkingDirectory::read("history/history.txt"); }
    void delete_now(const QList<qint64> &numbers);
    QString viewer_text() { return viewer().image_label()->text(); }
};

void Deletion::delete_now(const QList<qint64> &numbers)
{
    RecordDeletion deletion(store(), prompts, [this] { return session().is_recording(); });
    QObject::connect(&deletion, &RecordDeletion::status_message, &window(),
                     &MainWindow::set_status_message);
    deletion.delete_record(numbers);
}

TEST(RecordDeletion, RemovesFilesLinesThumbnailsAndEntriesAfterConfirmation)
{
    struct Case
    {
        QList<qint64> deleted;
        QString question;
        QString status;
    };
    const QString notice = QStringLiteral("\n(画像ファイルと履歴データが完全に消去されます。)");
    const Case cases[] = {
        {{4},
         QStringLiteral("通番 No.004 を削除してよろしいですか？") + notice,
         QStringLiteral("通番 No.004 を正常に削除しました。")},
        // Only the two are deleted; the range in the texts runs from the lowest to the highest.
        {{7, 3},
         QStringLiteral("通番 003 から 007 までを削除してよろしいですか？") + notice,
         QStringLiteral("通番 003 ～ 007 を正常に削除しました。")},
        {{1000, 9},
         QStringLiteral("通番 009 から 1000 までを削除してよろしいですか？") + notice,
         QStringLiteral("通番 009 ～ 1000 を正常に削除しました。")},
    };
    const QStringList all = {"003", "004", "005", "007", "009", "1000"};
    for (const Case &c : cases) {
        Deletion d(all);
        d.panel().update_main_display(5);
        d.delete_now(c.deleted);

        EXPECT_EQ(d.prompts.shown, QStringList{QStringLiteral("削除の確認|") + c.question});
        QStringList kept = all;
        for (const qint64 number : c.deleted)
            kept.removeAll(sequence_string(number));
        QStringList expected_files{"history.txt"};
        QByteArray expected_history;
        for (const QString &seq : kept) {
            expected_files.append(seq + "_20250101090000.png");
            expected_history += (seq + "\tL-Click\tcap " + seq + "\n").toUtf8();
        }
        expected_files.sort();
        EXPECT_EQ(Deletion::files(), expected_files) << c.status;
        EXPECT_EQ(Deletion::history(), expected_history) << c.status;
        QStringList strip = kept;
        std::reverse(strip.begin(), strip.end());
        EXPECT_EQ(d.strip_seqs(), strip);
        EXPECT_EQ(d.list_texts().size(), kept.size());
        for (const qint64 number : c.deleted)
            EXPECT_FALSE(d.store().find(number));
        // Whichever record was shown, the viewer is cleared.
        EXPECT_EQ(d.viewer_text(), QStringLiteral("削除されました"));
        EXPECT_FALSE(d.selected_seq());
        EXPECT_EQ(d.status(), c.status);
    }
}

TEST(RecordDeletion, NoAnswerOrRecordingChangesNothing)
{
    for (const bool recording : {false, true}) {
        Deletion d({"001", "002"});
        d.use_fake_input();
        d.prompts.answer_yes = recording;
        if (recording)
            d.session().toggle_capture();
        const QByteArray before = Deletion::history();
        d.delete_now({1});
        EXPECT_EQ(d.prompts.shown.size(), recording ? 0 : 1);
        EXPECT_EQ(Deletion::files().size(), 3);
        EXPECT_EQ(Deletion::history(), before);
        EXPECT_EQ(d.strip_seqs(), (QStringList{"002", "001"}));
        EXPECT_EQ(d.selected_seq(), "002");
    }
}

TEST(RecordDeletion, EnterInTheConfirmationAnswersNo)
{
    Deletion d({"001"});
    Prompts real(&d.window());
    QTimer::singleShot(0, [] {
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_TRUE(qobject_cast<QMessageBox *>(box));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
    });
    EXPECT_FALSE(real.question(QStringLiteral("削除の確認"), QStringLiteral("?")));
}

TEST(RecordDeletion, MissingFilesAndDuplicateNumbers)
{
    // 002's image went outside the program; 003 has two images; a line without a TAB stays.
    Deletion d({"001", "002", "003"}, "003\tR-Click\tagain\n003\n");
    QFile::remove("history/002_20250101090000.png");
    Deletion::image("003_20250202090000.png");
    d.delete_now({2, 3});

    EXPECT_EQ(d.status(), QStringLiteral("通番 002 ～ 003 を正常に削除しました。"));
    EXPECT_EQ(Deletion::history(), "001\tL-Click\tcap 001\n003\n");
    const QStringList left = Deletion::files().filter("003_");
    ASSERT_EQ(left.size(), 1) << "only the first file the folder lists goes";
    EXPECT_EQ(left.first(), listing_order("history").filter("003_").first());
    EXPECT_EQ(d.strip_seqs(), QStringList{"001"});
    EXPECT_EQ(d.list_texts(), QStringList{"001   L-Click   cap 001"});
}

TEST(RecordDeletion, AFailedStageLeavesTheLaterOnesUntouched)
{
    {
        // A folder in the image's place cannot be removed like a file.
        Deletion d({"001", "002"});
        QFile::remove("history/002_20250101090000.png");
        QDir().mkpath("history/002_20250101090000.png/inside");
        const QByteArray before = Deletion::history();
        d.delete_now({1, 2});
        EXPECT_TRUE(d.status().startsWith(QStringLiteral("ファイル削除に失敗 (No.002): ")))
            << d.status();
        EXPECT_FALSE(QFile::exists("history/001_20250101090000.png"))
            << "removed before the failure";
        EXPECT_EQ(Deletion::history(), before);
        EXPECT_EQ(d.strip_seqs(), (QStringList{"002", "001"}));
        EXPECT_EQ(d.list_texts().size(), 2);
        EXPECT_EQ(d.selected_seq(), "002");
    }
    {
        // A history file that cannot be rewritten: a folder took its place after the restore.
        Deletion d({"001", "002"});
        ASSERT_TRUE(QFile::remove("history/history.txt"));
        ASSERT_TRUE(QDir().mkpath("history/history.txt/inside"));
        d.delete_now({1});
        EXPECT_TRUE(d.status().startsWith(QStringLiteral("履歴更新エラー: "))) << d.status();
        EXPECT_GT(d.status().size(), QStringLiteral("履歴更新エラー: ").size());
        EXPECT_FALSE(QFile::exists("history/001_20250101090000.png"));
        EXPECT_EQ(QDir("history/history.txt").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{"inside"});
        EXPECT_EQ(d.strip_seqs(), (QStringList{"002", "001"}));
        EXPECT_EQ(d.list_texts().size(), 2);
        EXPECT_EQ(d.selected_seq(), "002");
    }
}

// A line that is not valid UTF-8 is still the user's: a deletion of other records writes it back
// byte for byte, and only the deleted records' own lines go, damaged or not.
TEST(RecordDeletion, DamagedLinesOfOtherRecordsStay)
{
    Deletion d({"001", "002", "004"}, "003\tL-Click\t\xe3\x83\r\n\xff\xfe\n002\tR-Click\t\xff\n");
    d.delete_now({2});
    EXPECT_EQ(d.status(), QStringLiteral("通番 No.002 を正常に削除しました。"));
    EXPECT_EQ(Deletion::history(), "001\tL-Click\tcap 001\n004\tL-Click\tcap 004\n"
                                   "003\tL-Click\t\xe3\x83\n\xff\xfe\n");
}

} // namespace
