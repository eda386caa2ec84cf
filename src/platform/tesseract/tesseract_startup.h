#pragma once

#include "platform/ocr_engine.h"
#include "tesseract_backend.h"
#include "tesseract_engine_pool.h"

#include <QByteArray>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

// Tesseract made ready behind the window: loading the library (about 60 shared libraries) and
// creating the first engine take most of a second, which the start-up does not wait for.
// prepare() loads both on a thread of its own; a recognition that comes earlier starts the load
// and waits for it. When the library cannot be loaded, report_absent is told once and every
// recognition reads nothing, as without Tesseract.
class TesseractStartup : public OcrEngine
{
public:
    TesseractStartup(QString data_folder, TesseractModels models,
                     std::function<void(const QString &)> report_absent);
    ~TesseractStartup() override;

    void prepare() override;
    // A whole capture: read by the careful models when there are, since it is read seldom and
    // only when asked for (Debian's Japanese model alone reads English text less well).
    QString recognize(const QImage &image) override;
    QList<OcrWord> recognize_words(const QImage &image) override;
    // The second and third readings have engines of their own, made when first needed, one at a
    // time: they are for the strips the quick reading was unsure of, and each engine holds its
    // models in memory.
    QList<OcrWord> recognize_careful_words(const QImage &image) override;
    QList<OcrWord> recognize_japanese_words(const QImage &image) override;

    // The pool once it is ready; nothing when Tesseract could not be loaded.
    TesseractEnginePool *pool();

private:
    struct LazyPool
    {
        std::once_flag made;
        std::unique_ptr<TesseractEnginePool> pool;
    };
    // The pool of languages, made at the first call; nothing when Tesseract could not be loaded.
    TesseractEnginePool *lazy_pool(LazyPool &lazy, const QByteArray &languages);

    const QString data_folder;
    const TesseractModels models;
    const std::function<void(const QString &)> report_absent;
    std::once_flag started;
    std::shared_future<std::shared_ptr<TesseractEnginePool>> ready;
    LazyPool careful;
    LazyPool japanese;
};
