#pragma once

#include "capture/ocr_image.h"
#include "platform/ocr_engine.h"

#include <QImage>
#include <QPoint>
#include <QString>

// The first OCR engine. The Windows OCR runtime does not exist here, so its engine is the null
// one (always, on Linux) and this returns "" at once without touching the image. With a runtime,
// a failure prints "Windows OCR処理エラー: …" and gives "". Never throws.
QString run_windows_sdk_ocr(const QImage &image, OcrEngine &windows_ocr);

// The second engine, Tesseract with the language set "jpn+eng" (fixed when the engine was
// made). Gives the recognised text untrimmed; throws PlatformError, which the worker reports as
// "Tesseract OCR 失敗: …". Safe to call from several workers at once.
QString run_tesseract_ocr(const QImage &image, OcrEngine &tesseract);

// The second engine on the strip around a click: the caption that caption_from_words picks from
// the words the engine finds. When that text runs on beyond the strip's left or right edge, the
// strip widened to take it (widened_strip, from the same grab) is read once more and the surer
// of the two readings over the whole text kept: the part of it that the strip cut counts as
// read without any confidence. A reading less sure than SURE_QUICK_READING (one without CJK
// characters: SURE_QUICK_LATIN_READING) is read once more by the engine's careful models, and the
// surer one kept. One still less sure than SURE_READING is read by the engine's Japanese model
// alone, and the surer one kept when it stands where the first did.
// Throws as run_tesseract_ocr.
QString run_tesseract_strip_ocr(const OcrStrip &strip, OcrEngine &tesseract);
