#include "thumbnail_loader.h"

#include "core/thread_handoff.h"

#include <QMetaObject>
#include <QPointer>
#include <algorithm>

ThumbnailLoader::ThumbnailLoader(int threads, QObject *parent) : QObject(parent)
{
    // Decoding is memory-bound as much as it is CPU-bound: more threads than cores only hold
    // more full-size images at once.
    pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, std::max(1, threads)));
    pool.setExpiryTimeout(2000);
}

ThumbnailLoader::~ThumbnailLoader()
{
    pool.clear();
    // Answers still queued go with this object.
    pool.waitForDone();
}

void ThumbnailLoader::decode(quint64 id, const QString &path, QSize box, bool keep_full)
{
    ++waiting;
    start_in(pool, [this, id, path, box, keep_full] {
        const DecodedImage result = decode_record_image(path, box, keep_full);
        queue_call(this, [this, id, result] { deliver(id, result); });
    });
}

void ThumbnailLoader::scale(quint64 id, const QImage &image, QSize box)
{
    ++waiting;
    start_in(pool, [this, id, image, box] {
        DecodedImage result;
        result.size = image.size();
        result.source = make_thumbnail_source(image, box);
        queue_call(this, [this, id, result] { deliver(id, result); });
    });
}

void ThumbnailLoader::deliver(quint64 id, const DecodedImage &result)
{
    --waiting;
    Q_EMIT ready(id, result);
}
