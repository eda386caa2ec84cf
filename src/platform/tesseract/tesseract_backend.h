#pragma once

#include "platform/ocr_engine.h"
#include "tesseract_data.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The language set of every recognition: Japanese and English together.
inline constexpr char TESSERACT_LANGUAGES[] = "jpn+eng";
// The one of a second reading by the Japanese model alone (OcrEngine::recognize_japanese_words).
inline constexpr char TESSERACT_JAPANESE[] = "jpn";

struct TesseractProbe
{
    std::shared_ptr<OcrEngine> engine; // empty when absent
    QString failure;
    QString data_folder;     // where the engine's language data come from
    QStringList passed_over; // folders with some of the data, not taken, and why
};

// Finds the first of folders that holds the jpn and eng data whole (tesseract_data.h), and gives
// an engine over that folder which loads the library and makes its first engine in the
// background (tesseract_startup.h). A library that cannot be loaded is found there, later, and
// told to report_absent.
TesseractProbe probe_tesseract(std::function<void(const QString &)> report_absent = {},
                               const QStringList &folders = language_data_folders());
