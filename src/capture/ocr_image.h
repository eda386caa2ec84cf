#pragma once

#include "capture/frame_trail.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <array>
#include <optional>

// Otsu's threshold of a grey-level histogram: the level that splits the pixels into the two
// classes most apart, pixels at or below it in the first. 0 for an empty histogram or one level.
int otsu_threshold(const std::array<int, 256> &histogram);

// The half side of the square that plates (dark buttons, highlighted items) are looked for with:
// strokes and frames thinner than 5 pixels do not count as plate.
inline constexpr int PLATE_OPENING = 2;

// The text of a screen cut as OCR reads it best: grey, split by Otsu's threshold into black text
// on white. The smaller class of pixels is the text, so light text on a dark background comes
// out dark on light as well; so does text on a plate. Format_Grayscale8, the size of image; null
// for a null image. plate_opening 0 takes a plate as it is, with whatever frame touches it.
QImage binarised_text_image(const QImage &image, int plate_opening = PLATE_OPENING);

// Check boxes in a screen cut: square frames 9 to 20 pixels a side of one grey, set off from what
// surrounds them and from what they hold, and on the paper's side of Otsu's threshold (frames are
// drawn lighter than text, unlike a character such as 口). Their marks read as letters ("Y", "v").
QList<QRect> check_box_frames(const QImage &image);

// What OCR reads of the strip around a click: the strip at scale times its size (Lanczos), as
// binarised_text_image makes it, with the check boxes at check_boxes (the strip's pixels) left
// blank.
QImage strip_text_image(const QImage &strip, const QList<QRect> &check_boxes = {}, int scale = 2);

// How far either side of the click a strip may be widened for a text that the 120 px strip cuts:
// 30 characters of 13 px Japanese in all. A queued capture keeps these rows for it.
inline constexpr int OCR_BAND_HALF_WIDTH = 200;

// The rows of the OCR box around a click, OCR_BAND_HALF_WIDTH either side of it, cut at the
// image's edges.
QRect ocr_band_around_click(qint64 click_x, qint64 click_y, QSize image);

// The strip that OCR reads when whole-frame reading is off.
struct OcrStrip
{
    QImage box;   // the 120 x 40 box around the click as the screen shows it beneath the frame
    QImage image; // what OCR reads: the box made by strip_text_image
    QPoint click; // the click in image's pixels
    QImage band;  // the box's rows as wide as a widened strip may reach, beneath the frame as well
    QRect box_in_band; // where box lies in band
    // The check boxes in box's pixels, found in band: one that the box's edge cuts is found
    // there whole, and its mark ("v") left out all the same.
    QList<QRect> check_boxes;
};

// The strip around a click from the screenshot, whose pixel (0, 0) lies at screen_origin, with
// the pixels that the frames hid put back. Null images when the box is empty.
OcrStrip ocr_strip(const QImage &screenshot, int click_x, int click_y, QPoint screen_origin,
                   const QList<FramePlacement> &frames);

// The strip from band (ocr_band_around_click's rows, frame-free) with the box at box_in_band.
OcrStrip ocr_strip_in_band(const QImage &band, const QRect &box_in_band, QPoint click_in_band);

// When the text run that OCR read at run (strip.image's pixels) goes on beyond the strip's left
// or right edge, the strip widened to take the whole run: in the band, the ink on the run's rows
// that follows the run outward across gaps no wider than half its height, with that gap as paper
// beyond it, up to the band's edges. Nothing when the run ends within the strip.
std::optional<OcrStrip> widened_strip(const OcrStrip &strip, const QRect &run);

// With TOREBINA_DUMP_OCR_DIR set to a folder, saves source and the image OCR read there as
// "<seq>_box.png" and "<seq>_ocr.png", and a band that is not null as "<seq>_band.png"; without
// it, does nothing. The variable is read once.
void dump_ocr_images(const QString &seq, const QImage &source, const QImage &image,
                     const QImage &band = QImage());
