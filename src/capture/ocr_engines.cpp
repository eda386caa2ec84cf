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

QString run_tesseract_strip_ocr(const QImage &image, QPoint click, OcrEngine &tesseract)
{
    return caption_from_words(tesseract.recognize_words(image), click);
}
