#include "record_image.h"

#include "records/record_geometry.h"

#include <QGuiApplication>
#include <QImageReader>

namespace {

QImage read_image(const QString &path, QString *error)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = QStringLiteral("画像として読み込めません (%1)").arg(path);
    return image;
}

} // namespace

qreal screen_pixel_ratio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

RecordImage::RecordImage(const QImage &image)
{
    if (image.isNull())
        return;
    d = QSharedPointer<Data>::create();
    d->full = image;
    d->size = image.size();
}

RecordImage RecordImage::from_file(const QString &path)
{
    RecordImage picture;
    picture.d = QSharedPointer<Data>::create();
    picture.d->path = path;
    picture.d->pending = true;
    return picture;
}

RecordImage RecordImage::from_capture(const QImage &image, const QString &path)
{
    RecordImage picture(image);
    if (picture.d) {
        picture.d->path = path;
        picture.d->pending = true;
    }
    return picture;
}

const QString &RecordImage::path() const
{
    static const QString none;
    return d ? d->path : none;
}

QImage RecordImage::full(QString *error) const
{
    if (!d)
        return {};
    if (!d->full.isNull())
        return d->full;
    if (d->path.isEmpty())
        return {};
    return read_image(d->path, error);
}

QImage RecordImage::source() const
{
    if (!d)
        return {};
    // A picture held in memory that nobody makes a source for: it is small or a test's.
    if (d->source.isNull() && !d->pending && !d->full.isNull())
        d->source = make_thumbnail_source(d->full, thumbnail_source_box(screen_pixel_ratio()));
    return d->source;
}

const QImage &RecordImage::held() const
{
    static const QImage none;
    return d ? d->full : none;
}

void RecordImage::set_source(QSize size, const QImage &source)
{
    if (!d)
        return;
    d->size = size;
    d->source = source;
    d->pending = false;
    if (!d->path.isEmpty())
        d->full = QImage();
}

QSize thumbnail_source_box(qreal device_pixel_ratio)
{
    const QSize box = thumbnail_image_box(MAX_THUMB_HEIGHT);
    return {qRound(box.width() * device_pixel_ratio), qRound(box.height() * device_pixel_ratio)};
}

QImage make_thumbnail_source(const QImage &image, QSize box)
{
    if (image.width() <= box.width() && image.height() <= box.height())
        return image;
    return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

DecodedImage decode_record_image(const QString &path, QSize box, bool keep_full)
{
    DecodedImage out;
    if (keep_full) {
        // Handed over whole: decoded straight into its own pixels, with no copy to make.
        QImageReader reader(path);
        if (!reader.read(&out.full)) {
            out.error = QStringLiteral("画像として読み込めません (%1)").arg(path);
            return out;
        }
        out.size = out.full.size();
        out.source = make_thumbnail_source(out.full, box);
        return out;
    }
    // Decoded into the same pixels as the thread's last image of this size: a fresh 8 MiB block
    // for every full-screen record cost more in page faults than the decoding itself.
    thread_local QImage buffer;
    QImageReader reader(path);
    if (!reader.read(&buffer)) {
        buffer = QImage();
        out.error = QStringLiteral("画像として読み込めません (%1)").arg(path);
        return out;
    }
    out.size = buffer.size();
    out.source = make_thumbnail_source(buffer, box);
    if (out.source.constBits() == buffer.constBits())
        out.source = buffer.copy();
    return out;
}
