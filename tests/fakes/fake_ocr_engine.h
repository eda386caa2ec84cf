#pragma once

#include "platform/ocr_engine.h"
#include "platform/platform_error.h"

#include <QThread>
#include <atomic>

// Gives a fixed text after an optional delay, or fails; counts its calls and keeps the size of
// the last image.
class FakeOcrEngine : public OcrEngine
{
public:
    QString text;
    bool fails = false;
    // How long each recognition takes.
    std::atomic<int> delay_ms{0};
    std::atomic<int> calls{0};
    QSize last_size;

    QString recognize(const QImage &image) override
    {
        ++calls;
        if (delay_ms > 0)
            QThread::msleep(delay_ms);
        last_size = image.size();
        if (fails)
            throw PlatformError(QStringLiteral("engine refused the image"));
        return text;
    }
};
