// The terminal's picture of video memory: the 80 x 25 cells at the top left,
// brought up to date by sending only the cells that changed, the cursor where
// the BIOS has it, and a notice instead of the screen while the terminal is
// smaller than 80 x 25. Works on the ncurses screen that pc/terminal.cpp opens.
#pragma once

#include "pc/terminal_style.h"

namespace pc::terminal {

// Chooses how colours are shown and sets the colour pairs up: monochrome when
// the terminal has no colours or `colour_wanted` is false.
Adapter screen_start(bool colour_wanted);

// Brings the terminal up to date with video memory and the BIOS cursor.
void screen_update();

// Paints the whole terminal again (Ctrl-L, back from a suspension).
void screen_redraw();

// The terminal has a new size (ncurses knows it already): paint everything
// at the next update.
void screen_resized();

}  // namespace pc::terminal
