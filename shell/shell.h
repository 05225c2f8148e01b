// The program: start-up, the title screen, the main loop with its two
// questions, and the exit. Runs on whatever PC backend is installed.
#pragma once

#include <cstdint>

#include "console/keyboard.h"

// The whole program; returns its exit status.
int run(int argc, char** argv);

KeyCode show_title_screen();

// Start-up's load of "OV5.PRO" in the current directory. 0 when a profile
// was read completely; -1 when there is none (silently) or one that could
// not be read, which is shown on row 24 with a blip and a key wait.
int16_t load_profile();
