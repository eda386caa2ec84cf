#include "platform/platform_error.h"
#include "tesseract_backend.h"
#include "tesseract_engine_pool.h"
#include "tesseract_library.h"

TesseractProbe probe_tesseract()
{
    QString failure;
    const TesseractLibrary *library = TesseractLibrary::load(&failure);
    if (!library)
        return {nullptr, failure};
    auto pool = std::make_shared<TesseractEnginePool>(*library, QByteArray(TESSERACT_LANGUAGES));
    try {
        pool->warm_up();
    } catch (const PlatformError &e) {
        return {nullptr, e.message()};
    }
    return {pool, QString()};
}
