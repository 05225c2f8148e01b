// Where the renderer's 80 x 25 screen lies on the terminal: centred on a
// larger one, and on one of 24 rows which row of video memory is left out.
#pragma once

#include <cstdint>

namespace pc::terminal::render {

// Places the screen on a terminal of the current size.
void place();

// On 24 rows: the row of video memory (`cells`, 25 rows of 80 character
// and attribute pairs) that the terminal does without this time; never the
// cursor's row. Only the rows in `written` (bit r for row r) are weighed
// again, as long as the same memory was weighed before.
// Out of line: on a larger terminal an update runs none of it.
[[gnu::noinline]] int choose_left_out(const uint8_t* cells, int cursor_row, uint32_t written);

}  // namespace pc::terminal::render
