#include "png_writer.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

namespace {

struct PngWriter
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    QByteArray out;
    QString error;

    PngWriter()
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &PngWriter::on_error, nullptr);
        if (png)
            info = png_create_info_struct(png);
    }
    ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
    PngWriter(const PngWriter &) = delete;
    PngWriter &operator=(const PngWriter &) = delete;

    static void on_error(png_structp png, png_const_charp message)
    {
        static_cast<PngWriter *>(png_get_error_ptr(png))->error = QString::fromUtf8(message);
        png_longjmp(png, 1);
    }
    static void on_write(png_structp png, png_bytep data, png_size_t length)
    {
        static_cast<PngWriter *>(png_get_io_ptr(png))
            ->out.append(reinterpret_cast<const char *>(data), qsizetype(length));
    }
    static void on_flush(png_structp) {}
};

// Runs the libpng calls; kept apart from objects with destructors because of setjmp.
bool encode_rows(PngWriter &w, const QImage &image, bool alpha)
{
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    png_set_write_fn(w.png, &w, &PngWriter::on_write, &PngWriter::on_flush);
    png_set_IHDR(w.png, w.info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(w.png, 1);
    png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(w.png, w.info);
    if (!alpha) {
        // RGB32 rows are B, G, R, X in memory on little-endian machines.
        png_set_filler(w.png, 0, PNG_FILLER_AFTER);
        png_set_bgr(w.png);
    }
    for (int y = 0; y < image.height(); ++y)
        png_write_row(w.png, image.constScanLine(y));
    png_write_end(w.png, w.info);
    return true;
}

} // namespace

std::optional<QByteArray> encode_png(const QImage &image, QString *error)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0) {
        if (error)
            *error = QStringLiteral("空の画像は保存できません");
        return std::nullopt;
    }
    const bool alpha = image.hasAlphaChannel();
    const QImage rows =
        image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB32);
    PngWriter writer;
    if (!writer.png || !writer.info || !encode_rows(writer, rows, alpha)) {
        if (error)
            *error = writer.error.isEmpty() ? QStringLiteral("PNG に変換できません") : writer.error;
        return std::nullopt;
    }
    return std::move(writer.out);
}
