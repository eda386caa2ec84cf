#include "image_rendering.h"

RenderedPixmap render_scaled_pixmap(const QImage &image, QSize box, bool has_image_library,
                                    qreal device_pixel_ratio, Qt::AspectRatioMode mode)
{
    if (!has_image_library)
        return {{}, QStringLiteral("画像ライブラリが利用できません")};
    if (image.size().scaled(box, mode).isEmpty())
        return {};
    // Scaled in the image's own format and only then converted: converting the full-size
    // image to RGBA first tripled the cost of a sizing pass (bench "restore").
    const QImage scaled = image.scaled(box, mode, Qt::SmoothTransformation);
    if (scaled.isNull())
        return {{},
                QStringLiteral("%1×%2 の画像を %3×%4 に縮尺できません")
                    .arg(image.width())
                    .arg(image.height())
                    .arg(box.width())
                    .arg(box.height())};
    QPixmap pixmap = QPixmap::fromImage(scaled);
    if (pixmap.isNull())
        return {{}, QStringLiteral("画像を表示用に変換できません")};
    pixmap.setDevicePixelRatio(device_pixel_ratio);
    return {pixmap, {}};
}
