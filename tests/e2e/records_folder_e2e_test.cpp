#include "e2e/e2e_common.h"
#include "e2e/program_ui.h"
#include "platform/atspi/atspi_backend.h"
#include "platform/posix/folder_lock.h"
#include "platform/x11/x11_window_system.h"
#include "support/build_paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

// Where the records go: the menu entry's folder in the documents folder, a folder named on the
// command line, and folders that cannot be used, with the real program on a private desktop.

namespace {

const QString NEW_START = QStringLiteral("過去の履歴はありません。新規開始可能です。");
const QString RESTORED = QStringLiteral("過去の記録履歴を完全に復元しました。");

QString folder_note(const QString &folder)
{
    return QStringLiteral("（記録フォルダ: %1）").arg(folder);
}

class RecordsFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        atspi = probe_atspi(make_x11_window_system());
        ASSERT_TRUE(atspi.client) << atspi.failure.toStdString();
        ASSERT_TRUE(home.isValid() && elsewhere.isValid());
    }

    // A home of its own, without user-dirs.dirs.
    QStringList environment() const
    {
        return {QStringLiteral("HOME=") + home.path(), QStringLiteral("XDG_CONFIG_HOME=")};
    }

    static void terminate(TorebinaProcess &app)
    {
        ASSERT_EQ(::kill(app.process_id(), SIGTERM), 0);
        EXPECT_EQ(app.wait_for_exit(DEADLINE_MS), 0);
    }

    static bool press_ok(pid_t pid)
    {
        std::optional<QRect> ok;
        wait_until(
            [&] {
                const AccessiblePtr app = application_of(pid);
                ok = app ? find_showing(app.get(), ATSPI_ROLE_PUSH_BUTTON, QStringLiteral("OK"))
                         : std::nullopt;
                return ok.has_value();
            },
            DEADLINE_MS);
        return ok && click_at(centre(*ok), 1);
    }

    AtspiProbe atspi;
    QTemporaryDir home;
    QTemporaryDir elsewhere;
};

// The menu's start: the working folder is the home folder, the records go to a folder made in
// ~/Documents, and the status text says where.
TEST_F(RecordsFolders, TheMenuEntrysOptionKeepsRecordsInTheDocumentsFolder)
{
    const QString records = home.filePath(QStringLiteral("Documents/トレビナ"));
    TorebinaProcess app(home.path(), environment(),
                        {build_paths::torebina(), QStringLiteral("--documents")});
    ASSERT_TRUE(app.started());
    const ProgramUi ui(app.process_id());
    EXPECT_TRUE(ui.wait_for_status(NEW_START + folder_note(records)));
    EXPECT_TRUE(QFileInfo(records + QStringLiteral("/history")).isDir());
    terminate(app);
    EXPECT_TRUE(QFileInfo(records + QStringLiteral("/setting.ini")).isFile());
    for (const char *name : {"setting.ini", "history", "index.html", "history_report.docx"})
        EXPECT_FALSE(QFileInfo::exists(home.filePath(QString::fromLatin1(name)))) << name;
    EXPECT_EQ(app.take_output(200).filter(QStringLiteral("起動エラー")), QStringList());
}

// A folder named on the command line, relative to the working folder, with records of an
// earlier run: they show, the status text names the folder, and the working folder is left alone.
TEST_F(RecordsFolders, AFolderNamedOnTheCommandLineIsWhereRecordsAreReadAndWritten)
{
    const QString records = elsewhere.filePath(QStringLiteral("records"));
    ASSERT_TRUE(TorebinaProcess::prepare_folder(
        records, {QStringLiteral("capture_cursor = False")},
        {{QStringLiteral("001_20250101090000.png"), solid_png(40, 20)},
         {QStringLiteral("history.txt"), "001\tL-Click\tbefore\n"}}));
    const QMap<QString, QString> home_before = snapshot(home.path());
    TorebinaProcess app(
        home.path(), environment(),
        {build_paths::torebina(), QStringLiteral("--folder"),
         QStringLiteral("../") + QDir(elsewhere.path()).dirName() + QStringLiteral("/records")});
    ASSERT_TRUE(app.started());
    const ProgramUi ui(app.process_id());
    EXPECT_TRUE(ui.wait_for_entry(QStringLiteral("001   L-Click   before")));
    EXPECT_TRUE(ui.wait_for_status(RESTORED + folder_note(records)));
    terminate(app);
    EXPECT_TRUE(QFileInfo(records + QStringLiteral("/setting.ini")).size() > 0);
    EXPECT_EQ(snapshot(home.path()), home_before);
}

// A file where the folder should be: the reason on standard output and in a message box, the
// exit status says so, and nothing anywhere is touched.
TEST_F(RecordsFolders, AFolderThatIsAFileIsRefusedWithAMessageAndTouchesNothing)
{
    QFile file(elsewhere.filePath(QStringLiteral("records")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QMap<QString, QString> home_before = snapshot(home.path());
    const QMap<QString, QString> elsewhere_before = snapshot(elsewhere.path());
    TorebinaProcess app(home.path(), environment(),
                        {build_paths::torebina(), QStringLiteral("--folder"), file.fileName()});
    const ProgramUi box(app.process_id());
    EXPECT_TRUE(box.wait_for(ATSPI_ROLE_LABEL, [&](const QString &name) {
        return name.startsWith(QStringLiteral("記録フォルダを使用できません。")) &&
               name.contains(file.fileName() + QStringLiteral(" はフォルダではありません"));
    }));
    ASSERT_TRUE(press_ok(app.process_id())) << "no message box";
    EXPECT_EQ(app.wait_for_exit(DEADLINE_MS), 73);
    EXPECT_EQ(app.take_output(200).filter(QStringLiteral("起動エラー: ")),
              QStringList{
                  QStringLiteral("起動エラー: %1 はフォルダではありません").arg(file.fileName())});
    EXPECT_EQ(snapshot(home.path()), home_before);
    EXPECT_EQ(snapshot(elsewhere.path()), elsewhere_before);
}

// Without a display there is no box to show: the line and the status, at once, also for a folder
// that another copy uses (Qt would end the process for want of a display before it could say so).
TEST_F(RecordsFolders, WithoutADisplayARefusedStartEndsAtOnceWithItsStatus)
{
    struct Case
    {
        QStringList arguments;
        int status;
        QString line;
    };
    const QString missing = elsewhere.filePath(QStringLiteral("missing/records"));
    const QString busy = elsewhere.filePath(QStringLiteral("busy"));
    ASSERT_TRUE(QDir().mkpath(busy));
    const FolderLock other_copy(busy);
    ASSERT_EQ(other_copy.state(), FolderLock::State::Held);
    const Case cases[] = {
        {{QStringLiteral("--folder")},
         64,
         QStringLiteral("起動エラー: --folder の後に記録フォルダを指定してください")},
        {{QStringLiteral("--folder"), missing},
         73,
         QStringLiteral("起動エラー: %1 を作成できません: フォルダ %2 がありません")
             .arg(missing, elsewhere.filePath(QStringLiteral("missing")))},
        {{QStringLiteral("--folder"), busy},
         1,
         QStringLiteral("起動エラー: %1 は実行中の別のトレビナが使用しています")
             .arg(QFileInfo(busy).canonicalFilePath())},
    };
    const QMap<QString, QString> home_before = snapshot(home.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        TorebinaProcess app(home.path(),
                            environment() + QStringList{QStringLiteral("DISPLAY="),
                                                        QStringLiteral("WAYLAND_DISPLAY=")},
                            QStringList{build_paths::torebina()} + c.arguments);
        EXPECT_EQ(app.wait_for_exit(DEADLINE_MS), c.status);
        EXPECT_EQ(app.take_output(200), QStringList{c.line});
    }
    EXPECT_EQ(snapshot(home.path()), home_before);
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("missing"))));
    EXPECT_EQ(QDir(busy).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
