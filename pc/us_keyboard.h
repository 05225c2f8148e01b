// The US keyboard of a PC/AT: which key types each ASCII character, as the
// scan code the keyboard BIOS reports beside it. One table for every
// backend, so that a key typed at the terminal and one a test pushes carry
// the same scan code.
#pragma once

#include <cstdint>

namespace pc {

// The scan code of the key that types character `c` (0 to 127) on a US
// keyboard, with Shift or Ctrl as needed: Ctrl and a letter for 1 to 26,
// Backspace for 8 and 127, Enter for 13, Tab for 9, Esc for 27. 0 for any
// other value.
uint8_t us_scan_code(int c);

}  // namespace pc
