#pragma once

#include "platform/ocr_engine.h"
#include "platform/platform_error.h"

#include <atomic>

// Gives a fixed text, or fails; counts its calls and keeps the size of the last image.
class FakeOcrEngine : public OcrEngine
{
public:
    QString text;
    bool fails = false;
    std::atomic<int> calls{0};
    QSize last_size;

    QString recognize(const QImage &image) override
    {
        ++calls;
        last_size = image.size();
        if (fails)
            throw PlatformError(QStringLiteral("engine refused the image"));
        return text;
    }
};
