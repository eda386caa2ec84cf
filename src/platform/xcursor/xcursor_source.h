#pragma once

#include "platform/cursor_source.h"

#include <QByteArray>
#include <memory>

// The X cursor theme's standard arrow ("left_ptr") at the theme's default size, read anew on
// every call. An empty theme name lets libXcursor take its "default" theme.
class XcursorSource : public CursorSource
{
public:
    XcursorSource(QByteArray theme, int size);
    std::optional<QImage> load_arrow() override;

private:
    QByteArray theme;
    int size;
};

// Takes the theme and size that the X display asks for (XCURSOR_THEME, XCURSOR_SIZE or the
// Xcursor resources); without a display, those variables or libXcursor's own defaults.
std::shared_ptr<CursorSource> make_arrow_cursor_source();
