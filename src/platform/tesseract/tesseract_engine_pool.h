#pragma once

#include "platform/ocr_engine.h"
#include "tesseract_library.h"

#include <QByteArray>
#include <mutex>
#include <vector>

// Tesseract engines for one language set, created on demand and reused: creating one takes
// 0.1-0.5 s and about 73 MB, a recognition on a reused one a few milliseconds, with the same
// text as a fresh engine. A caller takes an idle engine or, when none is idle, creates one, so
// there are never more engines than calls that ran at the same time, and no engine serves two
// threads at once.
class TesseractEnginePool : public OcrEngine
{
public:
    TesseractEnginePool(const TesseractLibrary &library, QByteArray languages);

    // Creates one engine and keeps it idle. Throws PlatformError when the library cannot load
    // every language of the set.
    void warm_up();

    // Throws PlatformError when the engine gives no text.
    QString recognize(const QImage &image) override;
    // Sparse text (page segmentation 11), word by word. Throws PlatformError when the engine
    // fails to recognise the image.
    QList<OcrWord> recognize_words(const QImage &image) override;

    int engines_created() const;

private:
    TessBaseApiPtr create_engine() const;
    TessBaseApiPtr take_engine();
    void give_back(TessBaseApiPtr engine);
    // The image as Tesseract takes it: 8-bit grey stays grey, anything else becomes RGB.
    static QImage tesseract_image(const QImage &image);

    const TesseractLibrary &library;
    const QByteArray languages;
    mutable std::mutex mutex;
    std::vector<TessBaseApiPtr> idle;
    int created = 0;
};
