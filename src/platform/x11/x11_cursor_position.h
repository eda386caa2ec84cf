#pragma once

#include "platform/cursor_position.h"

#include <memory>

// XQueryPointer on a connection of its own.
std::shared_ptr<CursorPosition> make_x11_cursor_position();
