// The character set the PC's screen shows, for the backends that turn video
// memory into a terminal's characters and typed characters back into bytes.
// The table itself belongs to the text layer below every other; the backends
// know it by these names.
#pragma once

#include "text/cp437.h"

namespace pc {
using text::append_utf8;
using text::cp437_from_unicode;
using text::cp437_glyphs;
}  // namespace pc
