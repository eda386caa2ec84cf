#include "cursor_compositor.h"

#include "capture/lanczos.h"
#include "core/diagnostics.h"
#include "platform/platform_error.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

constexpr int SMALLEST_SIDE = 8;
constexpr int DARK_BELOW = 10;
constexpr int OPAQUE_ABOVE = 200;

void key_out_dark_pixels(QImage &cursor)
{
    for (int y = 0; y < cursor.height(); ++y) {
        uchar *p = cursor.scanLine(y);
        for (int x = 0; x < cursor.width(); ++x, p += 4) {
            if (p[0] < DARK_BELOW && p[1] < DARK_BELOW && p[2] < DARK_BELOW && p[3] > OPAQUE_ABOVE)
                p[0] = p[1] = p[2] = p[3] = 0;
        }
    }
}

// (a * (255 - m) + b * m) / 255 to the nearest integer; the exact quotient is never a half.
uchar blend(int a, int b, int m)
{
    return uchar((a * (255 - m) + b * m + 127) / 255);
}

QImage compose(const QImage &image, int local_x, int local_y, const QImage &cursor)
{
    QImage result = image.convertToFormat(QImage::Format_RGBA8888);
    if (result.isNull())
        throw std::runtime_error("画像を RGBA に変換できません");
    const int x0 = std::max(local_x, 0);
    const int y0 = std::max(local_y, 0);
    const int x1 = std::min(local_x + cursor.width(), result.width());
    const int y1 = std::min(local_y + cursor.height(), result.height());
    for (int y = y0; y < y1; ++y) {
        uchar *target = result.scanLine(y);
        const uchar *source = cursor.constScanLine(y - local_y);
        for (int x = x0; x < x1; ++x) {
            const uchar *c = source + (x - local_x) * 4;
            uchar *t = target + x * 4;
            const int m = c[3];
            // The colours only: a screenshot has no see-through pixels, under the cursor's
            // soft edge either.
            for (int ch = 0; ch < 3; ++ch)
                t[ch] = blend(t[ch], c[ch], m);
        }
    }
    return result;
}

QImage draw(const QImage &image, int local_x, int local_y, QImage cursor, double scale)
{
    cursor = cursor.convertToFormat(QImage::Format_RGBA8888);
    if (cursor.isNull())
        throw std::runtime_error("カーソル画像を RGBA に変換できません");
    if (scale != 1.0) {
        const int width = std::max(SMALLEST_SIDE, int(cursor.width() * scale));
        const int height = std::max(SMALLEST_SIDE, int(cursor.height() * scale));
        cursor = lanczos_resize(cursor, width, height);
        if (cursor.isNull())
            throw std::runtime_error("カーソル画像を縮小できません");
    }
    key_out_dark_pixels(cursor);
    if (!(-cursor.width() < local_x && local_x < image.width() && -cursor.height() < local_y &&
          local_y < image.height()))
        return image;
    return compose(image, local_x, local_y, cursor);
}

} // namespace

QImage draw_cursor_on_image(const QImage &image, int click_x, int click_y, int start_x, int start_y,
                            CursorSource &cursor_source, double scale)
{
    try {
        const std::optional<QImage> arrow = cursor_source.load_arrow();
        if (!arrow)
            return image;
        return draw(image, click_x - start_x, click_y - start_y, *arrow, scale);
    } catch (const std::exception &e) {
        print_diagnostic(QStringLiteral("マウスカーソル合成エラー"), error_text(e));
    } catch (...) {
        print_diagnostic(QStringLiteral("マウスカーソル合成エラー"),
                         QStringLiteral("不明なエラー"));
    }
    return image;
}
