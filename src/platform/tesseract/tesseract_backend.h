#pragma once

#include "platform/ocr_engine.h"
#include "tesseract_data.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The language set of every recognition: Japanese and English together.
inline constexpr char TESSERACT_LANGUAGES[] = "jpn+eng";
// The surer and slower Japanese model (the program's data folder has it; Debian has not).
inline constexpr char TESSERACT_CAREFUL_JAPANESE[] = "jpn_best";

// The language sets of the readings, all from one folder.
struct TesseractModels
{
    // OcrEngine::recognize_words: Debian's Japanese model alone when the careful models are
    // there to read what it is unsure of, both languages when not.
    QByteArray quick = TESSERACT_LANGUAGES;
    // OcrEngine::recognize_careful_words, and OcrEngine::recognize of whole captures; empty
    // when the folder has no surer model.
    QByteArray careful;
    // OcrEngine::recognize_japanese_words: the surer model when there is one.
    QByteArray japanese = "jpn";

    // The models of a folder that holds TESSERACT_LANGUAGES whole.
    static TesseractModels in(const QString &folder);
};

struct TesseractProbe
{
    std::shared_ptr<OcrEngine> engine; // empty when absent
    QString failure;
    QString data_folder;     // where the engine's language data come from
    TesseractModels models;
    QStringList passed_over; // folders with some of the data, not taken, and why
};

// Finds the first of folders that holds the jpn and eng data whole (tesseract_data.h), and gives
// an engine over that folder which loads the library and makes its first engine in the
// background (tesseract_startup.h). A library that cannot be loaded is found there, later, and
// told to report_absent.
TesseractProbe probe_tesseract(std::function<void(const QString &)> report_absent = {},
                               const QStringList &folders = language_data_folders());
