// The terminal's picture of video memory, drawn by hand over terminfo: each
// update compares video memory with a shadow copy of what the terminal
// shows and sends only the cells that changed, with the cheapest cursor
// moves, renditions, erases and repeats the terminal offers, in one buffer
// and one write. The 80 x 25 screen is centred on a larger terminal; on one
// of 24 rows a row that carries nothing at that moment is left out; below
// that a notice says how large the terminal must be and how to leave.
#pragma once

#include "terminal/screen/terminal_style.h"

namespace pc::terminal {

// The terminal that setupterm chose can place the cursor and clear the
// screen; without both nothing can be drawn.
bool screen_terminal_usable();

// Reads the capabilities of the terminal that setupterm chose and the
// character set of the locale, and chooses how colours are shown:
// monochrome when the terminal has no colours or `colour_wanted` is false.
// Output goes to `fd`; nothing is sent yet.
Adapter screen_start(int fd, bool colour_wanted, int rows, int columns);

// Takes the terminal's screen (alternate screen, cursor keys, character
// sets) and asks for the user's cursor style where it has styles; the next
// update paints everything.
void screen_enter();

// Gives the screen back: renditions, cursor and the user's style, cursor
// keys, the normal screen; a terminal without an alternate screen is
// cleared, the cursor at its top left.
void screen_leave();

// The bytes screen_leave sends, for a crash handler that can call nothing.
const char* screen_leave_bytes();

// The cursor style (DECSCUSR) the terminal answered it had: the one
// screen_leave puts back.
void screen_cursor_style_reported(int style);

// Brings the terminal up to date with video memory and the BIOS cursor.
void screen_update();

// An update with the terminal's bell after it, in the same write.
void screen_bell();

// Paints the whole terminal again at the next update (Ctrl-L, a resume).
void screen_redraw();

// The terminal has this size now: the next update paints everything.
void screen_resized(int rows, int columns);

// The terminal is too small for the screen: the notice shows instead.
bool screen_too_small();

// The row of video memory that the last update left out on a terminal of
// 24 rows, or -1 when every row is shown.
int screen_left_out_row();

}  // namespace pc::terminal
