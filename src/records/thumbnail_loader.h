#pragma once

#include "records/record_image.h"

#include <QObject>
#include <QThreadPool>

// Decodes record images and makes their thumbnail sources on a few threads of its own, so that
// the window answers while a long history comes back. Jobs run in the order they were asked
// for; each answer comes back by `ready` on the loader's thread. Dropping the loader drops the
// jobs that have not started and waits for the others.
class ThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    // At most this many threads, and never more than the cores.
    explicit ThumbnailLoader(int threads = 2, QObject *parent = nullptr);
    ~ThumbnailLoader() override;

    // A file to decode; with keep_full the full image comes back as well.
    void decode(quint64 id, const QString &path, QSize box, bool keep_full);
    // An image in memory to make a source from.
    void scale(quint64 id, const QImage &image, QSize box);
    int pending() const { return waiting; }

Q_SIGNALS:
    void ready(quint64 id, const DecodedImage &result);

private:
    void deliver(quint64 id, const DecodedImage &result);

    QThreadPool pool;
    int waiting = 0;
};
