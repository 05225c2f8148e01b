// How a cell of video memory looks on the terminal: its colours or its
// monochrome rendition, and its glyph as Unicode or, outside a UTF-8
// locale, as the alternate character set or the nearest ASCII. Pure data
// and functions; the drawing itself is the renderer's (terminal_screen.h).
#pragma once

#include <cstdint>

namespace pc::terminal {

// The display adapter as the terminal can show it.
enum class Adapter : uint8_t {
  Mono,      // no colours, or NO_COLOR: a monochrome display
  Colour8,   // eight colours: bright foregrounds as bold
  Colour16,  // sixteen colours or more
};

// The terminal colour (ANSI order: black, red, green, yellow, blue,
// magenta, cyan, white, then the bright eight) of a DOS colour 0-15.
int ansi_colour(int dos_colour);

struct CellStyle {
  int foreground = -1, background = -1;  // terminal colours, -1 none (monochrome)
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool blank = false;  // the monochrome display's black: no character shows, draw a space
};

CellStyle cell_style(uint8_t attribute, Adapter adapter);

// The glyph of a byte in a UTF-8 locale: the PC's glyph, never a control.
char32_t unicode_glyph(uint8_t byte);

// Outside a UTF-8 locale: a VT100 alternate character set code (the
// character of terminfo's acsc, e.g. 'q' for a horizontal line) or 0 when
// the glyph has none, and the nearest printable ASCII character.
struct AsciiGlyph {
  char acs;
  char ascii;
};
AsciiGlyph ascii_glyph(uint8_t byte);

}  // namespace pc::terminal
