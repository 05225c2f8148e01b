// The row diff of the renderer: one terminal row of the screen compared
// with the video memory row it must show, and the cells that differ sent
// with the cheapest erases, repeats and rewrites, the shadow copy kept as
// the terminal then shows.
#pragma once

#include <cstdint>
#include <cstring>

namespace pc::terminal::render {

// Weighs, for the capabilities in screen.cap, which runs an erase or a
// repeat can ever send for less.
void rows_start();

// Whether two rows of `bytes` (a multiple of 8) hold the same, compared a
// word at a time here rather than by the C library's memcmp, whose lines a
// key would fetch again for the few rows it compares.
inline bool same_row(const uint8_t* a, const uint8_t* b, int bytes) {
  for (int i = 0; i < bytes; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, sizeof x);  // a fixed size: one load, no call
    std::memcpy(&y, b + i, sizeof y);
    if (x != y) return false;
  }
  return true;
}

// Sends the cells of terminal row `t` of the screen that differ from what
// it shows; `line` is the video memory row, 80 character and attribute
// byte pairs.
void send_row(int t, const uint8_t* line);

}  // namespace pc::terminal::render
