// The whole program back to the state it has at power-on, for tests that
// run it more than once in one process or must not inherit a case's
// changes: every module, not a subset chosen test by test.
#pragma once

#include <cstdint>

// A freshly started scripted PC in `video_mode`; the console, the field
// editor, the profile at its built-in defaults, and every value text back
// to spaces. Faults armed at the profile's file seam are the test's own
// arrangement and stay as they are.
void power_on(uint8_t video_mode = 3);
