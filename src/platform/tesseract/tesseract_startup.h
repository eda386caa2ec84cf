#pragma once

#include "platform/ocr_engine.h"
#include "tesseract_engine_pool.h"

#include <QByteArray>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

// Tesseract made ready behind the window: loading the library (about 60 shared libraries) and
// creating the first engine take most of a second, which the start-up does not wait for.
// prepare() loads both on a thread of its own; a recognition that comes earlier starts the load
// and waits for it. When the library cannot be loaded, report_absent is told once and every
// recognition reads nothing, as without Tesseract.
class TesseractStartup : public OcrEngine
{
public:
    TesseractStartup(QString data_folder, QByteArray languages,
                     std::function<void(const QString &)> report_absent);
    ~TesseractStartup() override;

    void prepare() override;
    QString recognize(const QImage &image) override;
    QList<OcrWord> recognize_words(const QImage &image) override;
    // With engines of their own, made when first needed, one at a time: the reading is rare
    // (7 of 86 labels in bench captions), and each engine holds its model in memory.
    QList<OcrWord> recognize_japanese_words(const QImage &image) override;

    // The pool once it is ready; nothing when Tesseract could not be loaded.
    TesseractEnginePool *pool();

private:
    const QString data_folder;
    const QByteArray languages;
    const std::function<void(const QString &)> report_absent;
    std::once_flag started;
    std::shared_future<std::shared_ptr<TesseractEnginePool>> ready;
    std::once_flag japanese_started;
    std::unique_ptr<TesseractEnginePool> japanese;
};
