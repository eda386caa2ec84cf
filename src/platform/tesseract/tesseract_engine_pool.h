#pragma once

#include "platform/ocr_engine.h"
#include "tesseract_library.h"

#include <QByteArray>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// How Tesseract engines read. The program's own way loads no word lists and does not try the
// word reading's unsure lines inverted (its strips are dark ink on white). Tesseract's defaults
// do both, as the program did before; the benchmarks compare with them.
struct TesseractReading
{
    bool word_lists = false;
    bool inverted_retry = false;
    // The image's pixels per inch as Tesseract is told them; 0 leaves it to guess.
    int resolution = 0;
};

// Tesseract engines for one language set, created on demand and reused: creating one takes
// 0.1-0.5 s and 60-80 MB, a recognition on a reused one a few milliseconds, with the same text
// as a fresh engine. No engine serves two threads at once, and there are never more than
// max_engines: a caller that finds none idle creates one while below the bound, or waits for
// one to be given back. Engines beyond the first that stay idle for
// idle_timeout are released, so a burst's engines do not stay for good; the first stays ready.
class TesseractEnginePool : public OcrEngine
{
public:
    struct Limits
    {
        int max_engines = default_max_engines();
        std::chrono::milliseconds idle_timeout{3000};
    };

    // data_folder: the folder that holds <language>.traineddata for every language of the set.
    TesseractEnginePool(const TesseractLibrary &library, QString data_folder, QByteArray languages);
    TesseractEnginePool(const TesseractLibrary &library, QString data_folder, QByteArray languages,
                        Limits limits, TesseractReading reading = {});
    ~TesseractEnginePool() override;

    // Creates one engine and keeps it idle. Throws PlatformError when the library cannot load
    // every language of the set.
    void warm_up();

    // Throws PlatformError when the engine gives no text.
    QString recognize(const QImage &image) override;
    // Sparse text (page segmentation 11), word by word, of an image of dark text on a light
    // ground (lines are not tried inverted). Throws PlatformError when the engine fails to
    // recognise the image.
    QList<OcrWord> recognize_words(const QImage &image) override;

    int engines_created() const;
    // Engines that exist now, idle or in use.
    int engines_alive() const;

    // One engine per core: more would only share the cores the recognitions already fill.
    static int default_max_engines();

private:
    using Clock = std::chrono::steady_clock;
    struct IdleEngine
    {
        TessBaseApiPtr engine;
        Clock::time_point since;
    };

    TessBaseApiPtr create_engine() const;
    TessBaseApiPtr take_engine();
    void give_back(TessBaseApiPtr engine);
    // The pool's thread: releases engines idle too long, and sleeps while there are none.
    void release_idle_engines(std::stop_token stop);
    // The image as Tesseract takes it: 8-bit grey stays grey, anything else becomes RGB.
    static QImage tesseract_image(const QImage &image);

    const TesseractLibrary &library;
    const QByteArray data_folder;
    const QByteArray languages;
    const Limits limits;
    const TesseractReading reading;
    mutable std::mutex mutex;
    std::condition_variable_any changed;
    std::vector<IdleEngine> idle; // the longest idle first
    int alive = 0;                // engines idle, in use or being created
    int created = 0;
    std::jthread keeper; // last: it stops and joins before the rest goes
};
