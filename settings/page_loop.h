// The page loop: the highlighted setting is changed, and the key that ends
// the change moves the highlight between settings and screens.
#pragma once

#include <cstdint>

#include "console/keyboard.h"

extern const KeyCode page_keys[18];

// Returns 27, 17, 23 or 324, with the current screen and setting stored.
KeyCode run_pages(int16_t& screen, int16_t& setting);
