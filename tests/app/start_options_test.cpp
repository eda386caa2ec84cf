#include "app/records_folder.h"
#include "app/start_options.h"
#include "support/tmpfs_mount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Records = StartOptions::Records;

struct OptionsCase
{
    std::vector<const char *> arguments; // after the program's name
    Records records;
    const char *chosen_folder;
    bool error;
    std::vector<const char *> for_qt; // after the program's name
};

StartOptions parse(const std::vector<const char *> &arguments, std::vector<QByteArray> &storage)
{
    storage.assign({QByteArray("torebina")});
    for (const char *argument : arguments)
        storage.emplace_back(argument);
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return parse_start_options(int(storage.size()), argv.data());
}

TEST(StartOptions, OwnOptionsAreTakenAndTheRestIsLeftForQt)
{
    const OptionsCase cases[] = {
        {{}, Records::WorkingFolder, "", false, {}},
        {{"--documents"}, Records::Documents, "", false, {}},
        {{"--folder", "out"}, Records::Chosen, "out", false, {}},
        {{"--folder=/tmp/x y"}, Records::Chosen, "/tmp/x y", false, {}},
        {{"--folder", "a", "--folder", "b"}, Records::Chosen, "b", false, {}},
        // A folder named on the command line is more particular than the menu's default.
        {{"--folder", "a", "--documents"}, Records::Chosen, "a", false, {}},
        {{"--documents", "--folder", "a"}, Records::Chosen, "a", false, {}},
        {{"--folder"}, Records::WorkingFolder, "", true, {}},
        {{"--folder="}, Records::WorkingFolder, "", true, {}},
        {{"--folder", ""}, Records::WorkingFolder, "", true, {}},
        {{"-platform", "offscreen", "--documents", "-style", "fusion"},
         Records::Documents,
         "",
         false,
         {"-platform", "offscreen", "-style", "fusion"}},
        {{"--folders", "--document", "x"},
         Records::WorkingFolder,
         "",
         false,
         {"--folders", "--document", "x"}},
    };
    for (const OptionsCase &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::vector<QByteArray> storage;
        const StartOptions options = parse(c.arguments, storage);
        EXPECT_EQ(options.records, c.records);
        EXPECT_EQ(options.chosen_folder, QString::fromUtf8(c.chosen_folder));
        EXPECT_EQ(!options.error.isEmpty(), c.error) << options.error.toStdString();
        ASSERT_EQ(options.qt_argc, int(c.for_qt.size()) + 1);
        ASSERT_EQ(options.qt_argv.size(), c.for_qt.size() + 2);
        EXPECT_STREQ(options.qt_argv[0], "torebina");
        for (size_t i = 0; i < c.for_qt.size(); ++i)
            EXPECT_STREQ(options.qt_argv[i + 1], c.for_qt[i]);
        EXPECT_EQ(options.qt_argv.back(), nullptr);
    }
}

StartOptions chosen(const QString &folder)
{
    StartOptions options;
    options.records = Records::Chosen;
    options.chosen_folder = folder;
    return options;
}

// Every file and folder under root, so that a test can tell nothing was made.
QStringList tree(const QString &root)
{
    QStringList entries;
    for (const QFileInfo &info :
         QDir(root).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        entries.append(info.fileName());
        if (info.isDir())
            for (const QString &inner : tree(info.filePath()))
                entries.append(info.fileName() + u'/' + inner);
    }
    return entries;
}

TEST(RecordsFolder, TheWorkingFolderNeedsNothing)
{
    const RecordsFolder records = prepare_records_folder(StartOptions());
    EXPECT_EQ(records.path, QString());
    EXPECT_EQ(records.error, QString());
    EXPECT_EQ(records.exit_status, 0);
}

TEST(RecordsFolder, AChosenFolderIsMadeWhenItsParentExistsAndIsKeptWhenItIsThere)
{
    QTemporaryDir root;
    const QString made = root.filePath(QStringLiteral("記録"));
    RecordsFolder records = prepare_records_folder(chosen(made));
    EXPECT_EQ(records.error, QString());
    EXPECT_EQ(records.path, made);
    EXPECT_TRUE(QFileInfo(made).isDir());

    QFile keep(made + QStringLiteral("/setting.ini"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    records = prepare_records_folder(chosen(made + QStringLiteral("/")));
    EXPECT_EQ(records.path, made);
    EXPECT_EQ(tree(root.path()), QStringList({"記録", "記録/setting.ini"}));
}

TEST(RecordsFolder, ARelativeFolderIsTakenFromTheWorkingFolder)
{
    QTemporaryDir root;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root.path()));
    const RecordsFolder records = prepare_records_folder(chosen(QStringLiteral("a/../b")));
    QDir::setCurrent(previous);
    EXPECT_EQ(records.path, QDir(root.path()).filePath(QStringLiteral("b")));
    EXPECT_EQ(tree(root.path()), QStringList{"b"});
}

struct RefusalCase
{
    const char *name;
    QString folder;
    int exit_status;
    const char *message;
};

TEST(RecordsFolder, AFolderThatCannotBeUsedIsRefusedAndNothingIsMade)
{
    QTemporaryDir root;
    QFile file(root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("nowhere")),
                            root.filePath(QStringLiteral("dangling"))));
    const QStringList before = tree(root.path());
    const RefusalCase cases[] = {
        {"a file", root.filePath(QStringLiteral("file")), EXIT_FOLDER_NOT_MADE,
         "はフォルダではありません"},
        {"under a file", root.filePath(QStringLiteral("file/x")), EXIT_FOLDER_NOT_MADE,
         "を作成できません"},
        {"a missing parent", root.filePath(QStringLiteral("missing/x")), EXIT_FOLDER_NOT_MADE,
         "を作成できません: フォルダ "},
        {"a dangling link", root.filePath(QStringLiteral("dangling")), EXIT_FOLDER_NOT_MADE,
         "はフォルダではありません"},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        const RecordsFolder records = prepare_records_folder(chosen(c.folder));
        EXPECT_EQ(records.path, QString());
        EXPECT_EQ(records.exit_status, c.exit_status);
        EXPECT_TRUE(records.error.contains(QString::fromUtf8(c.message)))
            << records.error.toStdString();
        EXPECT_TRUE(records.error.contains(c.folder)) << records.error.toStdString();
    }
    EXPECT_EQ(tree(root.path()), before);
}

// Root writes through any folder's permissions: a read-only mount is what refuses it.
TEST(RecordsFolder, AFolderOnAReadOnlyDiskIsRefused)
{
    TmpfsMount disk("1m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure().toStdString();
    ASSERT_TRUE(QDir().mkpath(disk.file(QStringLiteral("old"))));
    ASSERT_TRUE(disk.make_read_only());
    const RefusalCase cases[] = {
        {"an existing folder", disk.file(QStringLiteral("old")), EXIT_FOLDER_NOT_WRITABLE,
         "に書き込めません: "},
        {"a new folder", disk.file(QStringLiteral("new")), EXIT_FOLDER_NOT_MADE,
         "を作成できません: "},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        const RecordsFolder records = prepare_records_folder(chosen(c.folder));
        EXPECT_EQ(records.path, QString());
        EXPECT_EQ(records.exit_status, c.exit_status);
        EXPECT_TRUE(records.error.contains(QString::fromUtf8(c.message)))
            << records.error.toStdString();
    }
    EXPECT_EQ(tree(disk.path()), QStringList{"old"});
}

TEST(RecordsFolder, ACommandLineErrorIsRefusedBeforeAnyFolderIsLookedAt)
{
    StartOptions options = chosen(QStringLiteral("/nonexistent/x"));
    options.error = QStringLiteral("wrong");
    const RecordsFolder records = prepare_records_folder(options);
    EXPECT_EQ(records.exit_status, EXIT_BAD_COMMAND_LINE);
    EXPECT_EQ(records.error, QStringLiteral("wrong"));
}

// The documents folder as xdg-user-dir gives it, else ~/Documents; made with its parents.
class DocumentsFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved_home = qgetenv("HOME");
        saved_config = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override
    {
        qputenv("HOME", saved_home);
        if (saved_config.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", saved_config);
    }

    QTemporaryDir home;
    QByteArray saved_home;
    QByteArray saved_config;
};

TEST_F(DocumentsFolder, WithoutUserDirsItIsUnderDocumentsInHome)
{
    StartOptions options;
    options.records = Records::Documents;
    const RecordsFolder records = prepare_records_folder(options);
    const QString expected = home.filePath(QStringLiteral("Documents/トレビナ"));
    EXPECT_EQ(records.error, QString());
    EXPECT_EQ(records.path, expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
}

TEST_F(DocumentsFolder, UserDirsNameTheDocumentsFolder)
{
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".config")));
    QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write(
        "XDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\nXDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\n");
    dirs.close();
    StartOptions options;
    options.records = Records::Documents;
    const RecordsFolder records = prepare_records_folder(options);
    const QString expected = home.filePath(QStringLiteral("ドキュメント/トレビナ"));
    EXPECT_EQ(records.error, QString());
    EXPECT_EQ(records.path, expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("Documents"))));
}

TEST_F(DocumentsFolder, AFileInItsPlaceIsRefused)
{
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Documents")));
    QFile file(home.filePath(QStringLiteral("Documents/トレビナ")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    StartOptions options;
    options.records = Records::Documents;
    const RecordsFolder records = prepare_records_folder(options);
    EXPECT_EQ(records.path, QString());
    EXPECT_EQ(records.exit_status, EXIT_FOLDER_NOT_MADE);
}

} // namespace
