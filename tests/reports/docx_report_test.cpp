#include "core/diagnostics.h"
#include "docx_consumers.h"
#include "fakes/fake_file_opener.h"
#include "report_fixture.h"
#include "reports/docx_report.h"
#include "reports/docx_writer.h"
#include "support/qt_print.h"
#include "support/temp_cwd.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct ExpectedPicture
{
    qint64 cx, cy;
    QByteArray bytes;
};

struct ExpectedParagraph
{
    QString style;
    QString text;
    std::optional<ExpectedPicture> picture;
    bool placeholder = false;
};

QString sha1_hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

void expect_paragraphs(const QJsonObject &document, const std::vector<ExpectedParagraph> &expected)
{
    ASSERT_FALSE(document.contains(QStringLiteral("error")))
        << document.value(QStringLiteral("error")).toString().toStdString();
    const QJsonArray paragraphs = document.value(QStringLiteral("paragraphs")).toArray();
    ASSERT_EQ(paragraphs.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "paragraph " << i);
        const QJsonObject p = paragraphs[qsizetype(i)].toObject();
        const ExpectedParagraph &e = expected[i];
        EXPECT_EQ(p.value(QStringLiteral("style")).toString(), e.style);
        EXPECT_EQ(p.value(QStringLiteral("text")).toString(), e.text);
        const QJsonArray pictures = p.value(QStringLiteral("pictures")).toArray();
        ASSERT_EQ(pictures.size(), e.picture ? 1 : 0);
        if (e.picture) {
            const QJsonObject picture = pictures[0].toObject();
            EXPECT_EQ(picture.value(QStringLiteral("cx")).toInteger(), e.picture->cx);
            EXPECT_EQ(picture.value(QStringLiteral("cy")).toInteger(), e.picture->cy);
            EXPECT_EQ(picture.value(QStringLiteral("content_type")).toString(), "image/png");
            EXPECT_EQ(picture.value(QStringLiteral("sha1")).toString(), sha1_hex(e.picture->bytes))
                << "embedded bytes unchanged";
        }
        if (e.placeholder) {
            const QJsonArray runs = p.value(QStringLiteral("runs")).toArray();
            ASSERT_EQ(runs.size(), 1);
            const QJsonObject run = runs[0].toObject();
            EXPECT_EQ(run.value(QStringLiteral("text")).toString(),
                      QStringLiteral("（画像が見つかりません）"));
            EXPECT_EQ(run.value(QStringLiteral("italic")).toBool(), true);
            EXPECT_EQ(run.value(QStringLiteral("color")).toString(), "969696");
        }
    }
}

const qint64 WIDTH = 5400000;

TEST(DocxReport, PythonDocxReadsAHeadingPerRecordAndItsPicture)
{
    TempWorkingDirectory cwd;
    const QByteArray small = framed_png({80, 30}, Qt::red);
    const QByteArray screen = framed_png({1920, 1080}, Qt::blue);
    const QByteArray other = framed_png({80, 30}, Qt::green);
    const QByteArray odd = framed_png({33, 17}, Qt::yellow);
    ASSERT_TRUE(write_bytes("history/history.txt", "001\tL-Click\tOK\r\n"
                                                   "002\tR-Click\t<全画面> & \"quotes\"\n"
                                                   "003\tL-Click\t\n"
                                                   "note line\n"
                                                   "004\tL-Click\ta\tb\tc\n"
                                                   "1000\tL-Click\t四桁\n"
                                                   "006\tR-Click\t大文字\n"
                                                   "007\tL-Click\tbell\x01 vt\x0b esc\x1b end\n"));
    for (const auto &[name, bytes] :
         {std::pair{"001_20250314093005.png", small}, std::pair{"002_20250314093010.png", screen},
          std::pair{"004_20250314093020.png", small}, std::pair{"1000_20250314093025.png", other},
          std::pair{"006_20250314093030.PNG", odd}, std::pair{"007_20250314093035.png", small}})
        ASSERT_TRUE(write_bytes(QStringLiteral("history/") + QLatin1String(name), bytes));

    FakeFileOpener opener;
    ScopedDiagnosticCapture capture;
    export_docx(opener);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opener.answered == 1; }, 2000));

    const auto heading = [](const QString &text) {
        return ExpectedParagraph{QStringLiteral("Heading 1"), text, std::nullopt, false};
    };
    const auto picture = [](const QByteArray &bytes, qint64 cy) {
        return ExpectedParagraph{QStringLiteral("Normal"), QString(),
                                 ExpectedPicture{WIDTH, cy, bytes}, false};
    };
    const ExpectedParagraph placeholder{
        QStringLiteral("Normal"), QStringLiteral("（画像が見つかりません）"), std::nullopt, true};
    expect_paragraphs(read_with_python_docx("history_report.docx"),
                      {
                          heading(QStringLiteral("001  L-Click  OK")),
                          picture(small, 2025000),
                          heading(QStringLiteral("002  R-Click  <全画面> & \"quotes\"")),
                          picture(screen, 3037500),
                          heading(QStringLiteral("003  L-Click  ")),
                          placeholder,
                          heading(QStringLiteral("004  L-Click  a  b  c")),
                          picture(small, 2025000),
                          heading(QStringLiteral("1000  L-Click  四桁")),
                          picture(other, 2025000),
                          heading(QStringLiteral("006  R-Click  大文字")),
                          placeholder,
                          heading(QStringLiteral("007  L-Click  bell vt esc end")),
                          picture(small, 2025000),
                      });

    const QString absolute = cwd.file("history_report.docx");
    EXPECT_EQ(opener.paths, QStringList{absolute});
    EXPECT_EQ(capture.lines(),
              (QStringList{QStringLiteral("成功: history_report.docx を作成しました。"), absolute,
                           QStringLiteral("成功: history_report.docx をWordで開きました。")}));
}

TEST(DocxReport, HistoryWithoutRecordsGivesOneParagraph)
{
    TempWorkingDirectory cwd;
    ASSERT_TRUE(write_bytes("history/history.txt", "\nnote\n01\tL-Click\n"));
    FakeFileOpener opener;
    ScopedDiagnosticCapture capture;
    export_docx(opener);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opener.answered == 1; }, 2000));
    expect_paragraphs(read_with_python_docx("history_report.docx"),
                      {{QStringLiteral("Normal"),
                        QStringLiteral("条件に一致する履歴はありません。"), std::nullopt, false}});
}

TEST(DocxReport, MissingHistoryFileWritesNothing)
{
    TempWorkingDirectory cwd;
    FakeFileOpener opener;
    ScopedDiagnosticCapture capture;
    export_docx(opener);
    QTest::qWait(20);
    EXPECT_EQ(capture.lines(),
              QStringList{QStringLiteral("エラー: history/history.txt が見つかりません。")});
    EXPECT_FALSE(QFileInfo::exists("history_report.docx"));
    EXPECT_TRUE(opener.paths.isEmpty());
}

TEST(DocxReport, FailuresPrintOneLineAndOpenNothing)
{
    struct Case
    {
        const char *name;
        QByteArray history;
        QByteArray image; // as 001's image, when not empty
        bool output_is_a_folder;
    };
    const Case cases[] = {
        {"history not UTF-8", "001\tL-Click\t\xff\xfe\n", {}, false},
        {"picture not an image", "001\tL-Click\tOK\n", "not an image", false},
        {"save fails: a folder in the file's place", "001\tL-Click\tOK\n", {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingDirectory cwd;
        ASSERT_TRUE(write_bytes("history/history.txt", c.history));
        if (!c.image.isEmpty()) {
            ASSERT_TRUE(write_bytes("history/001_20250314093005.png", c.image));
        }
        if (c.output_is_a_folder)
            QDir().mkpath("history_report.docx");
        FakeFileOpener opener;
        ScopedDiagnosticCapture capture;
        export_docx(opener);
        QTest::qWait(20);
        const QStringList lines = capture.lines();
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Word作成中にエラーが発生しました: ")))
            << lines[0].toStdString();
        EXPECT_FALSE(QFileInfo(QStringLiteral("history_report.docx")).isFile());
        EXPECT_EQ(QDir().entryList({"history_report.docx*"}, QDir::Files), QStringList())
            << "no temporary file left";
        EXPECT_TRUE(opener.paths.isEmpty());
    }
}

TEST(DocxReport, AnExistingReportIsReplacedWholeNotRewrittenInPlace)
{
    TempWorkingDirectory cwd;
    ASSERT_TRUE(write_bytes("history/history.txt", "001\tL-Click\tOK\n"));
    ASSERT_TRUE(write_bytes("history_report.docx", "previous report"));
    // A second name for the old file: writing into the old file would change it too.
    ASSERT_EQ(::link("history_report.docx", "old_link"), 0);

    FakeFileOpener opener;
    ScopedDiagnosticCapture capture;
    export_docx(opener);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opener.answered == 1; }, 2000));
    EXPECT_EQ(TempWorkingDirectory::read("old_link"), "previous report");
    EXPECT_TRUE(TempWorkingDirectory::read("history_report.docx").startsWith("PK\x03\x04"));

    // A failed export leaves the report that is there untouched.
    const QByteArray saved = TempWorkingDirectory::read("history_report.docx");
    ASSERT_TRUE(write_bytes("history/history.txt", "001\tL-Click\t\xff\n"));
    export_docx(opener);
    EXPECT_EQ(TempWorkingDirectory::read("history_report.docx"), saved);
}

TEST(DocxWriter, TextIsEscapedAndCharactersXmlForbidsAreDropped)
{
    QTemporaryDir dir;
    DocxDocument document;
    QString heading = QStringLiteral("a<b>&c");
    heading += QChar(0x01);
    heading += QChar(0xD800); // a high surrogate without its pair
    heading += u'd';
    heading += QChar(0xFFFE);
    heading += QStringLiteral("😀");
    heading += QChar(0xDC00); // a low surrogate alone
    heading += QStringLiteral("e]]>");
    document.add_heading(heading, 1);
    const DocxDocument::RunRef run =
        document.add_run(document.add_paragraph(QStringLiteral("x\ty")), QStringLiteral("\x1f!"));
    document.set_color(run, {1, 2, 255});
    const QString path = dir.filePath(QStringLiteral("text.docx"));
    document.save(path);

    const QJsonObject read = read_with_python_docx(path);
    ASSERT_FALSE(read.contains(QStringLiteral("error")))
        << read.value(QStringLiteral("error")).toString().toStdString();
    const QJsonArray paragraphs = read.value(QStringLiteral("paragraphs")).toArray();
    ASSERT_EQ(paragraphs.size(), 2);
    EXPECT_EQ(paragraphs[0].toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral("a<b>&cd😀e]]>"));
    EXPECT_EQ(paragraphs[0].toObject().value(QStringLiteral("style")).toString(), "Heading 1");
    const QJsonObject second = paragraphs[1].toObject();
    EXPECT_EQ(second.value(QStringLiteral("text")).toString(), QStringLiteral("x\ty!"));
    EXPECT_EQ(
        second.value(QStringLiteral("runs")).toArray()[1].toObject().value("color").toString(),
        "0102FF");
}

TEST(DocxWriter, PictureHeightFollowsThePixelProportions)
{
    const std::tuple<int, int, qint64> cases[] = {
        {80, 30, 2025000}, {1920, 1080, 3037500}, {33, 17, 2781818}, {7, 3, 2314286},
        {3, 7, 12600000},  {1, 1, 5400000},       {65535, 1, 82},    {1, 65535, 353889000000},
    };
    for (const auto &[w, h, cy] : cases)
        EXPECT_EQ(proportional_height_emu(WIDTH, w, h), cy) << w << "x" << h;
}

// LibreOffice converts the document; the picture is on the first page, 150 mm wide.
TEST(DocxInLibreOffice, RendersThePictureOnTheFirstPage)
{
    TempWorkingDirectory cwd;
    const QColor fill(220, 40, 40);
    ASSERT_TRUE(write_bytes("history/history.txt", "001\tL-Click\tファイル (F)\n"
                                                   "002\tR-Click\t\n"));
    ASSERT_TRUE(write_bytes("history/001_20250314093005.png", framed_png({80, 30}, fill)));
    FakeFileOpener opener;
    ScopedDiagnosticCapture capture;
    export_docx(opener);
    ASSERT_TRUE(QFileInfo::exists("history_report.docx"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return opener.answered == 1; }, 2000));

    QString error;
    const QString pdf = convert_to_pdf(cwd.file("history_report.docx"), cwd.path(), &error);
    ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();

    const int dpi = 50;
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                    QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                    QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, cwd.file("page")});
    ASSERT_TRUE(pdftoppm.waitForFinished(60000));
    ASSERT_EQ(pdftoppm.exitCode(), 0);
    const QImage page(cwd.file("page.png"));
    ASSERT_FALSE(page.isNull());
    if (const QByteArray keep = qgetenv("TOREBINA_KEEP_RENDERED_PAGE"); !keep.isEmpty())
        page.save(QString::fromLocal8Bit(keep));

    // The bounding box of the picture's fill colour.
    QRect box;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (std::abs(c.red() - fill.red()) < 30 && std::abs(c.green() - fill.green()) < 30 &&
                std::abs(c.blue() - fill.blue()) < 30)
                box |= QRect(x, y, 1, 1);
        }
    }
    // 150 mm at the rendering's resolution; the inner 78 x 28 of the framed 80 x 30 image.
    const double width_px = 150 / 25.4 * dpi;
    EXPECT_NEAR(box.width(), width_px * 78 / 80, 3);
    EXPECT_NEAR(box.height(), width_px * 30 / 80 * 28 / 30, 3);
}

} // namespace
