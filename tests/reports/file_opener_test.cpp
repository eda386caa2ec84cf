#include "core/diagnostics.h"
#include "platform/null/null_backends.h"
#include "platform/xdg/xdg_file_opener.h"
#include "report_fixture.h"
#include "reports/docx_report.h"
#include "reports/html_report.h"
#include "support/qt_print.h"
#include "support/temp_cwd.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A folder that stands first on the PATH, or alone on it, while the object lives.
class FakePath
{
public:
    explicit FakePath(bool keep_system_path = true) : previous(qgetenv("PATH"))
    {
        qputenv("PATH",
                QFile::encodeName(dir.path()) + (keep_system_path ? ":" + previous : QByteArray()));
    }
    ~FakePath() { qputenv("PATH", previous); }
    FakePath(const FakePath &) = delete;
    FakePath &operator=(const FakePath &) = delete;

    // An xdg-open that writes its arguments, one a line, to a file beside it and runs body.
    void install_xdg_open(const QString &body)
    {
        const QString script = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '") +
                               arguments_file() + QStringLiteral("'\n") + body + u'\n';
        const QString path = dir.filePath(QStringLiteral("xdg-open"));
        ASSERT_TRUE(write_bytes(path, script.toUtf8()));
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    }

    QString arguments_file() const { return dir.filePath(QStringLiteral("arguments")); }

private:
    QTemporaryDir dir;
    QByteArray previous;
};

struct Result
{
    bool done = false;
    OpenOutcome outcome = OpenOutcome::Opened;
    QString message;
};

TEST(XdgFileOpener, OutcomeFollowsTheExitStatusAndThePathIsOneArgument)
{
    struct Case
    {
        const char *body;
        OpenOutcome outcome;
    };
    const Case cases[] = {
        {"exit 0", OpenOutcome::Opened},        {"exit 2", OpenOutcome::Missing},
        {"exit 3", OpenOutcome::NoApplication}, {"exit 4", OpenOutcome::Failed},
        {"exit 1", OpenOutcome::Failed},        {"kill -9 $$", OpenOutcome::Failed},
    };
    // Blanks, quotes and shell characters: anything but a single argument would split or run it.
    const QString path = QStringLiteral("/tmp/a report's \"dir\"/$(touch x); ファイル.html");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        FakePath fake;
        fake.install_xdg_open(QString::fromLatin1(c.body));
        XdgFileOpener opener;
        Result result;
        opener.open(path, [&](OpenOutcome outcome, const QString &message) {
            result = {true, outcome, message};
        });
        EXPECT_FALSE(result.done) << "the outcome comes from the event loop";
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.done; }, 5000));
        EXPECT_EQ(int(result.outcome), int(c.outcome));
        EXPECT_EQ(result.message.isEmpty(), c.outcome == OpenOutcome::Opened)
            << result.message.toStdString();
        EXPECT_EQ(TempWorkingDirectory::read(fake.arguments_file()), "1\n" + path.toUtf8() + '\n');
    }
}

TEST(XdgFileOpener, WithoutXdgOpenThereIsNoWayToOpen)
{
    FakePath fake(false);
    XdgFileOpener opener;
    Result result;
    opener.open(QStringLiteral("/tmp/x.html"), [&](OpenOutcome outcome, const QString &message) {
        result = {true, outcome, message};
    });
    EXPECT_FALSE(result.done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.done; }, 2000));
    EXPECT_EQ(int(result.outcome), int(OpenOutcome::NoOpener));
}

// Without a desktop xdg-open may run the viewer in the foreground; the window must go on
// meanwhile, and a viewer still running after the grace period has opened the file.
TEST(XdgFileOpener, AViewerInTheForegroundCountsAsOpenedWithoutBlocking)
{
    FakePath fake;
    fake.install_xdg_open(QStringLiteral("sleep 3"));
    XdgFileOpener opener(400);
    Result result;
    QElapsedTimer clock;
    clock.start();
    opener.open(QStringLiteral("/tmp/x.html"), [&](OpenOutcome outcome, const QString &message) {
        result = {true, outcome, message};
    });
    EXPECT_LT(clock.elapsed(), 300) << "open() does not wait";
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.done; }, 2500));
    EXPECT_EQ(int(result.outcome), int(OpenOutcome::Opened));
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_GE(ticks, 4) << "the event loop kept running";
}

TEST(NullFileOpener, AnswersThatNothingCanBeOpened)
{
    NullFileOpener opener;
    Result result;
    opener.open(QStringLiteral("/tmp/x.html"), [&](OpenOutcome outcome, const QString &message) {
        result = {true, outcome, message};
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.done; }, 2000));
    EXPECT_EQ(int(result.outcome), int(OpenOutcome::NoOpener));
}

// Both reports through the real opener, with a fake xdg-open or none at all.
TEST(ReportOpening, TheLastLineSaysWhatOpeningGave)
{
    struct Case
    {
        const char *xdg_open; // nullptr: none on the PATH
        QString html_line;
        QString word_line; // %1: the document's absolute path
    };
    const QString html_notice = QStringLiteral(
        "【注意】index.html をブラウザで開けませんでした (%1)。ファイルは %2 に保存されています。");
    const QString word_missing = QStringLiteral(
        "【注意】Microsoft Wordがインストールされていないか、.docxファイルに関連付けられていません"
        "。ファイルは %1 に保存されています。");
    const Case cases[] = {
        {"exit 0", QStringLiteral("成功: index.html をブラウザで開きました。"),
         QStringLiteral("成功: history_report.docx をWordで開きました。")},
        {"exit 3",
         html_notice.arg(
             QStringLiteral("xdg-open: 対応するアプリケーションがありません (終了コード 3)")),
         word_missing},
        {"exit 4",
         html_notice.arg(
             QStringLiteral("xdg-open: アプリケーションの起動に失敗しました (終了コード 4)")),
         word_missing},
        {nullptr, html_notice.arg(QStringLiteral("xdg-open が見つかりません")),
         QStringLiteral(
             "【注意】お使いのOS環境ではWordの自動起動をサポートしていません。ファイルは "
             "%1 に保存されています。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xdg_open ? c.xdg_open : "no xdg-open");
        TempWorkingDirectory cwd;
        ASSERT_TRUE(write_bytes("history/history.txt", "001\tL-Click\tOK\n"));
        FakePath fake(c.xdg_open != nullptr);
        if (c.xdg_open)
            fake.install_xdg_open(QString::fromLatin1(c.xdg_open));
        XdgFileOpener opener;

        ScopedDiagnosticCapture capture;
        export_html(opener);
        ASSERT_TRUE(QTest::qWaitFor([&] { return capture.lines().size() == 2; }, 5000));
        export_docx(opener);
        ASSERT_TRUE(QTest::qWaitFor([&] { return capture.lines().size() == 5; }, 5000));
        QTest::qWait(50);

        const QString html = cwd.file("index.html");
        const QString word = cwd.file("history_report.docx");
        const auto with_path = [](const QString &line, const QString &path) {
            return line.contains(u'%') ? line.arg(path) : line;
        };
        EXPECT_EQ(capture.lines(),
                  (QStringList{QStringLiteral("成功: index.html を修正・更新しました。"),
                               with_path(c.html_line, html),
                               QStringLiteral("成功: history_report.docx を作成しました。"), word,
                               with_path(c.word_line, word)}));
    }
}

} // namespace
