#pragma once

#include "platform/cursor_source.h"

#include <memory>

// The cursor theme's standard arrow.
std::shared_ptr<CursorSource> make_arrow_cursor_source();
