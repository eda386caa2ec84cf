#include "capture/png_writer.h"

#include <QBuffer>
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
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888,
                                  QImage::Format_ARGB32, QImage::Format_RGBA8888}) {
        const QImage image = pattern(format);
        std::optional<QByteArray> bytes = encode_png(image);
        ASSERT_TRUE(bytes) << format;
        QBuffer buffer(&*bytes);
        QImageReader reader(&buffer, "png");
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.hasAlphaChannel(), image.hasAlphaChannel()) << format;
        const QImage::Format common =
            image.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
        EXPECT_EQ(back.convertToFormat(common), image.convertToFormat(common)) << format;
    }
}

TEST(PngWriter, NothingToEncodeSaysSo)
{
    QString error;
    EXPECT_FALSE(encode_png(QImage(), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
