#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

// PNG encoding tuned for screenshots: zlib level 1 with the Sub filter. On a 1920 x 1080 shot of
// flat UI this is several times faster than Qt's writer at its default settings and gives a
// smaller file; on photographic content it stays fast at a moderately larger size.
// RGB32 and RGB888 images become 8-bit RGB, images with alpha 8-bit RGBA.
std::optional<QByteArray> encode_png(const QImage &image, QString *error = nullptr);
