#include "pdf_image.h"

#include "report_error.h"

#include <QFile>
#include <QtEndian>
#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>
#include <zlib.h>

namespace {

constexpr int PNG_GREY = 0;
constexpr int PNG_RGB = 2;
constexpr int PNG_PALETTE = 3;
const QByteArray SIGNATURE = QByteArrayLiteral("\x89PNG\r\n\x1a\n");

[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw ReportError(path + QStringLiteral(": PNG 画像として読めません (") + reason +
                      QStringLiteral(")"));
}

struct PngChunks
{
    int width = 0;
    int height = 0;
    int bit_depth = 0;
    int color_type = 0;
    bool interlaced = false;
    bool has_transparency = false;
    QByteArray palette;
    QByteArray idat;
};

int channels_of(int color_type)
{
    switch (color_type) {
    case 0:
    case 3:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 0;
    }
}

bool valid_depth(int color_type, int depth)
{
    switch (color_type) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

void read_header(const QString &path, const QByteArray &data, PngChunks &png)
{
    if (data.size() != 13)
        fail(path, QStringLiteral("IHDR チャンクがありません"));
    const quint32 w = qFromBigEndian<quint32>(data.constData());
    const quint32 h = qFromBigEndian<quint32>(data.constData() + 4);
    png.bit_depth = quint8(data[8]);
    png.color_type = quint8(data[9]);
    png.interlaced = data[12] == 1;
    if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff || data[10] != 0 || data[11] != 0 ||
        quint8(data[12]) > 1 || !valid_depth(png.color_type, png.bit_depth))
        fail(path, QStringLiteral("IHDR の値が不正です"));
    png.width = int(w);
    png.height = int(h);
}

// Every chunk's length and checksum are checked: a truncated or altered file stops here.
PngChunks read_chunks(const QString &path, const QByteArray &bytes)
{
    if (bytes.size() < 8 || !bytes.startsWith(SIGNATURE))
        fail(path, QStringLiteral("PNG の署名がありません"));
    PngChunks png;
    qsizetype pos = 8;
    bool seen_header = false;
    while (true) {
        if (bytes.size() - pos < 12)
            fail(path, QStringLiteral("ファイルが途中で切れています"));
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + pos);
        if (length > quint32(bytes.size() - pos - 12))
            fail(path, QStringLiteral("ファイルが途中で切れています"));
        const QByteArray type = bytes.mid(pos + 4, 4);
        const char *data = bytes.constData() + pos + 8;
        const quint32 stored_crc = qFromBigEndian<quint32>(data + length);
        const uLong crc =
            crc32(crc32(0, nullptr, 0),
                  reinterpret_cast<const Bytef *>(bytes.constData() + pos + 4), uInt(length + 4));
        if (crc != stored_crc)
            fail(path, QStringLiteral("%1 チャンクのチェックサムが合いません")
                           .arg(QString::fromLatin1(type)));
        pos += 12 + qsizetype(length);

        if (!seen_header) {
            if (type != "IHDR")
                fail(path, QStringLiteral("IHDR チャンクがありません"));
            read_header(path, QByteArray::fromRawData(data, length), png);
            seen_header = true;
        } else if (type == "PLTE") {
            png.palette = QByteArray(data, length);
        } else if (type == "tRNS") {
            png.has_transparency = true;
        } else if (type == "IDAT") {
            png.idat.append(data, length);
        } else if (type == "IEND") {
            break;
        }
    }
    if (png.idat.isEmpty())
        fail(path, QStringLiteral("画像データがありません"));
    if (png.color_type == PNG_PALETTE &&
        (png.palette.isEmpty() || png.palette.size() % 3 != 0 || png.palette.size() > 3 * 256))
        fail(path, QStringLiteral("パレットが不正です"));
    return png;
}

// The chunks up to the first image data, their data skipped but for the header and the palette;
// checksums are left to read_chunks.
PngChunks read_chunks_before_data(const QString &path, QFile &file)
{
    const QByteArray head = file.read(8 + 8 + 13 + 4);
    if (!head.startsWith(SIGNATURE))
        fail(path, QStringLiteral("PNG の署名がありません"));
    if (head.size() < 8 + 8 + 13 + 4)
        fail(path, QStringLiteral("ファイルが途中で切れています"));
    if (head.mid(12, 4) != "IHDR" || qFromBigEndian<quint32>(head.constData() + 8) != 13)
        fail(path, QStringLiteral("IHDR チャンクがありません"));
    PngChunks png;
    read_header(path, head.mid(16, 13), png);
    while (true) {
        const QByteArray chunk_head = file.read(8);
        if (chunk_head.size() < 8)
            fail(path, QStringLiteral("ファイルが途中で切れています"));
        const quint32 length = qFromBigEndian<quint32>(chunk_head.constData());
        const QByteArray type = chunk_head.mid(4);
        if (type == "IDAT" || type == "IEND")
            return png;
        if (type == "PLTE" && length <= 3 * 256) {
            png.palette = file.read(length);
            if (!file.skip(4))
                fail(path, QStringLiteral("ファイルが途中で切れています"));
            continue;
        }
        if (type == "tRNS")
            png.has_transparency = true;
        if (file.skip(qint64(length) + 4) != qint64(length) + 4)
            fail(path, QStringLiteral("ファイルが途中で切れています"));
    }
}

// Grey, RGB and palettes without transparency, not interlaced: a PDF reads these samples as the
// PNG holds them.
bool taken_as_is(const PngChunks &png)
{
    return !png.interlaced && !png.has_transparency &&
           (png.color_type == PNG_GREY || png.color_type == PNG_RGB ||
            png.color_type == PNG_PALETTE);
}

qint64 row_bytes(const PngChunks &png)
{
    return (qint64(png.width) * channels_of(png.color_type) * png.bit_depth + 7) / 8;
}

// A PDF reader trusts the stream as it is, so it must inflate to exactly the image's rows, each
// led by one of PNG's five filter types. The rows go to `rows` when it is given.
void check_rows(const QString &path, const PngChunks &png, QByteArray *rows)
{
    const qint64 stride = 1 + row_bytes(png);
    const qint64 expected = stride * png.height;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        fail(path, QStringLiteral("zlib を初期化できません"));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(png.idat.constData()));
    z.avail_in = uInt(png.idat.size());
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    if (rows)
        rows->reserve(expected);
    qint64 produced = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(buffer.data());
        z.avail_out = uInt(buffer.size());
        status = inflate(&z, Z_NO_FLUSH);
        const qint64 got = buffer.size() - qint64(z.avail_out);
        for (qint64 row_start = (stride - produced % stride) % stride; row_start < got;
             row_start += stride) {
            if (produced + row_start < expected && quint8(buffer[row_start]) > 4) {
                inflateEnd(&z);
                fail(path, QStringLiteral("行のフィルタが不正です"));
            }
        }
        produced += got;
        if (produced > expected || (status == Z_BUF_ERROR && z.avail_in == 0))
            break;
        if (rows)
            rows->append(buffer.constData(), got);
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END || produced != expected)
        fail(path, QStringLiteral("画像データが壊れています"));
}

struct PngDecoder
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    const QByteArray *bytes = nullptr;
    qsizetype offset = 0;
    QString error;
    // Here rather than in decode_rows: a longjmp out of it would skip a destructor.
    std::vector<png_bytep> rows;

    PngDecoder()
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &PngDecoder::on_error,
                                     &PngDecoder::on_warning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~PngDecoder() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    PngDecoder(const PngDecoder &) = delete;
    PngDecoder &operator=(const PngDecoder &) = delete;

    static void on_error(png_structp png, png_const_charp message)
    {
        static_cast<PngDecoder *>(png_get_error_ptr(png))->error = QString::fromUtf8(message);
        png_longjmp(png, 1);
    }
    static void on_warning(png_structp, png_const_charp) {}
    static void on_read(png_structp png, png_bytep out, png_size_t length)
    {
        auto *self = static_cast<PngDecoder *>(png_get_io_ptr(png));
        if (qsizetype(length) > self->bytes->size() - self->offset)
            png_error(png, "unexpected end of file");
        memcpy(out, self->bytes->constData() + self->offset, length);
        self->offset += qsizetype(length);
    }
};

struct DecodedRows
{
    int channels = 0;
    int bit_depth = 0;
    qint64 stride = 0;
    QByteArray pixels;
};

// The libpng calls, apart from objects with destructors because of setjmp.
bool decode_rows(PngDecoder &d, DecodedRows &out, int height)
{
    if (setjmp(png_jmpbuf(d.png)))
        return false;
    png_set_read_fn(d.png, &d, &PngDecoder::on_read);
    png_read_info(d.png, d.info);
    // Palettes, small grey depths and tRNS become plain samples with alpha; 16 bits stay.
    png_set_expand(d.png);
    png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);
    out.channels = png_get_channels(d.png, d.info);
    out.bit_depth = png_get_bit_depth(d.png, d.info);
    out.stride = qint64(png_get_rowbytes(d.png, d.info));
    out.pixels.resize(out.stride * height);
    d.rows.resize(size_t(height));
    for (int y = 0; y < height; ++y)
        d.rows[size_t(y)] = reinterpret_cast<png_bytep>(out.pixels.data()) + out.stride * y;
    png_read_image(d.png, d.rows.data());
    png_read_end(d.png, nullptr);
    return true;
}

QByteArray deflated(const QByteArray &data, int level)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray compressed(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(compressed.data()), &size,
                  reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()),
                  level) != Z_OK)
        throw ReportError(QStringLiteral("zlib で圧縮できません"));
    compressed.resize(qsizetype(size));
    return compressed;
}

// Rows of samples with PNG's Sub filter, compressed: what /Predictor 15 undoes.
QByteArray predicted_flate(const QByteArray &samples, qint64 stride, int height,
                           int bytes_per_pixel)
{
    QByteArray filtered((stride + 1) * height, Qt::Uninitialized);
    for (int y = 0; y < height; ++y) {
        const auto *in = reinterpret_cast<const quint8 *>(samples.constData()) + stride * y;
        auto *out = reinterpret_cast<quint8 *>(filtered.data()) + (stride + 1) * y;
        out[0] = 1;
        for (qint64 i = 0; i < stride; ++i)
            out[1 + i] = quint8(in[i] - (i >= bytes_per_pixel ? in[i - bytes_per_pixel] : 0));
    }
    return deflated(filtered, Z_DEFAULT_COMPRESSION);
}

PdfImage decode_anew(const QString &path, const QByteArray &bytes, const PngChunks &chunks)
{
    PngDecoder decoder;
    decoder.bytes = &bytes;
    DecodedRows rows;
    if (!decoder.png || !decoder.info || !decode_rows(decoder, rows, chunks.height))
        fail(path, decoder.error.isEmpty() ? QStringLiteral("libpng が読めません") : decoder.error);

    const bool has_alpha = rows.channels == 2 || rows.channels == 4;
    const int colors = has_alpha ? rows.channels - 1 : rows.channels;
    const int sample_bytes = rows.bit_depth / 8;
    PdfImage image;
    image.width = chunks.width;
    image.height = chunks.height;
    image.colors = colors;
    image.bits_per_component = rows.bit_depth;
    if (!has_alpha) {
        image.samples =
            predicted_flate(rows.pixels, rows.stride, chunks.height, colors * sample_bytes);
        return image;
    }
    const qint64 color_stride = qint64(chunks.width) * colors * sample_bytes;
    const qint64 alpha_stride = qint64(chunks.width) * sample_bytes;
    QByteArray color(color_stride * chunks.height, Qt::Uninitialized);
    QByteArray alpha(alpha_stride * chunks.height, Qt::Uninitialized);
    const int pixel_bytes = rows.channels * sample_bytes;
    for (int y = 0; y < chunks.height; ++y) {
        const char *in = rows.pixels.constData() + rows.stride * y;
        char *c = color.data() + color_stride * y;
        char *a = alpha.data() + alpha_stride * y;
        for (int x = 0; x < chunks.width; ++x) {
            const char *pixel = in + qint64(x) * pixel_bytes;
            memcpy(c + qint64(x) * colors * sample_bytes, pixel, size_t(colors * sample_bytes));
            memcpy(a + qint64(x) * sample_bytes, pixel + colors * sample_bytes,
                   size_t(sample_bytes));
        }
    }
    image.has_alpha = true;
    image.samples = predicted_flate(color, color_stride, chunks.height, colors * sample_bytes);
    image.alpha = predicted_flate(alpha, alpha_stride, chunks.height, sample_bytes);
    return image;
}

QByteArray read_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(path + QStringLiteral(": ") + file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ReportError(path + QStringLiteral(": ") + file.errorString());
    return bytes;
}

} // namespace

bool PdfImage::same_format(const PdfImage &other) const
{
    return width == other.width && height == other.height && colors == other.colors &&
           bits_per_component == other.bits_per_component && palette == other.palette &&
           has_alpha == other.has_alpha;
}

PdfImage describe_pdf_image(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(path + QStringLiteral(": ") + file.errorString());
    const PngChunks chunks = read_chunks_before_data(path, file);
    PdfImage image;
    image.width = chunks.width;
    image.height = chunks.height;
    if (taken_as_is(chunks)) {
        image.colors = chunks.color_type == PNG_RGB ? 3 : 1;
        image.bits_per_component = chunks.bit_depth;
        if (chunks.color_type == PNG_PALETTE)
            image.palette = chunks.palette;
        return image;
    }
    // As libpng's expansion delivers it: palettes become RGB, transparency an alpha channel.
    image.colors = chunks.color_type == PNG_GREY || chunks.color_type == 4 ? 1 : 3;
    image.bits_per_component = chunks.bit_depth == 16 ? 16 : 8;
    image.has_alpha = chunks.has_transparency || chunks.color_type == 4 || chunks.color_type == 6;
    return image;
}

PdfImage load_pdf_image(const QString &path)
{
    const QByteArray bytes = read_file(path);
    const PngChunks chunks = read_chunks(path, bytes);
    if (!taken_as_is(chunks))
        return decode_anew(path, bytes, chunks);
    // Captures write their PNGs at zlib's fastest. A small picture's rows are compressed again at
    // zlib's default level, a tenth of a millisecond for a click's box, which more than pays for
    // the bytes that a PDF's image object adds to each picture (its best level saved a further
    // 1 % in twice the time). A screen-sized picture keeps its stream: beside its megabytes the
    // object weighs nothing, and compressing them again would slow the export down.
    constexpr qint64 RECOMPRESSED_ROWS = 1 << 20;
    const bool small = (1 + row_bytes(chunks)) * chunks.height <= RECOMPRESSED_ROWS;
    QByteArray rows;
    check_rows(path, chunks, small ? &rows : nullptr);
    PdfImage image;
    image.width = chunks.width;
    image.height = chunks.height;
    image.colors = chunks.color_type == PNG_RGB ? 3 : 1;
    image.bits_per_component = chunks.bit_depth;
    if (chunks.color_type == PNG_PALETTE)
        image.palette = chunks.palette;
    image.samples = chunks.idat;
    if (small) {
        QByteArray again = deflated(rows, Z_DEFAULT_COMPRESSION);
        if (again.size() < image.samples.size())
            image.samples = std::move(again);
    }
    return image;
}
