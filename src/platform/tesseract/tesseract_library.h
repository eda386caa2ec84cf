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
    decltype(&TessBaseAPIInit3) init = nullptr;
    decltype(&TessBaseAPIGetLoadedLanguagesAsVector) loaded_languages = nullptr;
    decltype(&TessBaseAPISetImage) set_image = nullptr;
    decltype(&TessBaseAPIGetUTF8Text) utf8_text = nullptr;
    decltype(&TessBaseAPIClear) clear = nullptr;
    decltype(&TessBaseAPIEnd) end = nullptr;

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
