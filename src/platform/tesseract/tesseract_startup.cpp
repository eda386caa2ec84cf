#include "tesseract_startup.h"

#include "platform/platform_error.h"
#include "tesseract_backend.h"

namespace {

// Debian's models told 96 pixels per inch read small two-kanji labels (全般, 合計) that they
// read wrong at the 70 Tesseract guesses for an image without one (bench captions). The strip is
// the screen at twice its size, so this is the resolution read best rather than the true one;
// the careful models read two labels worse told it, and guess.
TesseractReading quick_reading()
{
    TesseractReading reading;
    reading.resolution = 96;
    return reading;
}

} // namespace

TesseractStartup::TesseractStartup(QString data_folder, TesseractModels models,
                                   std::function<void(const QString &)> report_absent)
    : data_folder(std::move(data_folder)), models(std::move(models)),
      report_absent(std::move(report_absent))
{
}

void TesseractStartup::prepare()
{
    std::call_once(started, [this] {
        ready = std::async(std::launch::async, [this] {
                    QString failure;
                    const TesseractLibrary *library = TesseractLibrary::load(&failure);
                    if (!library) {
                        if (report_absent)
                            report_absent(failure);
                        return std::shared_ptr<TesseractEnginePool>();
                    }
                    auto pool =
                        std::make_shared<TesseractEnginePool>(*library, data_folder, models.quick,
                                                              TesseractEnginePool::Limits(),
                                                              quick_reading());
                    try {
                        pool->warm_up();
                    } catch (const PlatformError &) {
                        // The language data were found; whatever failed here fails again for
                        // the recognition that needs the engine, and is reported there.
                    }
                    return pool;
                }).share();
    });
}

// The loader's thread is waited for: it must not outlive the engine it fills.
TesseractStartup::~TesseractStartup()
{
    if (ready.valid())
        ready.wait();
}

TesseractEnginePool *TesseractStartup::pool()
{
    prepare();
    return ready.get().get();
}

QString TesseractStartup::recognize(const QImage &image)
{
    TesseractEnginePool *engines =
        models.careful.isEmpty() ? pool() : lazy_pool(careful, models.careful);
    return engines ? engines->recognize(image) : QString();
}

QList<OcrWord> TesseractStartup::recognize_words(const QImage &image)
{
    TesseractEnginePool *engines = pool();
    return engines ? engines->recognize_words(image) : QList<OcrWord>();
}

TesseractEnginePool *TesseractStartup::lazy_pool(LazyPool &lazy, const QByteArray &languages)
{
    if (!pool())
        return nullptr;
    std::call_once(lazy.made, [&] {
        // Loaded already: pool() is there.
        const TesseractLibrary *library = TesseractLibrary::load(nullptr);
        lazy.pool = std::make_unique<TesseractEnginePool>(
            *library, data_folder, languages,
            TesseractEnginePool::Limits{1, std::chrono::milliseconds(3000)});
    });
    return lazy.pool.get();
}

QList<OcrWord> TesseractStartup::recognize_careful_words(const QImage &image)
{
    if (models.careful.isEmpty())
        return {};
    TesseractEnginePool *engines = lazy_pool(careful, models.careful);
    return engines ? engines->recognize_words(image) : QList<OcrWord>();
}

QList<OcrWord> TesseractStartup::recognize_japanese_words(const QImage &image)
{
    TesseractEnginePool *engines = lazy_pool(japanese, models.japanese);
    return engines ? engines->recognize_words(image) : QList<OcrWord>();
}
