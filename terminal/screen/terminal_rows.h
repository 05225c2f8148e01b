// The row diff of the renderer: one terminal row of the screen compared
// with the video memory row it must show, and the cells that differ sent
// with the cheapest erases, repeats and rewrites, the shadow copy kept as
// the terminal then shows.
#pragma once

#include <cstdint>

namespace pc::terminal::render {

// Weighs, for the capabilities in screen.cap, which runs an erase or a
// repeat can ever send for less.
void rows_start();

// Sends the cells of terminal row `t` of the screen that differ from what
// it shows; `line` is the video memory row, 80 character and attribute
// byte pairs.
void send_row(int t, const uint8_t* line);

}  // namespace pc::terminal::render
