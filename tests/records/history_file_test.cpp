#include "records/history_file.h"
#include "support/temp_cwd.h"

#include <gtest/gtest.h>

#include <QSet>

#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

TEST(HistoryFile, AppendsWholeLinesAndReadsEveryLineEnd)
{
    TempWorkingDirectory cwd;
    HistoryFile file(cwd.file("history.txt"));
    ASSERT_TRUE(file.append(QStringLiteral("001\tL-Click\tファイル")));
    ASSERT_TRUE(file.append(QStringLiteral("002\tR-Click\t")));
    EXPECT_EQ(TempWorkingDirectory::read(file.path()),
              QByteArray("001\tL-Click\t\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\n"
                         "002\tR-Click\t\n"));

    TempWorkingDirectory::write(file.path(), "a\r\nb\rc\n\nd");
    EXPECT_EQ(file.read_lines(), (QStringList{"a", "b", "c", "", "d"}));
}

TEST(HistoryFile, ReadFailures)
{
    TempWorkingDirectory cwd;
    HistoryFile file(cwd.file("history.txt"));
    QString error;
    EXPECT_FALSE(file.read_lines(&error));
    EXPECT_FALSE(error.isEmpty());

    TempWorkingDirectory::write(file.path(), "001\tL-Click\t\xff\n");
    error.clear();
    EXPECT_FALSE(file.read_lines(&error));
    EXPECT_FALSE(error.isEmpty());
    // A rewrite never replaces a file it could not read.
    EXPECT_FALSE(file.update([](const QStringList &) { return QStringList{}; }));
    EXPECT_EQ(TempWorkingDirectory::read(file.path()), QByteArray("001\tL-Click\t\xff\n"));
}

TEST(HistoryFile, UpdateRewritesThroughATemporaryFile)
{
    TempWorkingDirectory cwd;
    HistoryFile file(cwd.file("history.txt"));
    TempWorkingDirectory::write(file.path(), "1\r\n2\r\n3");
    ASSERT_TRUE(file.update([](QStringList lines) {
        lines.removeAll("2");
        return lines;
    }));
    EXPECT_EQ(TempWorkingDirectory::read(file.path()), QByteArray("1\n3\n"));
    EXPECT_EQ(QDir(cwd.path()).entryList(QDir::Files), QStringList{"history.txt"});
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
    const std::optional<QStringList> lines = file.read_lines();
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->size(), expected.size());
    EXPECT_EQ(QSet<QString>(lines->begin(), lines->end()), expected);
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
            file.update([](const QStringList &lines) { return lines; });
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            HistoryFile own(file.path());
            for (int i = w; i < all.size(); i += writers)
                own.append(all[i]);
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
                file.append(all[i]);
            _exit(0);
        }
        children.push_back(pid);
    }
    int running = writers;
    while (running > 0) {
        file.update([](const QStringList &lines) { return lines; });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        int status = 0;
        while (waitpid(-1, &status, WNOHANG) > 0)
            --running;
    }
    expect_each_line_once(file, expected);
}

} // namespace
