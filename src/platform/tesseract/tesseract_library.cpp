#include "tesseract_library.h"

#include <dlfcn.h>
#include <memory>
#include <mutex>

namespace {

constexpr char LIBRARY_NAME[] = "libtesseract.so.5";

template <typename F> bool bind(void *handle, const char *name, F &target, QString *missing)
{
    target = reinterpret_cast<F>(dlsym(handle, name));
    if (!target)
        *missing = QString::fromLatin1(name);
    return target != nullptr;
}

} // namespace

const TesseractLibrary *TesseractLibrary::load(QString *failure)
{
    static std::once_flag once;
    static const TesseractLibrary *loaded = nullptr;
    static QString load_failure;
    std::call_once(once, [] {
        // Never closed: libgomp's threads outlive any engine, and unloading under them crashes.
        void *handle = dlopen(LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            load_failure = QStringLiteral("%1 を読み込めません: %2")
                               .arg(QLatin1String(LIBRARY_NAME), QString::fromLocal8Bit(dlerror()));
            return;
        }
        std::unique_ptr<TesseractLibrary> library(new TesseractLibrary);
        QString missing;
        const bool complete =
            bind(handle, "TessVersion", library->version, &missing) &&
            bind(handle, "TessDeleteText", library->delete_text, &missing) &&
            bind(handle, "TessDeleteTextArray", library->delete_text_array, &missing) &&
            bind(handle, "TessBaseAPICreate", library->create, &missing) &&
            bind(handle, "TessBaseAPIDelete", library->destroy, &missing) &&
            bind(handle, "TessBaseAPIInit4", library->init, &missing) &&
            bind(handle, "TessBaseAPIGetLoadedLanguagesAsVector", library->loaded_languages,
                 &missing) &&
            bind(handle, "TessBaseAPISetImage", library->set_image, &missing) &&
            bind(handle, "TessBaseAPISetSourceResolution", library->set_source_resolution,
                 &missing) &&
            bind(handle, "TessBaseAPIGetUTF8Text", library->utf8_text, &missing) &&
            bind(handle, "TessBaseAPIClear", library->clear, &missing) &&
            bind(handle, "TessBaseAPIEnd", library->end, &missing) &&
            bind(handle, "TessBaseAPISetPageSegMode", library->set_page_seg_mode, &missing) &&
            bind(handle, "TessBaseAPISetVariable", library->set_variable, &missing) &&
            bind(handle, "TessBaseAPIRecognize", library->recognize, &missing) &&
            bind(handle, "TessBaseAPIGetIterator", library->iterator, &missing) &&
            bind(handle, "TessResultIteratorDelete", library->delete_iterator, &missing) &&
            bind(handle, "TessResultIteratorNext", library->next, &missing) &&
            bind(handle, "TessResultIteratorGetUTF8Text", library->iterator_text, &missing) &&
            bind(handle, "TessResultIteratorConfidence", library->confidence, &missing) &&
            bind(handle, "TessResultIteratorGetPageIteratorConst", library->page_iterator,
                 &missing) &&
            bind(handle, "TessPageIteratorBoundingBox", library->bounding_box, &missing) &&
            bind(handle, "TessPageIteratorIsAtBeginningOf", library->at_beginning_of, &missing);
        if (!complete) {
            load_failure =
                QStringLiteral("%1 に %2 がありません").arg(QLatin1String(LIBRARY_NAME), missing);
            return;
        }
        // Lives as long as the process, with the library.
        loaded = library.release();
    });
    if (!loaded && failure)
        *failure = load_failure;
    return loaded;
}
