// Where the screen lies: centred, and on 24 rows the row that carries the
// least left out, the same one while it still carries nothing.
#include "terminal/screen/terminal_layout.h"

#include <climits>

#include "terminal/screen/terminal_pen.h"

namespace pc::terminal::render {
namespace {

// A cell that shows no character: a space, or one in colours that hide it.
bool shows_no_character(uint8_t character, uint8_t attribute) {
  return screen.looks[attribute].characters_unseen || is_space(glyph_of(character, attribute));
}

// What the choice weighs in a row: -1 when it carries nothing, else its
// text, the characters that are neither spaces nor lines or blocks of the
// box drawings.
int16_t row_weight(const uint8_t* line) {
  bool empty = true;
  int16_t text = 0;
  for (int c = 0; c < width; ++c) {
    const uint8_t character = line[c * 2];
    const uint8_t attribute = line[c * 2 + 1];
    const bool no_character = shows_no_character(character, attribute);
    if (!no_character || !screen.looks[attribute].space_carries_nothing) empty = false;
    if (!no_character && (character < 0xB0 || character > 0xDF)) ++text;
  }
  return empty ? -1 : text;
}

// A row's weight, found again only where the row was stored into since.
int16_t weight_of(const uint8_t* cells, int v) {
  const uint32_t bit = uint32_t{1} << v;
  if ((screen.rows_to_weigh & bit) != 0) {
    screen.row_weights[v] = row_weight(cells + v * bytes_per_row);
    screen.rows_to_weigh &= ~bit;
  }
  return screen.row_weights[v];
}

}  // namespace

// On 24 rows: the row the terminal does without this time. One that
// carries nothing, the same as last time if it still does, else the lowest;
// else the lowest without text (only box lines); else the one with the
// least text. Never the cursor's row.
int choose_left_out(const uint8_t* cells, int cursor_row, uint32_t written) {
  screen.rows_to_weigh |= cells != screen.cells_shown ? ~uint32_t{0} : written;
  if (screen.left_out >= 0 && screen.left_out != cursor_row &&
      weight_of(cells, screen.left_out) < 0)
    return screen.left_out;
  for (int v = rows25 - 1; v >= 0; --v)
    if (v != cursor_row && weight_of(cells, v) < 0) return v;
  int best = -1, best_text = INT_MAX;
  for (int v = rows25 - 1; v >= 0; --v)
    if (v != cursor_row && weight_of(cells, v) < best_text) {
      best = v;
      best_text = weight_of(cells, v);
    }
  return best;
}

void place() {
  screen.shown_rows = screen.rows >= rows25 ? rows25 : rows25 - 1;
  screen.top = screen.rows > rows25 ? (screen.rows - rows25) / 2 : 0;
  screen.left = screen.columns > width ? (screen.columns - width) / 2 : 0;
}

}  // namespace pc::terminal::render
