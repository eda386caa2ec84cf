#pragma once

#include <QImage>
#include <QMetaType>
#include <QSharedPointer>
#include <QSize>
#include <QString>

// A record's picture as the program keeps it: the file it can be decoded from again, its size,
// and a small source that every thumbnail size is scaled from. A full-screen image takes 8 MiB
// decoded, so only the record on view holds it (the viewer's copy); a picture keeps its full
// image only when it has no file to come back from (a failed save, an edit not yet on disk).
//
// Copies share one state, so that a source made later reaches the store's entry and the
// thumbnail alike. GUI thread only: decoding and scaling threads get paths and images, never a
// RecordImage.
class RecordImage
{
public:
    RecordImage() = default;
    // A picture held in memory, with nothing to decode it from.
    RecordImage(const QImage &image); // NOLINT: an image is a picture
    // A picture on disk, not yet decoded: its size and source come when it has been.
    static RecordImage from_file(const QString &path);
    // A new capture with its file: the full image stays until the thumbnail source is made.
    static RecordImage from_capture(const QImage &image, const QString &path);

    bool isNull() const { return !d; }
    QSize size() const { return d ? d->size : QSize(); }
    int width() const { return size().width(); }
    int height() const { return size().height(); }
    const QString &path() const;

    // The full image: the one held, or decoded from the file now. Null with the reason when the
    // file does not decode.
    QImage full(QString *error = nullptr) const;
    // What thumbnails are drawn from; null while it is being made elsewhere.
    QImage source() const;
    // The full image if it is held without being decoded; a source is made from it.
    const QImage &held() const;
    bool source_pending() const { return d && d->pending; }

    // The decoded picture's size and source; a picture with a file lets go of its full image.
    void set_source(QSize size, const QImage &source);

    bool operator==(const RecordImage &other) const { return d == other.d; }

private:
    struct Data
    {
        QString path;
        QImage full;
        QSize size;
        QImage source;
        bool pending = false;
    };
    QSharedPointer<Data> d;
};

Q_DECLARE_METATYPE(RecordImage)

// The largest box a thumbnail is drawn into, in device pixels at this ratio: a source of that
// size serves every height of the strip without a visible loss.
QSize thumbnail_source_box(qreal device_pixel_ratio);
// The highest device pixel ratio of the screens, 1 without a GUI.
qreal screen_pixel_ratio();

// The image scaled smoothly to fit the box with its aspect ratio kept; an image that fits
// already is its own source. Thread-safe.
QImage make_thumbnail_source(const QImage &image, QSize box);

struct DecodedImage
{
    QSize size;
    QImage source;
    QImage full;   // only when asked for
    QString error; // empty on success
};

// Decodes an image file and makes its thumbnail source. Thread-safe.
DecodedImage decode_record_image(const QString &path, QSize box, bool keep_full);
