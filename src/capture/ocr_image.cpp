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

// A filled area taller than any line of text is a plate (a dark button, a highlighted item) with
// text of another colour on it: within its bounds the text is split from the plate anew.
void split_plates(QImage &binary, const QImage &grey)
{
    for (const Component &c : ink_components(binary)) {
        const qint64 area = qint64(c.extent.width()) * c.extent.height();
        if (c.extent.height() * 100 > binary.height() * 42 &&
            qint64(c.pixels.size()) * 5 >= area * 2)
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

QImage binarised_text_image(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QImage binary = grey;
    split_text(binary, grey, grey.rect());
    split_plates(binary, grey);
    remove_non_text(binary);
    return binary;
}

QImage strip_text_image(const QImage &strip)
{
    if (strip.isNull())
        return {};
    return binarised_text_image(lanczos_resize(strip, 2 * strip.width(), 2 * strip.height()));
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
    strip.image = strip_text_image(strip.box);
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
    const QRect &box = strip.box_in_band;
    if (left >= box.left() && right <= box.right())
        return std::nullopt;
    // Some paper beyond the run where it went past the box, so that its first and last letters
    // do not touch the edges and go as cut.
    const QRect wide(
        QPoint(left < box.left() ? std::max(0, left - gap) : box.left(), box.top()),
        QPoint(right > box.right() ? std::min(w - 1, right + gap) : box.right(), box.bottom()));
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
