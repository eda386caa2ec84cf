#include "ocr_engines.h"

#include "capture/ocr_caption.h"
#include "core/diagnostics.h"
#include "platform/platform_error.h"

#include <exception>

QString run_windows_sdk_ocr(const QImage &image, bool has_windows_ocr, OcrEngine &windows_ocr)
{
    if (!has_windows_ocr)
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
    const OcrReading reading =
        reading_from_words(tesseract.recognize_words(strip.image), strip.click);
    const std::optional<OcrStrip> wide = widened_strip(strip, reading.box);
    if (!wide)
        return reading.text;
    const OcrReading wider =
        reading_from_words(tesseract.recognize_words(wide->image), wide->click);
    // The first reading never saw the letters beyond the strip, and its confidence cannot show
    // them: over the whole text it is as sure as over the part it saw, and unsure of the rest.
    const float first = reading.confidence * float(strip.box.width()) / float(wide->box.width());
    return wider.confidence > first ? wider.text : reading.text;
}
