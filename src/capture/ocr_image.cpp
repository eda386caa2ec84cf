#include "ocr_image.h"

#include "capture/capture_geometry.h"
#include "capture/frame_beneath.h"
#include "capture/lanczos.h"
#include "capture/ocr_caption.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <vector>

int otsu_threshold(const std::array<int, 256> &histogram)
{
    double total = 0;
    double sum = 0;
    for (int level = 0; level < 256; ++level) {
        total += histogram[size_t(level)];
        sum += double(level) * histogram[size_t(level)];
    }
    double below = 0;
    double below_sum = 0;
    double best = -1;
    int threshold = 0;
    for (int level = 0; level < 255; ++level) {
        below += histogram[size_t(level)];
        below_sum += double(level) * histogram[size_t(level)];
        const double above = total - below;
        if (below == 0 || above == 0)
            continue;
        const double mean_below = below_sum / below;
        const double mean_above = (sum - below_sum) / above;
        const double between =
            below * above * (mean_below - mean_above) * (mean_below - mean_above);
        if (between > best) {
            best = between;
            threshold = level;
        }
    }
    return threshold;
}

namespace {

constexpr uchar INK = 0;
constexpr uchar PAPER = 255;

struct Component
{
    std::vector<QPoint> pixels;
    QRect extent;
};

// The 8-connected components of ink.
std::vector<Component> ink_components(const QImage &grey)
{
    const int w = grey.width();
    const int h = grey.height();
    std::vector<bool> seen(size_t(w) * size_t(h), false);
    std::vector<Component> components;
    std::vector<QPoint> stack;
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            if (grey.constScanLine(y0)[x0] != INK || seen[size_t(y0) * w + x0])
                continue;
            Component c;
            c.extent = QRect(x0, y0, 1, 1);
            stack.assign(1, QPoint(x0, y0));
            seen[size_t(y0) * w + x0] = true;
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                c.pixels.push_back(p);
                c.extent |= QRect(p, QSize(1, 1));
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int x = p.x() + dx;
                        const int y = p.y() + dy;
                        if (x < 0 || y < 0 || x >= w || y >= h || seen[size_t(y) * w + x] ||
                            grey.constScanLine(y)[x] != INK)
                            continue;
                        seen[size_t(y) * w + x] = true;
                        stack.push_back(QPoint(x, y));
                    }
                }
            }
            components.push_back(std::move(c));
        }
    }
    return components;
}

// Pixels of grey within area that belong to its text, the smaller of Otsu's two classes, become
// ink in binary and the rest paper.
void split_text(QImage &binary, const QImage &grey, const QRect &area)
{
    std::array<int, 256> histogram{};
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = area.left(); x <= area.right(); ++x)
            ++histogram[line[x]];
    }
    const int threshold = otsu_threshold(histogram);
    qint64 dark = 0;
    for (int level = 0; level <= threshold; ++level)
        dark += histogram[size_t(level)];
    // Text covers less of a screen than what it stands on.
    const bool dark_text = 2 * dark <= qint64(area.width()) * area.height();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar *in = grey.constScanLine(y);
        uchar *out = binary.scanLine(y);
        for (int x = area.left(); x <= area.right(); ++x)
            out[x] = (in[x] <= threshold) == dark_text ? INK : PAPER;
    }
}

// One pass of a square's half side r along rows or columns: a pixel stays ink when every pixel
// within r of it is ink (erode; beyond the image is paper), or becomes ink when any is (dilate).
// A running count of the window's ink keeps it one step per pixel whatever r is: the opening
// runs on every strip with a button or a highlighted item in it.
QImage square_pass(const QImage &image, int r, bool rows, bool erode)
{
    QImage out(image.size(), image.format());
    const int length = rows ? image.width() : image.height();
    const int lines = rows ? image.height() : image.width();
    const qsizetype in_row = image.bytesPerLine();
    const qsizetype out_row = out.bytesPerLine();
    const qsizetype in_step = rows ? 1 : in_row;
    const qsizetype out_step = rows ? 1 : out_row;
    const int window = 2 * r + 1;
    for (int line = 0; line < lines; ++line) {
        const uchar *in = image.constBits() + (rows ? line * in_row : line);
        uchar *o = out.bits() + (rows ? line * out_row : line);
        int ink = 0; // in the window [i - r, i + r] within the image
        for (int i = 0; i < std::min(r, length); ++i)
            ink += in[i * in_step] == INK;
        for (int i = 0; i < length; ++i) {
            if (i + r < length)
                ink += in[(i + r) * in_step] == INK;
            if (i - r - 1 >= 0)
                ink -= in[(i - r - 1) * in_step] == INK;
            o[i * out_step] = (erode ? ink == window : ink > 0) ? INK : PAPER;
        }
    }
    return out;
}

// The ink at least 2r + 1 pixels thick all round: strokes of text, borders and the thin frames
// that a plate may touch (the open menu under a highlighted item) are gone.
QImage thick_ink(const QImage &binary, int r)
{
    const QImage eroded = square_pass(square_pass(binary, r, true, true), r, false, true);
    return square_pass(square_pass(eroded, r, true, false), r, false, false);
}

bool taller_than_text(const QRect &extent, int image_height)
{
    return extent.height() * 100 > image_height * 42;
}

// A filled area taller than any line of text is a plate (a dark button, a highlighted item) with
// text of another colour on it: within its bounds the text is split from the plate anew. Plates
// are found in the ink at least 2 * opening + 1 pixels thick, so that a frame touching one (the
// open menu under a highlighted item) does not make it look hollow.
void split_plates(QImage &binary, const QImage &grey, int opening)
{
    const std::vector<Component> ink = ink_components(binary);
    // Most strips hold nothing that tall, and need no opening.
    if (std::none_of(ink.begin(), ink.end(), [&](const Component &c) {
            return taller_than_text(c.extent, binary.height());
        }))
        return;
    for (const Component &c : opening > 0 ? ink_components(thick_ink(binary, opening)) : ink) {
        const qint64 area = qint64(c.extent.width()) * c.extent.height();
        if (taller_than_text(c.extent, binary.height()) && qint64(c.pixels.size()) * 5 >= area * 2)
            split_text(binary, grey, c.extent);
    }
}

// Ink that cannot be text: what touches the image's edge (the windows, controls and letters that
// the cut went through) and long thin strokes (borders, grid and separator lines).
void remove_non_text(QImage &grey)
{
    const int w = grey.width();
    const int h = grey.height();
    for (const Component &c : ink_components(grey)) {
        const bool edge = c.extent.left() == 0 || c.extent.top() == 0 ||
                          c.extent.right() == w - 1 || c.extent.bottom() == h - 1;
        const int longer = std::max(c.extent.width(), c.extent.height());
        const int thinner = std::min(c.extent.width(), c.extent.height());
        const bool line = longer >= h * 6 / 10 && thinner * 8 <= longer;
        if (edge || line) {
            for (const QPoint &p : c.pixels)
                grey.scanLine(p.y())[p.x()] = PAPER;
        }
    }
}

} // namespace

QImage binarised_text_image(const QImage &image, int plate_opening)
{
    if (image.isNull())
        return {};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QImage binary = grey;
    split_text(binary, grey, grey.rect());
    split_plates(binary, grey, plate_opening);
    remove_non_text(binary);
    return binary;
}

QList<QRect> check_box_frames(const QImage &image)
{
    constexpr int TOLERANCE = 6;
    constexpr int CONTRAST = 16;
    constexpr int MIN_SIDE = 9;
    constexpr int MAX_SIDE = 20;
    QList<QRect> frames;
    if (image.isNull())
        return frames;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width();
    const int h = grey.height();
    std::array<int, 256> histogram{};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            ++histogram[grey.constScanLine(y)[x]];
    }
    const int threshold = otsu_threshold(histogram);
    qint64 dark = 0;
    for (int level = 0; level <= threshold; ++level)
        dark += histogram[size_t(level)];
    const bool dark_text = 2 * dark <= qint64(w) * h;
    const auto at = [&](int x, int y) { return int(grey.constScanLine(y)[x]); };
    const auto near = [](int a, int b) { return std::abs(a - b) <= TOLERANCE; };
    const auto is_frame = [&](const QRect &frame, int g) {
        if (frame.width() < MIN_SIDE || frame.width() > MAX_SIDE || frame.left() < 0 ||
            frame.right() >= w || frame.bottom() >= h || (g <= threshold) == dark_text)
            return false;
        const int middle = frame.top() + frame.height() / 2;
        const int outside = frame.left() > 0        ? at(frame.left() - 1, middle)
                            : frame.right() + 1 < w ? at(frame.right() + 1, middle)
                                                    : g;
        if (std::abs(outside - g) < CONTRAST ||
            std::abs(at(frame.left() + 1, frame.top() + 1) - g) < CONTRAST)
            return false;
        for (int i = 1; i < frame.height() - 1; ++i) {
            if (!near(at(frame.left(), frame.top() + i), g) ||
                !near(at(frame.right(), frame.top() + i), g))
                return false;
        }
        for (int x = frame.left() + 1; x < frame.right(); ++x) {
            if (!near(at(x, frame.bottom()), g))
                return false;
        }
        return true;
    };
    for (int y = 0; y + MIN_SIDE <= h; ++y) {
        for (int a = 0; a < w;) {
            const int g = at(a, y);
            int b = a;
            while (b + 1 < w && near(at(b + 1, y), g))
                ++b;
            // A run of the top edge, its corners in it or, blended, beside it.
            const int side = b - a + 1;
            for (const QRect &frame :
                 {QRect(a, y, side, side), QRect(a - 1, y, side + 2, side + 2)}) {
                if (is_frame(frame, g)) {
                    frames.append(frame);
                    break;
                }
            }
            a = b + 1;
        }
    }
    return frames;
}

QImage strip_text_image(const QImage &strip, const QList<QRect> &check_boxes, int scale)
{
    if (strip.isNull())
        return {};
    QImage text =
        binarised_text_image(lanczos_resize(strip, scale * strip.width(), scale * strip.height()));
    for (const QRect &frame : check_boxes) {
        const QRect scaled =
            QRect(scale * frame.topLeft(), scale * frame.size()).intersected(text.rect());
        for (int y = scaled.top(); y <= scaled.bottom(); ++y)
            std::fill_n(text.scanLine(y) + scaled.left(), scaled.width(), PAPER);
    }
    return text;
}

QRect ocr_band_around_click(qint64 click_x, qint64 click_y, QSize image)
{
    const QRect box = ocr_box_around_click(click_x, click_y, image);
    if (box.isEmpty())
        return {};
    const qint64 left = std::clamp<qint64>(click_x - OCR_BAND_HALF_WIDTH, 0, box.left());
    const qint64 right =
        std::clamp<qint64>(click_x + OCR_BAND_HALF_WIDTH, box.right() + 1, image.width());
    return QRect(int(left), box.top(), int(right - left), box.height());
}

OcrStrip ocr_strip(const QImage &screenshot, int click_x, int click_y, QPoint screen_origin,
                   const QList<FramePlacement> &frames)
{
    const QRect band = ocr_band_around_click(click_x, click_y, screenshot.size());
    if (band.isEmpty())
        return {};
    QImage pixels = screenshot.copy(band).convertToFormat(QImage::Format_RGB32);
    remove_frames(pixels, band.topLeft() + screen_origin, frames);
    return ocr_strip_in_band(
        pixels,
        ocr_box_around_click(click_x, click_y, screenshot.size()).translated(-band.topLeft()),
        QPoint(click_x, click_y) - band.topLeft());
}

OcrStrip ocr_strip_in_band(const QImage &band, const QRect &box_in_band, QPoint click_in_band)
{
    OcrStrip strip;
    if (band.isNull() || box_in_band.isEmpty())
        return strip;
    strip.band = band;
    strip.box_in_band = box_in_band;
    strip.box = band.copy(box_in_band);
    for (const QRect &frame : check_box_frames(band)) {
        if (frame.intersects(box_in_band))
            strip.check_boxes.append(frame.translated(-box_in_band.topLeft()));
    }
    strip.image = strip_text_image(strip.box, strip.check_boxes);
    strip.click = 2 * (click_in_band - box_in_band.topLeft());
    return strip;
}

std::optional<OcrStrip> widened_strip(const OcrStrip &strip, const QRect &run)
{
    if (strip.band.isNull() || strip.image.isNull() || run.isEmpty())
        return std::nullopt;
    // No ink in strip.image touches its edges; a run that does comes from an engine that gives
    // no places (its text as one word over the image), which says nothing about where it ends.
    if (run.left() <= 0 || run.right() >= strip.image.width() - 1)
        return std::nullopt;
    // A letter that the edge cut, and the gap before it, are narrower than twice the line's
    // height: a run further from both edges is whole.
    if (run.left() > 2 * run.height() && run.right() < strip.image.width() - 1 - 2 * run.height())
        return std::nullopt;
    // In the band's pixels; strip.image is the box at twice its size.
    const QPoint origin = strip.box_in_band.topLeft();
    const QRect on_band(origin + run.topLeft() / 2, origin + run.bottomRight() / 2);
    // Letters, and the words of one text, stand closer than half the line's height.
    const int gap = std::max(1, on_band.height() / 2);
    const QImage ink = binarised_text_image(strip.band);
    const int w = ink.width();
    std::vector<bool> inked(size_t(w), false);
    for (int y = std::max(0, on_band.top()); y <= std::min(ink.height() - 1, on_band.bottom());
         ++y) {
        const uchar *line = ink.constScanLine(y);
        for (int x = 0; x < w; ++x)
            inked[size_t(x)] = inked[size_t(x)] || line[x] == INK;
    }
    // Outward from the run for as long as no gap wider than gap interrupts the ink. The letters
    // that the strip's edge cut were left out of strip.image, so the run read there can stop
    // short of the edge.
    int left = on_band.left();
    int right = on_band.right();
    for (int x = left - 1; x >= 0 && left - x <= gap + 1; --x) {
        if (inked[size_t(x)])
            left = x;
    }
    for (int x = right + 1; x < w && x - right <= gap + 1; ++x) {
        if (inked[size_t(x)])
            right = x;
    }
    // Ink on the box's first or last column was cut there, and left out of strip.image.
    const QRect &box = strip.box_in_band;
    const bool cut_left = left <= box.left();
    const bool cut_right = right >= box.right();
    if (!cut_left && !cut_right)
        return std::nullopt;
    // Some paper beyond the run, so that its first and last letters do not touch the edges and
    // go as cut once more.
    const QRect wide(QPoint(cut_left ? std::max(0, left - gap) : box.left(), box.top()),
                     QPoint(cut_right ? std::min(w - 1, right + gap) : box.right(), box.bottom()));
    return ocr_strip_in_band(strip.band, wide, origin + strip.click / 2);
}

void dump_ocr_images(const QString &seq, const QImage &source, const QImage &image,
                     const QImage &band)
{
    static const QString folder = qEnvironmentVariable("TOREBINA_DUMP_OCR_DIR");
    if (folder.isEmpty())
        return;
    source.save(QDir(folder).filePath(seq + QStringLiteral("_box.png")));
    image.save(QDir(folder).filePath(seq + QStringLiteral("_ocr.png")));
    if (!band.isNull())
        band.save(QDir(folder).filePath(seq + QStringLiteral("_band.png")));
}
