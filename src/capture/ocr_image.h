#pragma once

#include "capture/frame_trail.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <array>

// Otsu's threshold of a grey-level histogram: the level that splits the pixels into the two
// classes most apart, pixels at or below it in the first. 0 for an empty histogram or one level.
int otsu_threshold(const std::array<int, 256> &histogram);

// The text of a screen cut as OCR reads it best: grey, split by Otsu's threshold into black text
// on white. The smaller class of pixels is the text, so light text on a dark background comes
// out dark on light as well. Format_Grayscale8, the size of image; null for a null image.
QImage binarised_text_image(const QImage &image);

// What OCR reads of the strip around a click: the strip at twice its size (Lanczos), as
// binarised_text_image makes it.
QImage strip_text_image(const QImage &strip);

// The strip that OCR reads when whole-frame reading is off.
struct OcrStrip
{
    QImage box;   // the 120 x 40 box around the click as the screen shows it beneath the frame
    QImage image; // what OCR reads: the box made by strip_text_image
    QPoint click; // the click in image's pixels
};

// The strip around a click from the screenshot, whose pixel (0, 0) lies at screen_origin, with
// the pixels that the frames hid put back. Null images when the box is empty.
OcrStrip ocr_strip(const QImage &screenshot, int click_x, int click_y, QPoint screen_origin,
                   const QList<FramePlacement> &frames);

// With TOREBINA_DUMP_OCR_DIR set to a folder, saves source and the image OCR read there as
// "<seq>_box.png" and "<seq>_ocr.png"; without it, does nothing. The variable is read once.
void dump_ocr_images(const QString &seq, const QImage &source, const QImage &image);
