#pragma once

#include <QImage>
#include <QString>

// Turns an image into text. Safe to call from several threads at once.
// Throws PlatformError on failure.
class OcrEngine
{
public:
    virtual ~OcrEngine() = default;
    virtual QString recognize(const QImage &image) = 0;
};
