#include "ocr_engines.h"

#include "capture/ocr_caption.h"
#include "core/diagnostics.h"
#include "platform/platform_error.h"

#include <exception>

QString run_windows_sdk_ocr(const QImage &image, OcrEngine &windows_ocr)
{
    if (!windows_ocr.available())
        return QString();
    try {
        return windows_ocr.recognize(image);
    } catch (const std::exception &e) {
        print_diagnostic(QStringLiteral("Windows OCR処理エラー"), error_text(e));
    } catch (...) {
        print_diagnostic(QStringLiteral("Windows OCR処理エラー"), QStringLiteral("不明なエラー"));
    }
    return QString();
}

QString run_tesseract_ocr(const QImage &image, OcrEngine &tesseract)
{
    return tesseract.recognize(image);
}

QString run_tesseract_strip_ocr(const OcrStrip &strip, OcrEngine &tesseract)
{
    OcrReading reading = reading_from_words(tesseract.recognize_words(strip.image), strip.click);
    const OcrStrip *read = &strip;
    const std::optional<OcrStrip> wide = widened_strip(strip, reading.box);
    if (wide) {
        const OcrReading wider =
            reading_from_words(tesseract.recognize_words(wide->image), wide->click);
        // The first reading never saw the letters beyond the strip, and its confidence cannot
        // show them: over the whole text it is as sure as over the part it saw, and unsure of
        // the rest.
        if (wider.confidence >
            reading.confidence * float(strip.box.width()) / float(wide->box.width())) {
            reading = wider;
            read = &*wide;
        }
    }
    if (reading.confidence <
        (has_cjk(reading.text) ? SURE_QUICK_READING : SURE_QUICK_LATIN_READING)) {
        const OcrReading careful =
            reading_from_words(tesseract.recognize_careful_words(read->image), read->click);
        if (careful.confidence > reading.confidence)
            reading = careful;
    }
    if (reading.confidence < SURE_READING) {
        // At three times the size: the Japanese model read more two-kanji labels right there.
        constexpr int SCALE = 3;
        const OcrReading japanese = reading_from_words(
            tesseract.recognize_japanese_words(
                strip_text_image(read->box, read->check_boxes, SCALE)),
            read->click / 2 * SCALE);
        // Where it stands in read->image. A text beside the first reading's is another label
        // (the Japanese model dropped an English one it could not read, and took its neighbour).
        const QRect at(japanese.box.topLeft() * 2 / SCALE, japanese.box.bottomRight() * 2 / SCALE);
        if (japanese.confidence > reading.confidence &&
            (reading.box.isEmpty() || at.intersects(reading.box)))
            reading = japanese;
    }
    return reading.text;
}
