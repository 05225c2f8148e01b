// The program: start-up, the title screen, the main loop with its two
// questions, and the exit. Runs on whatever PC backend is installed.
#pragma once

#include <cstdint>

#include "console/keyboard.h"

// The whole program; returns its exit status.
int run(int argc, char** argv);

// What the user is told once the screen is given back: each failed save's
// "error message" on standard output with its cause on standard error, a
// pair for each failure in the order they came, then where the profile was
// saved. For after the backend has written out what it kept of the streams
// during the full screen, which it writes a stream at a time.
void print_exit_report();

KeyCode show_title_screen();

// Start-up's load of "OV5.PRO" in the current directory. 0 when a profile
// was read completely; -1 when there is none (silently) or one that could
// not be read, which is shown on row 24 with a blip and a key wait.
int16_t load_profile();
