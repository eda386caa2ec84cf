#pragma once

#include "platform/ocr_engine.h"
#include "platform/platform_error.h"

#include <QMutex>
#include <QThread>
#include <atomic>
#include <optional>

// Gives a fixed text or fixed words after an optional delay, or fails; counts its calls and keeps
// the last image.
class FakeOcrEngine : public OcrEngine
{
public:
    QString text;
    // When set, what recognize_words gives; else the text as one word over the image.
    std::optional<QList<OcrWord>> words;
    bool fails = false;
    // How long each recognition takes.
    std::atomic<int> delay_ms{0};
    std::atomic<int> calls{0};
    // The most recognitions that ran at the same time.
    std::atomic<int> most_at_once{0};
    QSize last_size;
    QImage last_image;
    // An absent engine answers so.
    bool present = true;

    bool available() const override { return present; }

    QString recognize(const QImage &image) override
    {
        ++calls;
        const int now = ++running;
        for (int most = most_at_once; now > most && !most_at_once.compare_exchange_weak(most, now);)
            ;
        if (delay_ms > 0)
            QThread::msleep(delay_ms);
        --running;
        const QMutexLocker lock(&mutex);
        last_size = image.size();
        last_image = image;
        if (fails)
            throw PlatformError(QStringLiteral("engine refused the image"));
        return text;
    }

    QList<OcrWord> recognize_words(const QImage &image) override
    {
        if (!words)
            return OcrEngine::recognize_words(image);
        ++calls;
        if (delay_ms > 0)
            QThread::msleep(delay_ms);
        const QMutexLocker lock(&mutex);
        last_size = image.size();
        last_image = image;
        if (fails)
            throw PlatformError(QStringLiteral("engine refused the image"));
        return *words;
    }

private:
    std::atomic<int> running{0};
    QMutex mutex;
};
