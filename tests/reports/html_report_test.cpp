#include "core/diagnostics.h"
#include "fakes/fake_file_opener.h"
#include "report_fixture.h"
#include "reports/html_report.h"
#include "support/build_paths.h"
#include "support/qt_print.h"
#include "support/temp_cwd.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Line ends of every kind, lines that are not records, and no line end after the last line.
const QByteArray FIXTURE_HISTORY = "001\tL-Click\tOK\r\n"
                                   "002\tR-Click\t<b>\"Save\" & 'Load'</b>\n"
                                   "003\tL-Click\t\r"
                                   "hello world\n"
                                   "\n"
                                   " 008\tL-Click\tleading blank\n"
                                   "08\tL-Click\ttwo digits\n"
                                   "004\tL-Click\ta\tb\tc\n"
                                   "1000\tL-Click\t四桁\n"
                                   "005\tL-Click\t画像なし\n"
                                   "006\tR-Click\t大文字\n"
                                   "007\tL-Click\tamp";

void write_fixture_history()
{
    ASSERT_TRUE(write_bytes("history/history.txt", FIXTURE_HISTORY));
    const QByteArray png = framed_png({80, 30}, Qt::red);
    for (const char *name : {"001_20250314093005.png", "002_20250314093010.png",
                             "003_20250314093015.png", "004_20250314093020.png",
                             "1000_20250314093025.png", "006_20250314093030.PNG", "007_a&b'c.png",
                             // Not record 005's: a further digit, no underscore, another extension.
                             "0050_20250101000000.png", "005.png", "005_20250101000000.jpg"})
        ASSERT_TRUE(write_bytes(QStringLiteral("history/") + QString::fromUtf8(name), png));
}

QStringList file_lines(const QString &path)
{
    return QString::fromUtf8(TempWorkingDirectory::read(path)).split(u'\n');
}

// Every line as expected; the free-worded script stands as one "SCRIPT" line in the expectation
// and must be fifteen lines indented by four spaces in the page.
void expect_page_lines(const QStringList &page, const QStringList &expected)
{
    qsizetype p = 0;
    for (qsizetype e = 0; e < expected.size(); ++e) {
        if (expected[e] == QLatin1String("SCRIPT")) {
            for (int i = 0; i < 15; ++i, ++p) {
                ASSERT_LT(p, page.size());
                EXPECT_TRUE(page[p].startsWith(QLatin1String("    ")) &&
                            !page[p].startsWith(QLatin1String("    </script>")))
                    << "script line " << i << ": " << page[p].toStdString();
            }
            continue;
        }
        ASSERT_LT(p, page.size()) << "page ends before expected line " << e + 1;
        EXPECT_EQ(page[p], expected[e]) << "page line " << p + 1;
        ++p;
    }
    EXPECT_EQ(p, page.size()) << "page has lines after the expected end";
}

TEST(HtmlReport, FixtureHistoryGivesTheExpectedPage)
{
    TempWorkingDirectory cwd;
    write_fixture_history();
    FakeFileOpener opener;
    ScopedDiagnosticCapture capture;
    export_html(opener);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opener.answered == 1; }, 2000));

    const QByteArray bytes = TempWorkingDirectory::read("index.html");
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_TRUE(bytes.endsWith("</html>")) << "no line end after the last line";
    expect_page_lines(
        file_lines("index.html"),
        file_lines(build_paths::report_test_data() + QStringLiteral("/data/expected_index.html")));

    const QString script = QString::fromUtf8(bytes);
    for (const char *needle :
         {"function openModal(src)", "function closeModal()", "'modal-overlay'", "'modal-image'",
          "'sideWrap'", "'resizer'", "120", "500"})
        EXPECT_TRUE(script.contains(QLatin1String(needle))) << needle;

    EXPECT_EQ(opener.paths, QStringList{cwd.file("index.html")});
    EXPECT_EQ(capture.lines(),
              (QStringList{QStringLiteral("成功: index.html を修正・更新しました。"),
                           QStringLiteral("成功: index.html をブラウザで開きました。")}));
}

TEST(HtmlReport, HistoryWithoutRecordsGivesTheNoDataPage)
{
    TempWorkingDirectory cwd;
    ASSERT_TRUE(write_bytes("history/history.txt", "\n\r\nnote\n1000 L-Click\n"));
    FakeFileOpener opener;
    ScopedDiagnosticCapture capture;
    export_html(opener);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opener.answered == 1; }, 2000));

    const QStringList page = file_lines("index.html");
    ASSERT_EQ(page.size(), 55);
    EXPECT_EQ(page[30],
              QStringLiteral(
                  "        <div class=\"sidebar\"><h3>メニュー</h3><span>データなし</span></div>"));
    EXPECT_EQ(page[33], QStringLiteral("    <div class=\"main-content\"><div class=\"no-data\">"
                                       "条件に一致する履歴はありません。</div></div>"));
    EXPECT_EQ(capture.lines().size(), 2);
}

TEST(HtmlReport, MissingHistoryFileWritesAndOpensNothing)
{
    TempWorkingDirectory cwd;
    QDir().mkpath("history");
    FakeFileOpener opener;
    ScopedDiagnosticCapture capture;
    export_html(opener);
    QTest::qWait(20);
    EXPECT_EQ(capture.lines(),
              QStringList{QStringLiteral("エラー: history/history.txt が見つかりません。")});
    EXPECT_FALSE(QFileInfo::exists("index.html"));
    EXPECT_TRUE(opener.paths.isEmpty());
}

TEST(HtmlReport, FailuresThatEndTheExportArePrintedAsOneLine)
{
    struct Case
    {
        const char *name;
        QByteArray history;
        bool page_is_a_folder;
    };
    const Case cases[] = {
        {"history not UTF-8", "001\tL-Click\t\x82\xa0\x82\xa2\n", false},
        {"page not writable", "001\tL-Click\tOK\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingDirectory cwd;
        ASSERT_TRUE(write_bytes("history/history.txt", c.history));
        if (c.page_is_a_folder)
            QDir().mkpath("index.html");
        FakeFileOpener opener;
        ScopedDiagnosticCapture capture;
        export_html(opener);
        QTest::qWait(20);
        const QStringList lines = capture.lines();
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("HTML作成中にエラーが発生しました: ")))
            << lines[0].toStdString();
        EXPECT_FALSE(QFileInfo(QStringLiteral("index.html")).isFile());
        EXPECT_TRUE(opener.paths.isEmpty());
    }
}

TEST(HtmlReport, AFailedOpeningGivesANoticeInsteadOfTheSuccessLine)
{
    TempWorkingDirectory cwd;
    ASSERT_TRUE(write_bytes("history/history.txt", "001\tL-Click\tOK\n"));
    FakeFileOpener opener(OpenOutcome::NoApplication, QStringLiteral("no handler"));
    ScopedDiagnosticCapture capture;
    export_html(opener);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opener.answered == 1; }, 2000));
    EXPECT_EQ(capture.lines(),
              (QStringList{QStringLiteral("成功: index.html を修正・更新しました。"),
                           QStringLiteral("【注意】index.html をブラウザで開けませんでした (no "
                                          "handler)。ファイルは %1 に保存されています。")
                               .arg(cwd.file("index.html"))}));
}

} // namespace
