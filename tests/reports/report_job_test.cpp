#include "core/diagnostics.h"
#include "fakes/fake_file_opener.h"
#include "report_fixture.h"
#include "reports/markdown_report.h"
#include "reports/pdf_report.h"
#include "reports/report_job.h"
#include "support/qt_print.h"
#include "support/temp_cwd.h"
#include "support/tmpfs_mount.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Kind
{
    QString label;
    QString file;
    ReportJob::Writer write;
};

const Kind KINDS[] = {
    {QStringLiteral("PDF"), PDF_OUTPUT_FILE, write_history_pdf},
    {QStringLiteral("Markdown"), MARKDOWN_OUTPUT_FILE, write_history_markdown},
};

// Runs the report to its end; the lines it printed.
QStringList run_report(const Kind &kind, const std::shared_ptr<FileOpener> &opener)
{
    ScopedDiagnosticCapture capture;
    ReportJob job(kind.label, kind.file, kind.write);
    QSignalSpy finished(&job, &ReportJob::finished);
    job.start(opener);
    EXPECT_TRUE(finished.wait(60000));
    return capture.lines();
}

QStringList leftovers(const QString &file)
{
    return QDir().entryList({file + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
}

TEST(ReportJob, AFailureNamesTheFileAndTheReasonAndKeepsTheReportThere)
{
    struct Case
    {
        const char *name;
        QByteArray history; // none: no history file
        QByteArray image;   // as 001's image, when not empty
        bool output_is_a_folder;
        QString expected; // the one line, or its start; %1: the label, %2: the file
        bool pdf_only;
    };
    const Case cases[] = {
        {"no history file",
         {},
         {},
         false,
         QStringLiteral("エラー: history/history.txt が見つかりません。"),
         false},
        {"history not UTF-8",
         "001\tL-Click\t\xff\xfe\n",
         {},
         false,
         QStringLiteral("%1作成中にエラーが発生しました: history/history.txt: UTF-8 "
                        "として読めないバイトがあります"),
         false},
        {"a folder in the report's place",
         "001\tL-Click\tOK\n",
         {},
         true,
         QStringLiteral("%1作成中にエラーが発生しました: %2: "),
         false},
        {"picture not a PNG", "001\tL-Click\tOK\n", "GIF89a not a png", false,
         QStringLiteral("%1作成中にエラーが発生しました: history/001_20250314093005.png: PNG "
                        "画像として読めません (PNG の署名がありません)"),
         true},
    };
    for (const Kind &kind : KINDS) {
        for (const Case &c : cases) {
            if (c.pdf_only && kind.label != QLatin1String("PDF"))
                continue;
            SCOPED_TRACE(kind.label.toStdString() + ": " + c.name);
            TempWorkingDirectory cwd;
            QDir().mkpath("history");
            if (!c.history.isNull()) {
                ASSERT_TRUE(write_bytes("history/history.txt", c.history));
            }
            if (!c.image.isEmpty()) {
                ASSERT_TRUE(write_bytes("history/001_20250314093005.png", c.image));
            }
            if (c.output_is_a_folder)
                QDir().mkpath(kind.file);
            else
                ASSERT_TRUE(write_bytes(kind.file, "the previous report"));
            auto opener = std::make_shared<FakeFileOpener>();
            const QStringList lines = run_report(kind, opener);
            ASSERT_EQ(lines.size(), 1) << lines.join('\n');
            const QString expected = QString(c.expected)
                                         .replace(QStringLiteral("%1"), kind.label)
                                         .replace(QStringLiteral("%2"), kind.file);
            EXPECT_TRUE(lines[0].startsWith(expected)) << lines[0];
            if (!c.output_is_a_folder) {
                EXPECT_EQ(TempWorkingDirectory::read(kind.file), "the previous report");
            }
            EXPECT_EQ(leftovers(kind.file),
                      c.output_is_a_folder ? QStringList() : QStringList{kind.file})
                << "no temporary file left";
            EXPECT_TRUE(opener->paths.isEmpty());
        }
    }
}

// Root is not refused by permission bits: a read-only filesystem is what refuses it.
TEST(ReportJob, AReadOnlyFolderIsAnErrorThatLosesNothing)
{
    TmpfsMount mount("4m");
    if (!mount.mounted())
        GTEST_SKIP() << mount.failure().toStdString();
    const QString previous_cwd = QDir::currentPath();
    QDir::setCurrent(mount.path());
    const auto back = qScopeGuard([&] { QDir::setCurrent(previous_cwd); });
    ASSERT_TRUE(write_bytes("history/history.txt", "001\tL-Click\tOK\n"));
    ASSERT_TRUE(write_bytes("history/001_20250314093005.png", framed_png({80, 30}, Qt::red)));
    for (const Kind &kind : KINDS)
        ASSERT_TRUE(write_bytes(kind.file, "the previous report"));
    ASSERT_TRUE(mount.make_read_only());
    for (const Kind &kind : KINDS) {
        SCOPED_TRACE(kind.label.toStdString());
        auto opener = std::make_shared<FakeFileOpener>();
        const QStringList lines = run_report(kind, opener);
        ASSERT_EQ(lines.size(), 1) << lines.join('\n');
        EXPECT_TRUE(lines[0].startsWith(
            QStringLiteral("%1作成中にエラーが発生しました: %2: ").arg(kind.label, kind.file)))
            << lines[0];
        EXPECT_EQ(TempWorkingDirectory::read(kind.file), "the previous report");
        EXPECT_TRUE(opener->paths.isEmpty());
    }
}

// On Linux a file open in a viewer does not stop its replacement: the viewer keeps reading the
// old report whole, and the new one takes its name.
TEST(ReportJob, AReportOpenElsewhereIsReplacedWhole)
{
    for (const Kind &kind : KINDS) {
        SCOPED_TRACE(kind.label.toStdString());
        TempWorkingDirectory cwd;
        ASSERT_TRUE(write_bytes("history/history.txt", "001\tL-Click\tOK\n"));
        ASSERT_TRUE(write_bytes("history/001_20250314093005.png", framed_png({80, 30}, Qt::red)));
        const QByteArray old_report(200000, 'o');
        ASSERT_TRUE(write_bytes(kind.file, old_report));
        QFile viewer(kind.file);
        ASSERT_TRUE(viewer.open(QIODevice::ReadOnly));
        EXPECT_EQ(viewer.read(1000), old_report.left(1000));

        auto opener = std::make_shared<FakeFileOpener>();
        const QStringList lines = run_report(kind, opener);
        ASSERT_EQ(lines.size(), 2) << lines.join('\n');
        EXPECT_EQ(lines[0], QStringLiteral("成功: %1 を作成しました。").arg(kind.file));
        EXPECT_EQ(viewer.readAll(), old_report.mid(1000));
        const QByteArray written = TempWorkingDirectory::read(kind.file);
        EXPECT_TRUE(written.startsWith(kind.label == QLatin1String("PDF") ? "%PDF-" : "# "));
        EXPECT_EQ(leftovers(kind.file), QStringList{kind.file});
    }
}

TEST(ReportJob, TheSuccessLineOnlyWhenAnApplicationTookTheFile)
{
    for (const Kind &kind : KINDS) {
        SCOPED_TRACE(kind.label.toStdString());
        TempWorkingDirectory cwd;
        ASSERT_TRUE(write_bytes("history/history.txt", "\n"));
        auto opener = std::make_shared<FakeFileOpener>(OpenOutcome::NoApplication,
                                                       QStringLiteral("no handler"));
        const QStringList lines = run_report(kind, opener);
        EXPECT_EQ(lines, (QStringList{QStringLiteral("成功: %1 を作成しました。").arg(kind.file),
                                      QStringLiteral("【注意】%1 を開けませんでした (no "
                                                     "handler)。ファイルは %2 に保存されています。")
                                          .arg(kind.file, cwd.file(kind.file))}));
    }
}

TEST(ReportJob, ASecondRequestWhileWritingOnlySaysSo)
{
    TempWorkingDirectory cwd;
    ASSERT_TRUE(write_bytes("history/history.txt", "001\tL-Click\tOK\n"));
    auto opener = std::make_shared<FakeFileOpener>();
    ScopedDiagnosticCapture capture;
    ReportJob job(QStringLiteral("PDF"), PDF_OUTPUT_FILE, write_history_pdf);
    QSignalSpy status(&job, &ReportJob::status_message);
    QSignalSpy finished(&job, &ReportJob::finished);
    job.start(opener);
    job.start(opener);
    ASSERT_TRUE(finished.wait(60000));
    QTest::qWait(50);
    EXPECT_EQ(finished.size(), 1);
    ASSERT_GE(status.size(), 2);
    EXPECT_EQ(status[1][0].toString(),
              QStringLiteral("PDFを作成中です。終わるまでお待ちください。"));
    EXPECT_EQ(opener->paths.size(), 1);
}

} // namespace
