#pragma once

#include <QImage>

// Lanczos-3 resampling, separable (rows, then columns). Images with an alpha channel are
// resampled premultiplied, so transparent pixels do not bleed their colour into opaque ones,
// and come back as Format_RGBA8888; opaque images come back as Format_RGB888. When shrinking,
// the kernel widens by the shrink factor, so every source pixel contributes. A null image or a
// side below 1 gives a null image.
QImage lanczos_resize(const QImage &image, int width, int height);
