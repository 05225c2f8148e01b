// The page loop: the highlighted setting is changed, and the key that ends
// the change moves the highlight between settings and screens.
#pragma once

#include <cstdint>

#include "console/keyboard.h"

extern const KeyCode page_keys[18];

// Returns 27, 17, 23 or 324, with the current screen and setting stored.
// The screen given is only written, never read: the search for the
// setting's page always starts at screen 0, drawing every screen it passes,
// so a call that resumes on a later screen ends with that screen drawn and
// one that resumes on screen 0 relies on it still being on display.
KeyCode run_pages(int16_t& screen, int16_t& setting);
