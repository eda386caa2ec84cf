#include "capture/png_writer.h"
#include "core/diagnostics.h"
#include "fakes/fake_file_opener.h"
#include "report_fixture.h"
#include "reports/pdf_image.h"
#include "reports/pdf_report.h"
#include "reports/report_error.h"
#include "support/build_paths.h"
#include "support/qt_print.h"
#include "support/temp_cwd.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>
#include <png.h>
#include <zlib.h>

namespace {

constexpr double PT_PER_MM = 72 / 25.4;

// What a reader program printed on standard output; a failure of the program fails the test.
QString run_reader(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program << " " << arguments.join(' ') << ": "
                      << QString::fromUtf8(process.readAllStandardError()) << process.errorString();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The rows of a table that a Poppler tool prints under a line of dashes, split at blanks.
QList<QStringList> table_rows(const QString &output)
{
    QList<QStringList> rows;
    bool body = false;
    for (const QString &line : output.split(u'\n')) {
        if (line.startsWith(QLatin1String("----"))) {
            body = true;
            continue;
        }
        if (body && !line.trimmed().isEmpty())
            rows.append(line.split(u' ', Qt::SkipEmptyParts));
    }
    return rows;
}

QString collapse_blanks(const QString &text)
{
    return text.simplified();
}

// The working directory's PDF, exported as the menu entry does.
void write_report()
{
    FakeFileOpener opener;
    ScopedDiagnosticCapture capture;
    export_pdf(opener);
    ASSERT_EQ(capture.lines().value(0), QStringLiteral("成功: history_report.pdf を作成しました。"))
        << capture.lines().join('\n');
    ASSERT_TRUE(QTest::qWaitFor([&] { return opener.answered == 1; }, 10000));
}

struct TracedImage
{
    int page = 0;
    QSize pixels;
    QRectF box; // points, from the page's top left
};

// Where MuPDF draws every image: its trace of each page's drawing operations.
QList<TracedImage> traced_images(const QString &pdf)
{
    QList<TracedImage> images;
    int page = 0;
    static const QRegularExpression page_start(QStringLiteral("<page number=\"(\\d+)\""));
    static const QRegularExpression fill_image(
        QStringLiteral("<fill_image .*transform=\"([-0-9. ]+)\".*width=\"(\\d+)\" "
                       "height=\"(\\d+)\""));
    for (const QString &line : run_reader("mutool", {"trace", pdf}).split(u'\n')) {
        if (const QRegularExpressionMatch m = page_start.match(line); m.hasMatch())
            page = m.captured(1).toInt();
        if (const QRegularExpressionMatch m = fill_image.match(line); m.hasMatch()) {
            const QStringList t = m.captured(1).split(u' ', Qt::SkipEmptyParts);
            if (t.size() != 6)
                continue;
            // The unit square through the matrix, in MuPDF's top-down page space.
            const QPointF a(t[4].toDouble(), t[5].toDouble());
            const QPointF b(a.x() + t[0].toDouble() + t[2].toDouble(),
                            a.y() + t[1].toDouble() + t[3].toDouble());
            images.append({page, QSize(m.captured(2).toInt(), m.captured(3).toInt()),
                           QRectF(a, b).normalized()});
        }
    }
    return images;
}

struct Picture
{
    const char *seq;
    const char *caption;
    QSize size;
    QColor fill;
};

// A history out of number order, with a record without picture, a number past 999, markup in a
// caption, a picture taller than a page and a whole-desktop one.
const Picture PICTURES[] = {
    {"003", "保存 (S) <b>&amp;</b>", {33, 17}, QColor(230, 200, 20)},
    {"001", "ファイル (F)", {80, 30}, QColor(220, 40, 40)},
    {"1000", "四桁の番号", {200, 100}, QColor(40, 160, 60)},
    {"002", "画像なし", {}, {}},
    {"004", "縦長", {60, 3000}, QColor(40, 60, 220)},
    {"005", "全画面", {1920, 1080}, QColor(40, 200, 200)},
};
const char *const NUMBER_ORDER[] = {"001", "002", "003", "004", "005", "1000"};

const Picture &picture_of(const QString &seq)
{
    for (const Picture &p : PICTURES) {
        if (seq == QLatin1String(p.seq))
            return p;
    }
    return PICTURES[0];
}

QString heading_of(const Picture &p)
{
    return QStringLiteral("%1  %2  %3")
        .arg(QLatin1String(p.seq), QStringLiteral("L-Click"), QString::fromUtf8(p.caption));
}

class PdfReaders : public testing::Test
{
protected:
    void SetUp() override
    {
        QByteArray history;
        for (const Picture &p : PICTURES) {
            history +=
                heading_of(p).replace(QStringLiteral("  "), QStringLiteral("\t")).toUtf8() + '\n';
            if (!p.size.isEmpty()) {
                ASSERT_TRUE(write_bytes(
                    QStringLiteral("history/%1_20250314093005.png").arg(QLatin1String(p.seq)),
                    framed_png(p.size, p.fill)));
            }
        }
        ASSERT_TRUE(write_bytes("history/history.txt", history));
        write_report();
        pdf = cwd.file("history_report.pdf");
    }

    TempWorkingDirectory cwd;
    QString pdf;
};

TEST_F(PdfReaders, PopplerFindsEveryHeadingInNumberOrder)
{
    const QString text =
        collapse_blanks(run_reader("pdftotext", {"-enc", "UTF-8", pdf, QStringLiteral("-")}));
    qsizetype from = 0;
    for (const char *seq : NUMBER_ORDER) {
        QString expected = collapse_blanks(heading_of(picture_of(seq)));
        const qsizetype at = text.indexOf(expected, from);
        EXPECT_GE(at, 0) << expected << " after " << from << " in " << text;
        if (at >= 0)
            from = at + expected.size();
        if (QLatin1String(seq) == QLatin1String("002")) {
            EXPECT_EQ(text.indexOf(QStringLiteral("（画像が見つかりません）"), from), from + 1)
                << "the placeholder follows its heading";
        }
    }
}

TEST_F(PdfReaders, PopplerListsOneLosslessImagePerPictureAtItsPixelSize)
{
    const QList<QStringList> rows = table_rows(run_reader("pdfimages", {"-list", pdf}));
    QList<QSize> expected;
    for (const char *seq : NUMBER_ORDER) {
        if (!picture_of(seq).size.isEmpty())
            expected.append(picture_of(seq).size);
    }
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].join(' '));
        ASSERT_GE(rows[i].size(), 9);
        EXPECT_EQ(rows[i][2], "image");
        EXPECT_EQ(QSize(rows[i][3].toInt(), rows[i][4].toInt()), expected[i]);
        EXPECT_EQ(rows[i][5], "rgb");
        EXPECT_EQ(rows[i][7], "8");
        EXPECT_EQ(rows[i][8], "image") << "Flate, not JPEG";
    }
}

TEST_F(PdfReaders, EveryFontIsAnEmbeddedSubsetWithItsUnicodeMap)
{
    const QList<QStringList> rows = table_rows(run_reader("pdffonts", {pdf}));
    ASSERT_FALSE(rows.isEmpty());
    for (const QStringList &row : rows) {
        SCOPED_TRACE(row.join(' '));
        ASSERT_GE(row.size(), 7);
        EXPECT_TRUE(row[0].contains(u'+')) << "a subset's name carries a tag";
        // The last five columns: emb sub uni object ID.
        EXPECT_EQ(row[row.size() - 5], "yes");
        EXPECT_EQ(row[row.size() - 4], "yes");
        EXPECT_EQ(row[row.size() - 3], "yes");
    }
}

TEST_F(PdfReaders, MuPdfShowsOneBookmarkPerRecordAtItsHeading)
{
    QStringList titles;
    QList<int> pages;
    static const QRegularExpression entry(
        QStringLiteral("^\\|\\t\"((?:[^\"\\\\]|\\\\.)*)\"\\t#page=(\\d+)"));
    for (const QString &line : run_reader("mutool", {"show", pdf, "outline"}).split(u'\n')) {
        if (const QRegularExpressionMatch m = entry.match(line); m.hasMatch()) {
            titles.append(m.captured(1).replace(QRegularExpression(QStringLiteral("\\\\(.)")),
                                                QStringLiteral("\\1")));
            pages.append(m.captured(2).toInt());
        }
    }
    QStringList expected;
    for (const char *seq : NUMBER_ORDER)
        expected.append(heading_of(picture_of(seq)));
    EXPECT_EQ(titles, expected);

    // A bookmark leads to the page its picture is on, unless the heading alone ended a page.
    const QList<TracedImage> images = traced_images(pdf);
    qsizetype image = 0;
    for (qsizetype i = 0; i < titles.size() && i < pages.size(); ++i) {
        if (picture_of(NUMBER_ORDER[i]).size.isEmpty())
            continue;
        ASSERT_LT(image, images.size());
        EXPECT_EQ(pages[i], images[image++].page) << titles[i];
    }
}

TEST_F(PdfReaders, PicturesAreAtMost150MmWideNeverEnlargedAndWithinOnePage)
{
    const QList<TracedImage> images = traced_images(pdf);
    const QRectF text_area(25 * PT_PER_MM, 30 * PT_PER_MM, 160 * PT_PER_MM, 242 * PT_PER_MM);
    QList<QSize> expected;
    for (const char *seq : NUMBER_ORDER) {
        if (!picture_of(seq).size.isEmpty())
            expected.append(picture_of(seq).size);
    }
    ASSERT_EQ(images.size(), expected.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const TracedImage &image = images[i];
        SCOPED_TRACE(testing::Message() << image.pixels.width() << "x" << image.pixels.height());
        EXPECT_EQ(image.pixels, expected[i]);
        const QSizeF mm = image.box.size() / PT_PER_MM;
        EXPECT_LE(mm.width(), 150.01);
        EXPECT_LE(mm.width() / image.pixels.width(), 0.2001) << "at most 0.2 mm per pixel";
        EXPECT_NEAR(mm.width() / mm.height(), double(image.pixels.width()) / image.pixels.height(),
                    0.01);
        EXPECT_TRUE(text_area.adjusted(-0.01, -0.01, 0.01, 0.01).contains(image.box))
            << image.box.x() << "," << image.box.y() << " " << image.box.width() << "x"
            << image.box.height();
    }
    // Small pictures at exactly 0.2 mm per pixel, a wide one at 150 mm, a tall one shrunk.
    EXPECT_NEAR(images[0].box.width() / PT_PER_MM, 16, 0.01);
    EXPECT_NEAR(images[1].box.width() / PT_PER_MM, 6.6, 0.01);
    EXPECT_LT(images[2].box.width() / PT_PER_MM, 12);
    EXPECT_NEAR(images[3].box.width() / PT_PER_MM, 150, 0.01);
    EXPECT_NEAR(images[4].box.width() / PT_PER_MM, 40, 0.01);
}

// Poppler draws page 1: record 001's picture sits at the left margin below its heading, at 16 x 6
// mm, where MuPDF's trace places it.
TEST_F(PdfReaders, PopplerDrawsTheFirstPictureWhereItBelongs)
{
    const int dpi = 100;
    run_reader("pdftoppm", {"-png", "-r", QString::number(dpi), "-f", "1", "-l", "1", "-singlefile",
                            pdf, cwd.file("page")});
    const QImage page(cwd.file("page.png"));
    ASSERT_FALSE(page.isNull());
    const QColor fill = picture_of("001").fill;
    QRect box;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (std::abs(c.red() - fill.red()) < 30 && std::abs(c.green() - fill.green()) < 30 &&
                std::abs(c.blue() - fill.blue()) < 30)
                box |= QRect(x, y, 1, 1);
        }
    }
    const double px_per_pt = dpi / 72.0;
    const QRectF traced = traced_images(pdf).value(0).box;
    // The fill is the inner 78 x 28 of the framed 80 x 30 picture.
    const double pixel = traced.width() / 80 * px_per_pt;
    EXPECT_NEAR(box.left(), traced.left() * px_per_pt + pixel, 1.5);
    EXPECT_NEAR(box.top(), traced.top() * px_per_pt + pixel, 1.5);
    EXPECT_NEAR(box.width(), 78 * pixel, 2);
    EXPECT_NEAR(box.height(), 28 * pixel, 2);
    EXPECT_NEAR(traced.left(), 25 * PT_PER_MM, 0.01);
    EXPECT_GT(traced.top(), 30 * PT_PER_MM + 16) << "below a heading of 16 pt";
    EXPECT_LT(traced.top(), 30 * PT_PER_MM + 40);
}

// A PNG written with libpng's own settings, for kinds Qt does not write.
QByteArray libpng_bytes(const QImage &rgba, bool interlaced)
{
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<QByteArray *>(png_get_io_ptr(p))
                ->append(reinterpret_cast<const char *>(data), qsizetype(length));
        },
        [](png_structp) {});
    png_set_IHDR(png, info, png_uint_32(rgba.width()), png_uint_32(rgba.height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const QImage rows = rgba.convertToFormat(QImage::Format_RGBA8888);
    std::vector<png_bytep> pointers;
    for (int y = 0; y < rows.height(); ++y)
        pointers.push_back(const_cast<png_bytep>(rows.constScanLine(y)));
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

QByteArray qt_png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage noise(QSize size, QImage::Format format, quint32 seed)
{
    QImage image(size, QImage::Format_RGBA64);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            image.setPixelColor(
                x, y,
                QColor::fromRgba64(quint16(random.bounded(65536)), quint16(random.bounded(65536)),
                                   quint16(random.bounded(65536)), quint16(random.bounded(65536))));
        }
    }
    return image.convertToFormat(format);
}

// What a capture mostly holds: flat panels, frames and short runs of dark "glyphs", which zlib
// compresses far better at its default level than at the capture writer's fastest.
QImage window_like(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(240, 240, 240));
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (x % 97 == 0 || y % 41 == 0)
                image.setPixel(x, y, qRgb(160, 160, 170));
            else if ((y % 41) > 12 && (y % 41) < 26 && ((x * 7 + y * 3) % 11) < 3)
                image.setPixel(x, y, qRgb(20, 20, 30 + x % 5));
        }
    }
    return image;
}

// The zlib stream of a PNG's image data inflated: its rows, each led by its filter byte.
QByteArray inflated(const QByteArray &stream, qsizetype size)
{
    QByteArray prefixed(4, Qt::Uninitialized);
    qToBigEndian(quint32(size), prefixed.data());
    return qUncompress(prefixed + stream);
}

// Where an image that Poppler extracted differs from the PNG, in its colour or, as a soft mask,
// in its alpha; empty when it does not.
QString first_difference(const QImage &extracted, const QImage &source, bool alpha, int shift)
{
    if (extracted.size() != source.size())
        return QStringLiteral("size %1x%2").arg(extracted.width()).arg(extracted.height());
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgba64 e = extracted.pixelColor(x, y).rgba64();
            const QRgba64 s = source.pixelColor(x, y).rgba64();
            const QList<quint16> got =
                alpha ? QList<quint16>{e.red()} : QList<quint16>{e.red(), e.green(), e.blue()};
            const QList<quint16> want =
                alpha ? QList<quint16>{s.alpha()} : QList<quint16>{s.red(), s.green(), s.blue()};
            for (qsizetype i = 0; i < got.size(); ++i) {
                if (got[i] >> shift != want[i] >> shift)
                    return QStringLiteral("%1,%2: %3 instead of %4")
                        .arg(x)
                        .arg(y)
                        .arg(got[i], 0, 16)
                        .arg(want[i], 0, 16);
            }
        }
    }
    return QString();
}

// Every kind of PNG comes out of the PDF with its own pixels: Poppler extracts each image (and
// each soft mask) and they equal the PNG decoded.
TEST(PdfReport, PicturesKeepThePngsPixels)
{
    struct Case
    {
        const char *name;
        QByteArray png;
        bool alpha;
        bool sixteen_bits = false;
    };
    QImage palette(37, 11, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(1, 2, 3), qRgb(250, 250, 250)});
    QImage palette_alpha = palette;
    palette_alpha.setColorTable(
        {qRgba(255, 0, 0, 255), qRgba(0, 128, 0, 10), qRgba(1, 2, 3, 0), qRgb(250, 250, 250)});
    for (int y = 0; y < palette.height(); ++y) {
        for (int x = 0; x < palette.width(); ++x) {
            palette.setPixel(x, y, uint((x * 7 + y * 3) % 4));
            palette_alpha.setPixel(x, y, uint((x * 7 + y * 3) % 4));
        }
    }
    const QSize size(61, 23);
    const Case cases[] = {
        {"RGB from the capture writer", *encode_png(noise(size, QImage::Format_RGB32, 1)), false},
        {"RGB from the capture writer, compressed again", *encode_png(window_like({300, 80})),
         false},
        {"RGB from Qt", qt_png(noise(size, QImage::Format_RGB32, 2)), false},
        {"palette", qt_png(palette), false},
        {"palette with transparency", qt_png(palette_alpha), true},
        {"grey", qt_png(noise(size, QImage::Format_Grayscale8, 3)), false},
        {"grey, 16 bits", qt_png(noise(size, QImage::Format_Grayscale16, 4)), false, true},
        {"RGB, 16 bits", qt_png(noise(size, QImage::Format_RGBX64, 5)), false, true},
        {"RGBA", qt_png(noise(size, QImage::Format_ARGB32, 6)), true},
        {"RGBA, 16 bits", qt_png(noise(size, QImage::Format_RGBA64, 7)), true, true},
        {"interlaced RGBA", libpng_bytes(noise(size, QImage::Format_ARGB32, 8), true), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingDirectory cwd;
        ASSERT_TRUE(write_bytes("history/history.txt", "001\tL-Click\tOK\n"));
        ASSERT_TRUE(write_bytes("history/001_20250314093005.png", c.png));
        write_report();
        const QString pdf = cwd.file("history_report.pdf");
        const QList<QStringList> rows = table_rows(run_reader("pdfimages", {"-list", pdf}));
        ASSERT_EQ(rows.size(), c.alpha ? 2 : 1);
        EXPECT_EQ(rows[0][2], "image");
        EXPECT_EQ(rows[0][8], "image") << "Flate, not JPEG";
        if (c.alpha) {
            EXPECT_EQ(rows[1][2], "smask");
        }

        const QImage source(cwd.file("history/001_20250314093005.png"));
        ASSERT_FALSE(source.isNull());
        QImage color;
        QImage mask;
        if (!c.sixteen_bits) {
            run_reader("pdfimages", {"-png", pdf, cwd.file("out")});
            color.load(cwd.file("out-000.png"));
            mask.load(cwd.file("out-001.png"));
        } else {
            // Poppler 22.12 extracts 16-bit samples from 0xff00 up as 0 (seen here); MuPDF
            // extracts them right, with 8 bits, each image and soft mask on its own.
            QProcess mutool;
            mutool.setWorkingDirectory(cwd.path());
            mutool.start("mutool", {"extract", pdf});
            ASSERT_TRUE(mutool.waitForFinished(60000));
            for (const QString &name : QDir(cwd.path()).entryList({"image-*.png"})) {
                const QImage image(cwd.file(name));
                (image.isGrayscale() && c.alpha ? mask : color) = image;
            }
        }
        // Compared at the 8 bits that the readers hand on for 16-bit samples.
        const int shift = c.sixteen_bits ? 8 : 0;
        EXPECT_EQ(first_difference(color, source, false, shift), QString());
        if (c.alpha) {
            EXPECT_EQ(first_difference(mask, source, true, shift), QString());
        }
    }
}

// The capture writer's stream is compressed again at zlib's default level for a small picture,
// where it saves bytes, and taken as it is for a large one, where it would take long.
TEST(PdfImage, SmallCapturesAreCompressedAgainLargeOnesTakenAsTheyAre)
{
    enum Outcome
    {
        CompressedAgain,
        TakenAsIs,
        NeverLarger
    };
    struct Case
    {
        const char *name;
        QImage image;
        Outcome outcome;
    };
    const Case cases[] = {
        {"a click's box", window_like({120, 40}), CompressedAgain},
        {"a window", window_like({800, 400}), CompressedAgain},
        {"rows of more than a MiB", window_like({1920, 200}), TakenAsIs},
        {"noise, which zlib cannot make smaller", noise({300, 40}, QImage::Format_RGB32, 9),
         NeverLarger},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingDirectory cwd;
        const QByteArray png = *encode_png(c.image);
        ASSERT_TRUE(write_bytes("a.png", png));
        const PdfImage image = load_pdf_image("a.png");
        EXPECT_EQ(image.colors, 3);
        EXPECT_EQ(image.bits_per_component, 8);
        EXPECT_FALSE(image.has_alpha);
        EXPECT_TRUE(image.same_format(describe_pdf_image("a.png")));
        // The IDAT chunks' data, as the file holds it.
        QByteArray stream;
        for (qsizetype idat = png.indexOf("IDAT"); idat > 4; idat = png.indexOf("IDAT", idat + 4)) {
            stream += png.mid(idat + 4, qFromBigEndian<quint32>(png.constData() + idat - 4));
        }
        ASSERT_FALSE(stream.isEmpty());
        switch (c.outcome) {
        case CompressedAgain:
            EXPECT_LT(image.samples.size(), stream.size() * 9 / 10);
            break;
        case TakenAsIs:
            EXPECT_EQ(image.samples, stream);
            break;
        case NeverLarger:
            EXPECT_LE(image.samples.size(), stream.size());
            break;
        }
        const qsizetype rows = (1 + 3 * qsizetype(c.image.width())) * c.image.height();
        const QByteArray expected = inflated(stream, rows);
        ASSERT_EQ(expected.size(), rows);
        EXPECT_TRUE(inflated(image.samples, rows) == expected) << "the same filtered rows";
    }
}

TEST(PdfImage, DamagedFilesAreRefusedWithTheirNameAndReason)
{
    const QByteArray good = *encode_png(noise({50, 20}, QImage::Format_RGB32, 10));
    const qsizetype idat = good.indexOf("IDAT");
    // An altered byte inside the compressed data, its checksum made to match again.
    QByteArray bad_stream = good;
    bad_stream[idat + 20] = char(bad_stream[idat + 20] ^ 0x55);
    {
        const quint32 length = quint32(quint8(good[idat - 4])) << 24 |
                               quint32(quint8(good[idat - 3])) << 16 |
                               quint32(quint8(good[idat - 2])) << 8 | quint8(good[idat - 1]);
        uLong crc = crc32(0, reinterpret_cast<const Bytef *>(bad_stream.constData() + idat),
                          uInt(length + 4));
        for (int i = 0; i < 4; ++i)
            bad_stream[idat + 4 + qsizetype(length) + i] = char(crc >> (24 - 8 * i));
    }
    QByteArray bad_crc = good;
    bad_crc[idat + 20] = char(bad_crc[idat + 20] ^ 0x55);
    const std::pair<const char *, QByteArray> cases[] = {
        {"PNG の署名がありません", "GIF89a"},
        {"PNG の署名がありません", QByteArray()},
        {"ファイルが途中で切れています", good.left(good.size() / 2)},
        {"IDAT チャンクのチェックサムが合いません", bad_crc},
        {"画像データが壊れています", bad_stream},
    };
    TempWorkingDirectory cwd;
    for (const auto &[reason, bytes] : cases) {
        SCOPED_TRACE(reason);
        ASSERT_TRUE(write_bytes("bad.png", bytes));
        try {
            load_pdf_image("bad.png");
            ADD_FAILURE() << "no error";
        } catch (const ReportError &e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.startsWith(QStringLiteral("bad.png: PNG 画像として読めません (")))
                << message;
            EXPECT_TRUE(message.contains(QString::fromUtf8(reason)) ||
                        QString::fromUtf8(reason) == QStringLiteral("画像データが壊れています"))
                << message;
        }
    }
}

TEST(PdfReport, PictureSizeRules)
{
    struct Case
    {
        QSize pixels;
        double max_height;
        QSizeF mm;
    };
    const Case cases[] = {
        {{80, 30}, 200, {16, 6}},       {{750, 100}, 200, {150, 20}},
        {{749, 100}, 200, {149.8, 20}}, {{1920, 1080}, 200, {150, 84.375}},
        {{60, 3000}, 200, {4, 200}},    {{1920, 1080}, 42.1875, {75, 42.1875}},
        {{1, 1}, 200, {0.2, 0.2}},      {{0, 10}, 200, {}},
    };
    for (const Case &c : cases) {
        const QSizeF mm = pdf_picture_size_mm(c.pixels, c.max_height);
        EXPECT_NEAR(mm.width(), c.mm.width(), 1e-9) << c.pixels.width() << "x" << c.pixels.height();
        EXPECT_NEAR(mm.height(), c.mm.height(), 1e-9)
            << c.pixels.width() << "x" << c.pixels.height();
    }
}

// With no Japanese font known to fontconfig the PDF is not written, and the message says why.
TEST(PdfReport, WithoutAJapaneseFontTheReportSaysWhy)
{
    TempWorkingDirectory cwd;
    ASSERT_TRUE(write_bytes("history/history.txt", "001\tL-Click\tOK\n"));
    ASSERT_TRUE(write_bytes("fonts.conf", "<?xml version=\"1.0\"?><fontconfig><cachedir>" +
                                              QFile::encodeName(cwd.file("cache")) +
                                              "</cachedir></fontconfig>"));
    QProcess fixture;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FONTCONFIG_FILE", cwd.file("fonts.conf"));
    fixture.setProcessEnvironment(environment);
    fixture.start(build_paths::report_files_fixture(), {cwd.path(), "pdf"});
    ASSERT_TRUE(fixture.waitForFinished(60000));
    EXPECT_EQ(fixture.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(fixture.readAllStandardError())
                    .contains(QStringLiteral("日本語の文字を持つフォントが見つかりません")));
    EXPECT_FALSE(QFile::exists("history_report.pdf"));
}

TEST(PdfReport, HistoryWithoutRecordsSaysSo)
{
    TempWorkingDirectory cwd;
    ASSERT_TRUE(write_bytes("history/history.txt", "note\n"));
    write_report();
    const QString text = run_reader(
        "pdftotext", {"-enc", "UTF-8", cwd.file("history_report.pdf"), QStringLiteral("-")});
    EXPECT_EQ(text.trimmed(), QStringLiteral("条件に一致する履歴はありません。"));
}

} // namespace
