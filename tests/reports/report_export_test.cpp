#include "core/diagnostics.h"
#include "fakes/fake_file_opener.h"
#include "platform/facilities.h"
#include "records/record_store.h"
#include "report_fixture.h"
#include "reports/markdown_report.h"
#include "reports/pdf_report.h"
#include "reports/report_export.h"
#include "support/qt_print.h"
#include "support/temp_cwd.h"
#include "support/tmpfs_mount.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The history is read and the report written on the export's own thread: when the menu's call
// returns, the status says that the export has started, and it says how it ended once the
// result is back on the window's thread.
TEST(ReportExport, TheStatusSaysWhenItStartsAndHowItEnded)
{
    struct Case
    {
        const char *name;
        QByteArray history; // a null array: no history file
        bool output_is_a_folder;
        void (ReportExport::*create)();
        QString first;
        QString last;   // the status at the end, or its start for a failure's message
        QString opened; // the opener's answer, once the file is written
    };
    const Case cases[] = {
        {"HTML written", "001\tL-Click\tOK\n", false, &ReportExport::create_html,
         QStringLiteral("HTML作成中..."), QStringLiteral("HTML作成が完了しました: index.html"),
         QStringLiteral("成功: index.html をブラウザで開きました。")},
        {"Word written", "001\tL-Click\tOK\n", false, &ReportExport::create_docx,
         QStringLiteral("ワードドキュメント作成中..."),
         QStringLiteral("ワードドキュメント作成が完了しました: history_report.docx"),
         QStringLiteral("成功: history_report.docx をWordで開きました。")},
        {"PDF written", "001\tL-Click\tOK\n", false, &ReportExport::create_pdf,
         QStringLiteral("PDF作成中..."),
         QStringLiteral("PDF作成が完了しました: history_report.pdf"),
         QStringLiteral("成功: history_report.pdf を既定のアプリケーションで開きました。")},
        {"Markdown written", "001\tL-Click\tOK\n", false, &ReportExport::create_markdown,
         QStringLiteral("Markdown作成中..."),
         QStringLiteral("Markdown作成が完了しました: history_report.md"),
         QStringLiteral("成功: history_report.md を既定のアプリケーションで開きました。")},
        {"no history file",
         {},
         false,
         &ReportExport::create_html,
         QStringLiteral("HTML作成中..."),
         QStringLiteral("HTML作成に失敗しました: history/history.txt が見つかりません。"),
         {}},
        {"page not writable",
         "001\tL-Click\tOK\n",
         true,
         &ReportExport::create_html,
         QStringLiteral("HTML作成中..."),
         QStringLiteral("HTML作成に失敗しました: "),
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingDirectory cwd;
        QDir().mkpath("history");
        if (!c.history.isNull()) {
            ASSERT_TRUE(write_bytes("history/history.txt", c.history));
        }
        if (c.output_is_a_folder)
            QDir().mkpath("index.html");
        Facilities facilities = Facilities::absent();
        auto opener = std::make_shared<FakeFileOpener>();
        facilities.file_opener = opener;
        const RecordStore store;
        ReportExport exporter(store, facilities);
        QStringList statuses;
        QObject::connect(&exporter, &ReportExport::status_message,
                         [&](const QString &text) { statuses.append(text); });
        ScopedDiagnosticCapture capture;
        (exporter.*c.create)();
        EXPECT_EQ(statuses, QStringList{c.first});
        EXPECT_TRUE(exporter.busy());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !exporter.busy(); }, 60000));
        ASSERT_GE(statuses.size(), 2);
        EXPECT_TRUE(statuses[1].startsWith(c.last)) << statuses[1].toStdString();
        // Whether the file was opened, as the printed line says it.
        if (!c.opened.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return statuses.size() == 3; }, 5000));
            EXPECT_EQ(statuses[2], c.opened);
            EXPECT_EQ(capture.lines().last(), c.opened);
        } else {
            QTest::qWait(20);
            EXPECT_EQ(statuses.size(), 2);
        }
        EXPECT_FALSE(capture.lines().isEmpty()) << "the printed lines are the reports' own";
    }
}

// The PDF and the Markdown document, each exported as its menu entry does.
struct Kind
{
    QString label;
    QString file;
    QStringList (*run)(FileOpener &opener);
};

const Kind KINDS[] = {
    {QStringLiteral("PDF"), PDF_OUTPUT_FILE, export_pdf},
    {QStringLiteral("Markdown"), MARKDOWN_OUTPUT_FILE, export_markdown},
};

// Runs the export to its end, the opener's answer included; the lines it printed.
QStringList run_report(const Kind &kind, FakeFileOpener &opener)
{
    ScopedDiagnosticCapture capture;
    kind.run(opener);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opener.answered == opener.paths.size(); }, 10000));
    return capture.lines();
}

QStringList leftovers(const QString &file)
{
    return QDir().entryList({file + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
}

TEST(ReportExport, AFailureNamesTheFileAndTheReasonAndKeepsTheReportThere)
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
         QStringLiteral("%1作成中にエラーが発生しました: ./history/history.txt: 1 行目は UTF-8 "
                        "として読めません"),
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
            FakeFileOpener opener;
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
            EXPECT_TRUE(opener.paths.isEmpty());
        }
    }
}

// Root is not refused by permission bits: a read-only filesystem is what refuses it.
TEST(ReportExport, AReadOnlyFolderIsAnErrorThatLosesNothing)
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
        FakeFileOpener opener;
        const QStringList lines = run_report(kind, opener);
        ASSERT_EQ(lines.size(), 1) << lines.join('\n');
        EXPECT_TRUE(lines[0].startsWith(
            QStringLiteral("%1作成中にエラーが発生しました: %2: ").arg(kind.label, kind.file)))
            << lines[0];
        EXPECT_EQ(TempWorkingDirectory::read(kind.file), "the previous report");
        EXPECT_TRUE(opener.paths.isEmpty());
    }
}

// On Linux a file open in a viewer does not stop its replacement: the viewer keeps reading the
// old report whole, and the new one takes its name.
TEST(ReportExport, AReportOpenElsewhereIsReplacedWhole)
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

        FakeFileOpener opener;
        const QStringList lines = run_report(kind, opener);
        ASSERT_EQ(lines.size(), 2) << lines.join('\n');
        EXPECT_EQ(lines[0], QStringLiteral("成功: %1 を作成しました。").arg(kind.file));
        EXPECT_EQ(viewer.readAll(), old_report.mid(1000));
        const QByteArray written = TempWorkingDirectory::read(kind.file);
        EXPECT_TRUE(written.startsWith(kind.label == QLatin1String("PDF") ? "%PDF-" : "# "));
        EXPECT_EQ(leftovers(kind.file), QStringList{kind.file});
    }
}

TEST(ReportExport, TheSuccessLineOnlyWhenAnApplicationTookTheFile)
{
    for (const Kind &kind : KINDS) {
        SCOPED_TRACE(kind.label.toStdString());
        TempWorkingDirectory cwd;
        ASSERT_TRUE(write_bytes("history/history.txt", "\n"));
        FakeFileOpener opener(OpenOutcome::NoApplication, QStringLiteral("no handler"));
        const QStringList lines = run_report(kind, opener);
        EXPECT_EQ(lines, (QStringList{QStringLiteral("成功: %1 を作成しました。").arg(kind.file),
                                      QStringLiteral("【注意】%1 を開けませんでした (no "
                                                     "handler)。ファイルは %2 に保存されています。")
                                          .arg(kind.file, cwd.file(kind.file))}));
    }
}

// A second request while the first is being written waits its turn: the two never write the
// file at once, and each ends whole.
TEST(ReportExport, ASecondRequestWhileWritingWaitsItsTurn)
{
    TempWorkingDirectory cwd;
    ASSERT_TRUE(write_bytes("history/history.txt", "001\tL-Click\tOK\n"));
    ASSERT_TRUE(write_bytes("history/001_20250314093005.png", framed_png({80, 30}, Qt::red)));
    Facilities facilities = Facilities::absent();
    auto opener = std::make_shared<FakeFileOpener>();
    facilities.file_opener = opener;
    const RecordStore store;
    ReportExport exporter(store, facilities);
    QStringList statuses;
    QObject::connect(&exporter, &ReportExport::status_message,
                     [&](const QString &text) { statuses.append(text); });
    ScopedDiagnosticCapture capture;
    exporter.create_pdf();
    exporter.create_pdf();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exporter.busy() && opener->answered == 2; }, 60000));
    const QString started = QStringLiteral("PDF作成中...");
    const QString ended = QStringLiteral("PDF作成が完了しました: history_report.pdf");
    const QString written = QStringLiteral("成功: history_report.pdf を作成しました。");
    const QString opened =
        QStringLiteral("成功: history_report.pdf を既定のアプリケーションで開きました。");
    // The first one's opening may be answered before or after the second is written; the status
    // line says each as the printed lines do.
    EXPECT_EQ(statuses.mid(0, 2), (QStringList{started, started}));
    EXPECT_EQ(statuses.size(), 6) << statuses.join('\n');
    EXPECT_EQ(statuses.count(ended), 2);
    EXPECT_EQ(statuses.count(opened), 2);
    const QStringList lines = capture.lines();
    EXPECT_EQ(lines.size(), 4) << lines.join('\n');
    EXPECT_EQ(lines.count(written), 2);
    EXPECT_EQ(lines.count(opened), 2);
    EXPECT_EQ(lines.first(), written);
    EXPECT_TRUE(TempWorkingDirectory::read(PDF_OUTPUT_FILE).startsWith("%PDF-"));
    EXPECT_EQ(leftovers(PDF_OUTPUT_FILE), QStringList{PDF_OUTPUT_FILE});
}

} // namespace
