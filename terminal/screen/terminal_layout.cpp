// Where the screen lies: centred, and on 24 rows the row that carries the
// least left out, the same one while it still carries nothing.
#include "terminal/screen/terminal_layout.h"

#include <climits>

#include "terminal/screen/terminal_pen.h"

namespace pc::terminal::render {
namespace {

// A cell that shows no character: a space, or one in colours that hide it.
bool shows_no_character(uint8_t character, uint8_t attribute) {
  return screen.looks[attribute].hidden || is_space(glyph_of(character, attribute));
}

bool row_empty(const uint8_t* line) {
  for (int c = 0; c < width; ++c) {
    const uint8_t attribute = line[c * 2 + 1];
    if (!screen.looks[attribute].empty || !shows_no_character(line[c * 2], attribute)) return false;
  }
  return true;
}

// Text in the row: a character that is neither a space nor a line or block
// of the box drawings.
int row_text(const uint8_t* line) {
  int text = 0;
  for (int c = 0; c < width; ++c) {
    const uint8_t character = line[c * 2];
    if (shows_no_character(character, line[c * 2 + 1])) continue;
    if (character >= 0xB0 && character <= 0xDF) continue;
    ++text;
  }
  return text;
}

}  // namespace

// On 24 rows: the row the terminal does without this time. One that
// carries nothing, the same as last time if it still does, else the lowest;
// else the lowest without text (only box lines); else the one with the
// least text. Never the cursor's row.
int choose_left_out(const uint8_t* cells, int cursor_row) {
  const auto line = [&](int v) { return cells + v * row_bytes; };
  if (screen.left_out >= 0 && screen.left_out != cursor_row && row_empty(line(screen.left_out)))
    return screen.left_out;
  for (int v = rows25 - 1; v >= 0; --v)
    if (v != cursor_row && row_empty(line(v))) return v;
  int best = -1, best_text = INT_MAX;
  for (int v = rows25 - 1; v >= 0; --v) {
    if (v == cursor_row) continue;
    const int text = row_text(line(v));
    if (text < best_text) {
      best = v;
      best_text = text;
    }
  }
  return best;
}

void place() {
  screen.shown_rows = screen.rows >= rows25 ? rows25 : rows25 - 1;
  screen.top = screen.rows > rows25 ? (screen.rows - rows25) / 2 : 0;
  screen.left = screen.columns > width ? (screen.columns - width) / 2 : 0;
}

}  // namespace pc::terminal::render
