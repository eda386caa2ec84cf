#pragma once

#include "platform/ocr_engine.h"

#include <QString>
#include <functional>
#include <memory>

// The language set of every recognition: Japanese and English together.
inline constexpr char TESSERACT_LANGUAGES[] = "jpn+eng";

struct TesseractProbe
{
    std::shared_ptr<OcrEngine> engine; // empty when absent
    QString failure;
};

// Checks that the jpn and eng data are there, and gives an engine that loads the library and
// makes its first engine in the background (tesseract_startup.h). A library that cannot be loaded
// is found there, later, and told to report_absent.
TesseractProbe probe_tesseract(std::function<void(const QString &)> report_absent = {});
