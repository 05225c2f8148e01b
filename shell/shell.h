// The program: start-up, the title screen, the main loop with its two
// questions, and the exit. Runs on whatever PC backend is installed.
#pragma once

#include "console/keyboard.h"

// The whole program; returns its exit status.
int run(int argc, char** argv);

KeyCode show_title_screen();
