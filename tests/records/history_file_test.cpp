#include "records/history_format.h"
#include "support/temp_cwd.h"
#include "support/tmpfs_mount.h"

#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The texts of the lines, a damaged one as "?" and its bytes.
QStringList texts(const std::optional<QList<HistoryLine>> &lines)
{
    QStringList out;
    for (const HistoryLine &line : lines.value_or(QList<HistoryLine>()))
        out.append(
            line.text.value_or(QStringLiteral("?") + QString::fromLatin1(line.bytes.toHex())));
    return out;
}

// The record of a line, for appending it.
Record line(const QString &text)
{
    const std::optional<Record> record = parse_history_line(text);
    EXPECT_TRUE(record) << text.toStdString();
    return record.value_or(Record());
}

TEST(HistoryFile, AppendsWholeLinesAndReadsEveryLineEnd)
{
    TempWorkingDirectory cwd;
    HistoryFile file(cwd.file("history.txt"));
    ASSERT_TRUE(file.append(line(QStringLiteral("001\tL-Click\tファイル"))));
    ASSERT_TRUE(file.append(line(QStringLiteral("002\tR-Click\t"))));
    EXPECT_EQ(TempWorkingDirectory::read(file.path()),
              QByteArray("001\tL-Click\t\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\n"
                         "002\tR-Click\t\n"));

    TempWorkingDirectory::write(file.path(), "a\r\nb\rc\n\nd");
    EXPECT_EQ(texts(file.read_lines()), (QStringList{"a", "b", "c", "", "d"}));
}

TEST(HistoryFile, AnAppendNeverGluesOntoALineWithoutItsEnd)
{
    struct Case
    {
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"001\tL-Click\tedited", "001\tL-Click\tedited\n002\tL-Click\tnew\n"},
        {"001\tL-Click\tA\r\n", "001\tL-Click\tA\r\n002\tL-Click\tnew\n"},
        {"001\tL-Click\tA\r", "001\tL-Click\tA\r002\tL-Click\tnew\n"},
        {"", "002\tL-Click\tnew\n"},
    };
    for (const Case &c : cases) {
        TempWorkingDirectory cwd;
        HistoryFile file(cwd.file("history.txt"));
        TempWorkingDirectory::write(file.path(), c.before);
        ASSERT_TRUE(file.append(line(QStringLiteral("002\tL-Click\tnew"))));
        EXPECT_EQ(TempWorkingDirectory::read(file.path()), c.after) << c.before.constData();
    }
}

TEST(HistoryFile, EachLineIsDecodedOnItsOwn)
{
    TempWorkingDirectory cwd;
    HistoryFile file(cwd.file("history.txt"));
    TempWorkingDirectory::write(file.path(), "001\tL-Click\tOK\r\n002\tL-Click\t\xe3\x83\n"
                                             "\xff\xfe\n003\tL-Click\t\xe3\x83\x95\r");
    const std::optional<QList<HistoryLine>> lines = file.read_lines();
    ASSERT_TRUE(lines);
    EXPECT_EQ(texts(lines), (QStringList{"001\tL-Click\tOK", "?303032094c2d436c69636b09e383",
                                         "?fffe", QStringLiteral("003\tL-Click\tフ")}));
    EXPECT_EQ(history_line_number((*lines)[1].bytes), 2) << "a damaged line still names its record";
    EXPECT_EQ(history_line_number((*lines)[2].bytes), std::nullopt);
}

TEST(HistoryFile, ReadFailures)
{
    TempWorkingDirectory cwd;
    HistoryFile file(cwd.file("history.txt"));
    QString error;
    EXPECT_FALSE(file.read_lines(&error));
    EXPECT_FALSE(error.isEmpty());

    // A rewrite never replaces a file it could not read.
    QDir(cwd.path()).mkpath("history.txt/inside");
    error.clear();
    EXPECT_FALSE(file.read_lines(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(file.remove({1}));
    EXPECT_FALSE(file.rewrite({}, {}));
    EXPECT_TRUE(QFileInfo(cwd.file("history.txt/inside")).isDir());
}

// A rewrite goes through a temporary file, and every line it was not asked to change keeps its
// bytes, a damaged one included.
TEST(HistoryFile, RewritesKeepWhatTheyAreNotAskedToChange)
{
    TempWorkingDirectory cwd;
    HistoryFile file(cwd.file("history.txt"));
    const QByteArray stored = "003\tL-Click\tc\r\n001\tL-Click\ta\r\n\xff\tdamaged\xfe\n"
                              "002\tL-Click\t\xfe b\nnote\n001\tR-Click\tagain\n010\tL-Click\tten";
    TempWorkingDirectory::write(file.path(), stored);
    ASSERT_TRUE(file.remove({1, 7}));
    EXPECT_EQ(TempWorkingDirectory::read(file.path()),
              QByteArray("003\tL-Click\tc\n\xff\tdamaged\xfe\n002\tL-Click\t\xfe b\nnote\n"
                         "010\tL-Click\tten\n"));
    EXPECT_EQ(QDir(cwd.path()).entryList(QDir::Files), QStringList{"history.txt"});

    // The given records, and the stored lines of the numbers to keep, ascending by number.
    TempWorkingDirectory::write(file.path(), stored);
    ASSERT_TRUE(file.rewrite({line("010\tL-Click\tTEN"), line("003\tR-Click\tC")}, {1, 2}));
    EXPECT_EQ(TempWorkingDirectory::read(file.path()),
              QByteArray("001\tL-Click\ta\n001\tR-Click\tagain\n002\tL-Click\t\xfe b\n"
                         "003\tR-Click\tC\n010\tL-Click\tTEN\n"));
    EXPECT_EQ(QDir(cwd.path()).entryList(QDir::Files), QStringList{"history.txt"});
}

// A full disk, for real: the append writes part of its line, then the filesystem refuses the rest.
TEST(HistoryFile, AFullDiskLeavesTheFileAsItWas)
{
    TmpfsMount disk("64k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure().toStdString();
    HistoryFile file(disk.file("history.txt"));
    // Ten bytes short of a whole page: a line of more than ten bytes finds room for its start only.
    QByteArray before = "001\tL-Click\t";
    before += QByteArray(4096 - 10 - 1 - before.size(), 'a') + '\n';
    ASSERT_EQ(before.size(), 4086);
    TempWorkingDirectory::write(file.path(), before);
    ASSERT_TRUE(disk.fill("filler"));

    QString error;
    EXPECT_FALSE(file.append(line(QStringLiteral("002\tL-Click\tテキスト")), &error));
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << error.toStdString();
    EXPECT_EQ(TempWorkingDirectory::read(file.path()), before);

    // Once there is room again the next line lands whole after the last one.
    ASSERT_TRUE(QFile::remove(disk.file("filler")));
    ASSERT_TRUE(file.append(line(QStringLiteral("003\tL-Click\tテキスト"))));
    EXPECT_EQ(TempWorkingDirectory::read(file.path()),
              before + QStringLiteral("003\tL-Click\tテキスト\n").toUtf8());
}

QSet<QString> expected_lines(int writers, int lines_each)
{
    QSet<QString> lines;
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < lines_each; ++i)
            lines.insert(QStringLiteral("%1\tL-Click\twriter %2 line %3 %4")
                             .arg(w * lines_each + i, 3, 10, QChar(u'0'))
                             .arg(w)
                             .arg(i)
                             .arg(QString(40, QChar(u'あ'))));
    return lines;
}

void expect_each_line_once(const HistoryFile &file, const QSet<QString> &expected)
{
    const QStringList lines = texts(file.read_lines());
    EXPECT_EQ(lines.size(), expected.size());
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()), expected);
}

TEST(HistoryFile, NoAppendIsLostOrTornWhileRewritesRun)
{
    TempWorkingDirectory cwd;
    HistoryFile file(cwd.file("history.txt"));
    constexpr int writers = 8;
    constexpr int lines_each = 300;
    const QSet<QString> expected = expected_lines(writers, lines_each);
    const QStringList all(expected.begin(), expected.end());

    std::atomic<bool> done{false};
    std::thread rewriter([&] {
        // Paced, so that appends and rewrites really alternate instead of one side starving.
        while (!done) {
            file.remove({});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            HistoryFile own(file.path());
            for (int i = w; i < all.size(); i += writers)
                own.append(line(all[i]));
        });
    }
    for (std::thread &t : threads)
        t.join();
    done = true;
    rewriter.join();
    expect_each_line_once(file, expected);
}

TEST(HistoryFile, NoAppendIsLostAcrossProcesses)
{
    TempWorkingDirectory cwd;
    HistoryFile file(cwd.file("history.txt"));
    constexpr int writers = 3;
    constexpr int lines_each = 400;
    const QSet<QString> expected = expected_lines(writers, lines_each);
    const QStringList all(expected.begin(), expected.end());

    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = w; i < all.size(); i += writers)
                file.append(line(all[i]));
            _exit(0);
        }
        children.push_back(pid);
    }
    int running = writers;
    while (running > 0) {
        file.remove({});
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        int status = 0;
        while (waitpid(-1, &status, WNOHANG) > 0)
            --running;
    }
    expect_each_line_once(file, expected);
}

} // namespace
