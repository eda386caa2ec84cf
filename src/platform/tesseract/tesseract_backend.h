#pragma once

#include "platform/ocr_engine.h"

#include <QString>
#include <memory>

// The language set of every recognition: Japanese and English together.
inline constexpr char TESSERACT_LANGUAGES[] = "jpn+eng";

struct TesseractProbe
{
    std::shared_ptr<OcrEngine> engine; // empty when absent
    QString failure;
};

// Loads the Tesseract library and its jpn and eng data once, at start-up; the engine it gives
// is a pool (tesseract_engine_pool.h) that already holds one ready engine.
TesseractProbe probe_tesseract();
