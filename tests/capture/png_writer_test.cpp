#include "capture/png_writer.h"
#include "support/temp_cwd.h"
#include "support/tmpfs_mount.h"

#include <QImageReader>
#include <gtest/gtest.h>

namespace {

QImage pattern(QImage::Format format)
{
    QImage image(37, 11, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 7, y * 23, (x * y) % 256, 40 + x * 5));
    return image;
}

TEST(PngWriter, RoundTripsEveryPixel)
{
    TempWorkingDirectory cwd;
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888,
                                  QImage::Format_ARGB32, QImage::Format_RGBA8888}) {
        const QImage image = pattern(format);
        const QString path = cwd.file(QStringLiteral("out%1.png").arg(int(format)));
        ASSERT_TRUE(write_png_file(image, path)) << format;
        QImageReader reader(path);
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.hasAlphaChannel(), image.hasAlphaChannel()) << format;
        const QImage::Format common =
            image.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
        EXPECT_EQ(back.convertToFormat(common), image.convertToFormat(common)) << format;
    }
}

TEST(PngWriter, Failures)
{
    TempWorkingDirectory cwd;
    QString error;
    EXPECT_FALSE(
        write_png_file(pattern(QImage::Format_RGB32), cwd.file("no/such/dir/a.png"), &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(encode_png(QImage(), &error));
    EXPECT_FALSE(error.isEmpty());

    // A file of that name is not the program's to overwrite.
    TempWorkingDirectory::write(cwd.file("taken.png"), "someone's file");
    error.clear();
    EXPECT_FALSE(write_png_file(pattern(QImage::Format_RGB32), cwd.file("taken.png"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(TempWorkingDirectory::read(cwd.file("taken.png")), "someone's file");
}

// A full disk, for real: an image is written whole or not at all, never left cut or empty.
TEST(PngWriter, AFullDiskLeavesNoImage)
{
    TmpfsMount disk("64k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure().toStdString();
    // Noise does not compress.
    QImage noise(200, 200, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            noise.setPixel(x, y, state >> 8);
        }
    const std::optional<QByteArray> bytes = encode_png(noise);
    ASSERT_TRUE(bytes);
    ASSERT_GT(bytes->size(), 64 * 1024) << "the image must not fit";
    QString error;
    EXPECT_FALSE(write_png_file(noise, disk.file("big.png"), &error));
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << error.toStdString();
    ASSERT_TRUE(disk.fill("filler"));
    EXPECT_FALSE(write_png_file(pattern(QImage::Format_RGB32), disk.file("small.png"), &error));
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), QStringList{"filler"});
}

} // namespace
