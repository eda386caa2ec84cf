#pragma once

#include <QString>
#include <memory>
#include <tesseract/capi.h>

// libtesseract's C interface, loaded at run time rather than linked, so that a machine without
// it still runs the program (OCR then falls to nothing). Its OpenMP thread limit is arranged
// before main (openmp_thread_limit.h).
class TesseractLibrary
{
public:
    // Loads the library once per process; later calls give the same object. Nothing, with the
    // reason, when it fails.
    static const TesseractLibrary *load(QString *failure);

    decltype(&TessVersion) version = nullptr;
    decltype(&TessDeleteText) delete_text = nullptr;
    decltype(&TessDeleteTextArray) delete_text_array = nullptr;
    decltype(&TessBaseAPICreate) create = nullptr;
    decltype(&TessBaseAPIDelete) destroy = nullptr;
    decltype(&TessBaseAPIInit4) init = nullptr;
    decltype(&TessBaseAPIGetLoadedLanguagesAsVector) loaded_languages = nullptr;
    decltype(&TessBaseAPISetImage) set_image = nullptr;
    decltype(&TessBaseAPISetSourceResolution) set_source_resolution = nullptr;
    decltype(&TessBaseAPIGetUTF8Text) utf8_text = nullptr;
    decltype(&TessBaseAPIClear) clear = nullptr;
    decltype(&TessBaseAPIEnd) end = nullptr;
    decltype(&TessBaseAPISetPageSegMode) set_page_seg_mode = nullptr;
    decltype(&TessBaseAPISetVariable) set_variable = nullptr;
    decltype(&TessBaseAPIRecognize) recognize = nullptr;
    decltype(&TessBaseAPIGetIterator) iterator = nullptr;
    decltype(&TessResultIteratorDelete) delete_iterator = nullptr;
    decltype(&TessResultIteratorNext) next = nullptr;
    decltype(&TessResultIteratorGetUTF8Text) iterator_text = nullptr;
    decltype(&TessResultIteratorConfidence) confidence = nullptr;
    decltype(&TessResultIteratorGetPageIteratorConst) page_iterator = nullptr;
    decltype(&TessPageIteratorBoundingBox) bounding_box = nullptr;
    decltype(&TessPageIteratorIsAtBeginningOf) at_beginning_of = nullptr;

private:
    TesseractLibrary() = default;
};

struct TessBaseApiDeleter
{
    const TesseractLibrary *library;
    void operator()(TessBaseAPI *api) const
    {
        library->end(api);
        library->destroy(api);
    }
};
using TessBaseApiPtr = std::unique_ptr<TessBaseAPI, TessBaseApiDeleter>;

struct TessTextDeleter
{
    const TesseractLibrary *library;
    void operator()(char *text) const { library->delete_text(text); }
};
using TessTextPtr = std::unique_ptr<char, TessTextDeleter>;

struct TessResultIteratorDeleter
{
    const TesseractLibrary *library;
    void operator()(TessResultIterator *iterator) const { library->delete_iterator(iterator); }
};
using TessResultIteratorPtr = std::unique_ptr<TessResultIterator, TessResultIteratorDeleter>;
