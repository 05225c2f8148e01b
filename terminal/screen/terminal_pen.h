// The renderer's renditions and character sets: the pen (colours, bold,
// underline, reverse) and the alternate character set brought to what a
// cell needs with the fewest sequences, and what each cell is sent as.
#pragma once

#include <cstdint>

#include "terminal/screen/terminal_screen_state.h"

namespace pc::terminal::render {

// The colours' renditions of screen.cap, as the formats give them.
void pens_start();

// The terminal's rendition reset; the character set with it where sgr0
// leaves the alternate one, else unknown.
void reset_pen();

// Brings the terminal's rendition to `target`, every part of it, even for
// a space whose foreground does not show: what the terminal holds is then
// exactly the cell.
void pen_to(const Pen& target);

// The alternate character set on or off (nothing in UTF-8).
void alternate_to(bool on);

inline bool same_pen(const Pen& a, const Pen& b) {
  return a.foreground == b.foreground && a.background == b.background && a.bold == b.bold &&
         a.underline == b.underline && a.reverse == b.reverse;
}

// What a cell is sent as: a space where its attribute can show no character.
inline const Glyph& glyph_of(uint8_t character, uint8_t attribute) {
  return screen.glyphs[screen.looks[attribute].sent_as_spaces ? ' ' : character];
}

inline bool is_space(const Glyph& g) {
  return g.space;
}

}  // namespace pc::terminal::render
