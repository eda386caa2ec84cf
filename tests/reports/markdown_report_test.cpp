#include "core/diagnostics.h"
#include "fakes/fake_file_opener.h"
#include "report_fixture.h"
#include "reports/markdown_report.h"
#include "support/qt_print.h"
#include "support/temp_cwd.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(MarkdownReport, CaptionsAreEscapedToShowLiterally)
{
    const std::pair<QString, QString> cases[] = {
        {"**bold**", "\\*\\*bold\\*\\*"},
        {"<img src=x onerror=alert(1)>", "\\<img src=x onerror=alert(1)\\>"},
        {"[link](http://x)", "\\[link\\](http://x)"},
        {"![img](x.png)", "\\!\\[img\\](x.png)"},
        {"_under_ and `code`", "\\_under\\_ and \\`code\\`"},
        {"# not a heading #", "\\# not a heading \\#"},
        {"> quote", "\\> quote"},
        {"1. item", "1\\. item"},
        {"12) item", "12\\) item"},
        {"- item", "\\- item"},
        {"+ item", "\\+ item"},
        {"  - indented", "  \\- indented"},
        {"a - b 1. c", "a - b 1. c"},
        {"back\\slash\\", "back\\\\slash\\\\"},
        {"&amp; &lt;", "\\&amp; \\&lt;"},
        {"~~strike~~ a|b $x$", "\\~\\~strike\\~\\~ a\\|b \\$x\\$"},
        {"ファイル (F)  保存", "ファイル (F)  保存"},
        {"line\nbreak\r", "line break "},
        {"", ""},
    };
    for (const auto &[caption, escaped] : cases)
        EXPECT_EQ(escape_markdown_text(caption), escaped) << caption;
}

TEST(MarkdownReport, PicturePathsArePercentEncoded)
{
    const std::pair<QString, QString> cases[] = {
        {"history/001_20250314093005.png", "history/001_20250314093005.png"},
        {"history/007_a b(c).png", "history/007_a%20b%28c%29.png"},
        {"history/008_画像.PNG", "history/008_%E7%94%BB%E5%83%8F.PNG"},
        {"history/009_<x>&'\"#?%.png", "history/009_%3Cx%3E%26%27%22%23%3F%25.png"},
    };
    for (const auto &[path, destination] : cases)
        EXPECT_EQ(markdown_link_destination(path), destination) << path;
}

// Exported as the menu entry does: the store's reading of the history and the one rule for
// image names (".PNG" is not a record image), then the document in number order.
TEST(MarkdownReport, RecordsInNumberOrderWithTheirPictures)
{
    TempWorkingDirectory cwd;
    ASSERT_TRUE(write_bytes("history/history.txt", "003\tL-Click\t**bold**\r\n"
                                                   "note line\n"
                                                   "001\tL-Click\tOK\n"
                                                   "1000\tR-Click\t四桁\n"
                                                   "002\tR-Click\t\n"
                                                   "004\tL-Click\ta\tb\n"));
    const QByteArray png = framed_png({80, 30}, Qt::red);
    for (const char *name : {"001_20250314093005.png", "003_20250314093015.png",
                             "1000_20250314093025.png", "004_20250314093020.PNG"})
        ASSERT_TRUE(write_bytes(QStringLiteral("history/") + QString::fromUtf8(name), png));

    FakeFileOpener opener;
    ScopedDiagnosticCapture capture;
    const QStringList statuses = export_markdown(opener);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opener.answered == 1; }, 10000));

    EXPECT_EQ(QString::fromUtf8(TempWorkingDirectory::read("history_report.md")),
              QStringLiteral("# 履歴表示\n"
                             "\n"
                             "## 001  L-Click  OK\n"
                             "\n"
                             "![履歴画像 001](history/001_20250314093005.png)\n"
                             "\n"
                             "## 002  R-Click  \n"
                             "\n"
                             "*（画像が見つかりません）*\n"
                             "\n"
                             "## 003  L-Click  \\*\\*bold\\*\\*\n"
                             "\n"
                             "![履歴画像 003](history/003_20250314093015.png)\n"
                             "\n"
                             "## 004  L-Click  a  b\n"
                             "\n"
                             "*（画像が見つかりません）*\n"
                             "\n"
                             "## 1000  R-Click  四桁\n"
                             "\n"
                             "![履歴画像 1000](history/1000_20250314093025.png)\n"));
    EXPECT_EQ(opener.paths, QStringList{cwd.file("history_report.md")});
    EXPECT_EQ(capture.lines(),
              (QStringList{QStringLiteral("成功: history_report.md を作成しました。"),
                           QStringLiteral("成功: history_report.md を既定のアプリケーションで開き"
                                          "ました。")}));
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Markdown作成中..."),
                                     QStringLiteral("Markdown作成が完了しました: "
                                                    "history_report.md"),
                                     capture.lines().value(1)}));
}

TEST(MarkdownReport, HistoryWithoutRecordsSaysSo)
{
    EXPECT_EQ(build_history_markdown({}, QStringLiteral(".")),
              QStringLiteral("# 履歴表示\n\n条件に一致する履歴はありません。\n"));
}

} // namespace
