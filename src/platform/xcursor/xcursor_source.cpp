#include "xcursor_source.h"

#include "platform/null/null_backends.h"

std::shared_ptr<CursorSource> make_arrow_cursor_source()
{
    return std::make_shared<NullCursorSource>();
}
