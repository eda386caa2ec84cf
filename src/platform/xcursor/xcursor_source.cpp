#include "xcursor_source.h"

#include "platform/platform_error.h"
#include "platform/x11/x11_support.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <memory>

namespace {

constexpr char ARROW_NAME[] = "left_ptr";
// What libXcursor itself falls back to without a display and without XCURSOR_SIZE.
constexpr int FALLBACK_SIZE = 24;
// Larger than any real cursor; a header claiming more is a damaged file.
constexpr int LARGEST_SIDE = 1024;

struct XcursorImageDestroyer
{
    void operator()(XcursorImage *image) const { XcursorImageDestroy(image); }
};

} // namespace

XcursorSource::XcursorSource(QByteArray theme, int size) : theme(std::move(theme)), size(size) {}

std::optional<QImage> XcursorSource::load_arrow()
{
    const std::unique_ptr<XcursorImage, XcursorImageDestroyer> cursor(
        XcursorLibraryLoadImage(ARROW_NAME, theme.isEmpty() ? nullptr : theme.constData(), size));
    if (!cursor)
        return std::nullopt;
    const int width = int(cursor->width);
    const int height = int(cursor->height);
    if (!cursor->pixels || width < 1 || height < 1 || width > LARGEST_SIDE || height > LARGEST_SIDE)
        throw PlatformError(QStringLiteral("カーソル画像 %1 を読めません (%2x%3)")
                                .arg(QLatin1String(ARROW_NAME))
                                .arg(width)
                                .arg(height));
    // Xcursor pixels are premultiplied ARGB in native 32-bit words, as QImage's ARGB32 is.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = cursor->pixels[size_t(y) * size_t(width) + size_t(x)];
    }
    return image.convertToFormat(QImage::Format_RGBA8888);
}

std::shared_ptr<CursorSource> make_arrow_cursor_source()
{
    QByteArray theme;
    int size = 0;
    const DisplayPtr display = open_display();
    if (display) {
        if (const char *name = XcursorGetTheme(display.get()))
            theme = name;
        size = XcursorGetDefaultSize(display.get());
    } else {
        theme = qgetenv("XCURSOR_THEME");
        size = qEnvironmentVariableIntValue("XCURSOR_SIZE");
    }
    if (size <= 0)
        size = FALLBACK_SIZE;
    return std::make_shared<XcursorSource>(theme, size);
}
