#include "tesseract_startup.h"

#include "platform/platform_error.h"
#include "tesseract_backend.h"

TesseractStartup::TesseractStartup(QString data_folder, QByteArray languages,
                                   std::function<void(const QString &)> report_absent)
    : data_folder(std::move(data_folder)), languages(std::move(languages)),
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
                        std::make_shared<TesseractEnginePool>(*library, data_folder, languages);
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
    TesseractEnginePool *engines = pool();
    return engines ? engines->recognize(image) : QString();
}

QList<OcrWord> TesseractStartup::recognize_words(const QImage &image)
{
    TesseractEnginePool *engines = pool();
    return engines ? engines->recognize_words(image) : QList<OcrWord>();
}

QList<OcrWord> TesseractStartup::recognize_japanese_words(const QImage &image)
{
    if (!pool())
        return {};
    std::call_once(japanese_started, [this] {
        // Loaded already: pool() is there.
        const TesseractLibrary *library = TesseractLibrary::load(nullptr);
        japanese = std::make_unique<TesseractEnginePool>(
            *library, data_folder, QByteArray(TESSERACT_JAPANESE),
            TesseractEnginePool::Limits{1, std::chrono::milliseconds(3000)});
    });
    return japanese->recognize_words(image);
}
