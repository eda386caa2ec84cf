#pragma once

#include "platform/ocr_engine.h"

#include <QString>

#include <memory>

struct TesseractProbe
{
    std::shared_ptr<OcrEngine> engine; // empty when absent
    QString failure;
};

// Loads the Tesseract library and its jpn and eng data once, at start-up.
TesseractProbe probe_tesseract();
