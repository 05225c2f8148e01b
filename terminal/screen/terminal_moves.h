// The cursor moves of the renderer: from where the terminal's cursor is to
// where the next change must go, the cheapest the terminal offers (home,
// cup, hpa, vpa, cuf, cub, single steps, CR and line feeds), and the
// cursor's place tracked as the terminal moves it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "terminal/screen/terminal_formats.h"
#include "terminal/screen/terminal_output.h"
#include "terminal/screen/terminal_screen_state.h"

namespace pc::terminal::render {

// What weighing a move or a run of cells reads, in one line: the moves'
// forms and fixed capabilities by length, the shortest runs that an erase
// or a repeat sends for less, and the erase's form. The texts are read
// only for what is sent.
struct alignas(64) Weights {
  // The pieces of moves by their places below; the first place of each is
  // no piece at all.
  enum Form : uint8_t { no_form, cup, hpa, vpa, cuf, cub, forms };
  enum Fixed : uint8_t { no_fixed, home, cuf1, cub1, cr, cud1, cuu1, fixed_moves };
  FormWeight form[forms];
  // The moves without parameters, `no_move` where the terminal lacks one.
  static constexpr uint16_t no_move = UINT16_MAX;
  uint16_t fixed[fixed_moves];
  // The shortest runs of one cell that an erase to the end, an erase in
  // place or a repeat can send in fewer bytes than their glyphs, for this
  // terminal: a shorter run always goes out as its glyphs.
  int erase_to_end, erase, repeat;
  FormWeight ech;
};
static_assert(sizeof(Weights) <= 64);
extern Weights weights;

// What a move is made of: a fixed capability, a form filled in, or one of
// each. Its pieces are found from the kind and the cell only for the move
// sent, so weighing a candidate writes three values, not its pieces. In the
// order the candidates are weighed.
enum class MoveKind : uint8_t {
  Home,
  Cup,
  Hpa,
  Cuf,
  Cuf1,
  Cub,
  Cub1,
  Cr,
  CrCud1,
  CrCuf,
  Vpa,
  Cud1,
  Cuu1,
  Cud1Hpa
};

// One candidate of a move: `repeat` times its fixed piece, where it is one.
struct Move {
  size_t cost = SIZE_MAX;
  int repeat = 1;
  MoveKind kind = MoveKind::Cup;
};

// The moves' weights, of the capabilities in screen.cap and their forms.
void moves_start();

// The cheapest move to a terminal row and column from where the cursor is.
Move cheapest_move(int row, int column);

// What that move costs: the move itself stays in this call's frame, not in
// the caller's.
[[gnu::noinline]] size_t move_cost(int row, int column);

// No move `n` columns to the right on the cursor's row costs fewer bytes:
// a bound found without weighing the moves, 0 where none can be told.
size_t least_move_right(int n);

// The cursor to a terminal row and column from elsewhere.
void move_cursor(int row, int column);

// The cursor one cell back, by screen.step_back.
[[gnu::noinline]] void step_back();

// The cursor to a terminal row and column, unless it is there. A step back
// (as a Backspace makes, twice) is known to be the cheapest move: no other
// is weighed.
inline void cursor_to(int row, int column) {
  if (screen.cursor_known && screen.cursor_row == row) {
    if (screen.cursor_column == column) return;
    if (screen.step_back != 0 && screen.cursor_column == column + 1) {
      step_back();
      return;
    }
  }
  move_cursor(row, column);
}

// The terminal's bottom-right cell scrolls the screen when the terminal
// wraps at once (am without xenl): nothing may be written there as it is.
inline bool scrolls_at(int row, int column) {
  return row == screen.rows - 1 && column == screen.columns - 1 && screen.cap.am &&
         !screen.cap.xenl;
}

// The cursor after `count` characters. After one in the terminal's last
// column it has wrapped, or waits to; either way it is not to be counted on.
inline void advance(int count) {
  screen.cursor_column += count;
  if (screen.cursor_column >= screen.columns) screen.cursor_known = false;
}

}  // namespace pc::terminal::render
