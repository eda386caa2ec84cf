#include "lanczos.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double SUPPORT = 3.0;
constexpr int CHANNELS = 4;

double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double lanczos3(double x)
{
    if (x <= -SUPPORT || x >= SUPPORT)
        return 0.0;
    return sinc(x) * sinc(x / SUPPORT);
}

// For every output position, the first contributing input index and the normalised weights.
struct Contributions
{
    std::vector<int> first;
    std::vector<std::vector<double>> weights;
};

Contributions contributions(int in_size, int out_size)
{
    const double scale = double(in_size) / out_size;
    const double filter_scale = std::max(scale, 1.0);
    const double support = SUPPORT * filter_scale;
    Contributions c;
    c.first.resize(size_t(out_size));
    c.weights.resize(size_t(out_size));
    for (int i = 0; i < out_size; ++i) {
        const double center = (i + 0.5) * scale;
        const int lo = std::max(int(std::floor(center - support + 0.5)), 0);
        const int hi = std::min(int(std::floor(center + support + 0.5)), in_size);
        std::vector<double> &w = c.weights[size_t(i)];
        double total = 0.0;
        for (int j = lo; j < hi; ++j) {
            const double value = lanczos3((j - center + 0.5) / filter_scale);
            w.push_back(value);
            total += value;
        }
        if (total != 0.0) {
            for (double &value : w)
                value /= total;
        }
        c.first[size_t(i)] = lo;
    }
    return c;
}

// One pass along one axis over interleaved 4-channel rows of doubles.
std::vector<double> resample_rows(const std::vector<double> &in, int in_width, int height,
                                  int out_width)
{
    const Contributions c = contributions(in_width, out_width);
    std::vector<double> out(size_t(out_width) * size_t(height) * CHANNELS);
    for (int y = 0; y < height; ++y) {
        const double *row = in.data() + size_t(y) * size_t(in_width) * CHANNELS;
        double *target = out.data() + size_t(y) * size_t(out_width) * CHANNELS;
        for (int x = 0; x < out_width; ++x) {
            const std::vector<double> &w = c.weights[size_t(x)];
            const double *source = row + size_t(c.first[size_t(x)]) * CHANNELS;
            double sum[CHANNELS] = {};
            for (size_t k = 0; k < w.size(); ++k) {
                for (int ch = 0; ch < CHANNELS; ++ch)
                    sum[ch] += w[k] * source[k * CHANNELS + size_t(ch)];
            }
            for (int ch = 0; ch < CHANNELS; ++ch)
                target[size_t(x) * CHANNELS + size_t(ch)] = sum[ch];
        }
    }
    return out;
}

std::vector<double> transpose(const std::vector<double> &in, int width, int height)
{
    std::vector<double> out(in.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int ch = 0; ch < CHANNELS; ++ch)
                out[(size_t(x) * size_t(height) + size_t(y)) * CHANNELS + size_t(ch)] =
                    in[(size_t(y) * size_t(width) + size_t(x)) * CHANNELS + size_t(ch)];
        }
    }
    return out;
}

uchar to_byte(double value)
{
    return uchar(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

QImage lanczos_resize(const QImage &image, int width, int height)
{
    if (image.isNull() || width < 1 || height < 1)
        return {};
    const bool has_alpha = image.hasAlphaChannel();
    const QImage source = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const int in_width = source.width();
    const int in_height = source.height();

    std::vector<double> pixels(size_t(in_width) * size_t(in_height) * CHANNELS);
    for (int y = 0; y < in_height; ++y) {
        const uchar *line = source.constScanLine(y);
        std::copy(line, line + size_t(in_width) * CHANNELS,
                  pixels.begin() + std::ptrdiff_t(size_t(y) * size_t(in_width) * CHANNELS));
    }

    int current_width = in_width;
    if (width != in_width) {
        pixels = resample_rows(pixels, in_width, in_height, width);
        current_width = width;
    }
    if (height != in_height) {
        pixels = transpose(resample_rows(transpose(pixels, current_width, in_height), in_height,
                                         current_width, height),
                           height, current_width);
    }

    QImage result(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y) {
        uchar *line = result.scanLine(y);
        const double *row = pixels.data() + size_t(y) * size_t(width) * CHANNELS;
        for (int x = 0; x < width; ++x) {
            const double *p = row + size_t(x) * CHANNELS;
            const uchar alpha = has_alpha ? to_byte(p[3]) : 255;
            // Lanczos overshoots at edges; a premultiplied colour may not exceed its alpha.
            for (int ch = 0; ch < 3; ++ch)
                line[x * CHANNELS + ch] = std::min(to_byte(p[ch]), alpha);
            line[x * CHANNELS + 3] = alpha;
        }
    }
    return result.convertToFormat(has_alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
}
