// Cursor moves: every candidate the terminal offers weighed by its length,
// the shortest sent.
#include "terminal/screen/terminal_moves.h"

#include <algorithm>
#include <cstring>

#include "terminal/screen/terminal_output.h"

namespace pc::terminal::render {
namespace {

// The moves without parameters, by length; from the start of a line,
// where the ones every move weighs are.
struct alignas(64) FixedMoves {
  Fixed home, cuf1, cub1, cr, cud1, cuu1;
};
FixedMoves fixed;

Fixed fixed_of(const char* text) {
  return text == nullptr ? Fixed{} : Fixed{text, std::strlen(text)};
}

MovePiece piece_of(const Fixed& f) {
  return {f.text, nullptr, 0, 0};
}

MovePiece piece_of(const Format& f, int first, int second = 0) {
  return {nullptr, &f, first, second};
}

void consider(Move& best, size_t total, const MovePiece& a, int repeat = 1, const MovePiece& b = {},
              const MovePiece& c = {}) {
  if (total >= best.cost) return;
  best.piece[0] = a;
  best.piece[1] = b;
  best.piece[2] = c;
  best.repeat = repeat;
  best.cost = total;
}

void consider(Move& best, const Fixed& a, int repeat = 1) {
  if (a.text != nullptr)
    consider(best, a.length * static_cast<size_t>(repeat), piece_of(a), repeat);
}

void consider(Move& best, const Format& f, int first, int second = 0) {
  if (f.source != nullptr && first >= 0 && second >= 0)
    consider(best, format_cost(f, first, second), piece_of(f, first, second));
}

constexpr int max_single_steps = 4;

// The fewest bytes a form can be: a plain one its text and a digit a
// parameter; 0 where terminfo formats it, which cannot be told.
size_t least_cost(const Format& f) {
  return f.source == nullptr ? SIZE_MAX / 4 : f.plain ? f.literal_length + f.uses : 0;
}

void send_piece(const MovePiece& piece) {
  if (piece.format != nullptr)
    format_put(*piece.format, piece.first, piece.second);
  else
    put(piece.text);
}

void send_move(const Move& move) {
  for (int i = 0; i < move.repeat; ++i) send_piece(move.piece[0]);
  send_piece(move.piece[1]);
  send_piece(move.piece[2]);
}

}  // namespace

void moves_start() {
  const Capabilities& cap = screen.cap;
  fixed = {fixed_of(cap.home), fixed_of(cap.cuf1), fixed_of(cap.cub1),
           fixed_of(cap.cr),   fixed_of(cap.cud1), fixed_of(cap.cuu1)};
  // Of the moves one cell to the left, only home, cup, hpa and cub come
  // before cub1 and win a tie; every later one must be shorter to win, and
  // none is shorter than a byte.
  const bool nothing_as_short = fixed.home.length > 1 && least_cost(cup_format) > 1 &&
                                least_cost(hpa_format) > 1 && least_cost(cub_format) > 1;
  screen.step_back = fixed.cub1.length == 1 && nothing_as_short ? fixed.cub1.text[0] : 0;
}

Move cheapest_move(int row, int column) {
  Move best;
  if (row == 0 && column == 0) consider(best, fixed.home);
  consider(best, cup_format, row, column);
  if (!screen.cursor_known) return best;
  const int from_row = screen.cursor_row, from_column = screen.cursor_column;
  if (row == from_row) {
    consider(best, hpa_format, column);
    if (column > from_column) {
      const int n = column - from_column;
      consider(best, cuf_format, n);
      if (n <= max_single_steps) consider(best, fixed.cuf1, n);
    } else {
      const int n = from_column - column;
      consider(best, cub_format, n);
      if (n <= max_single_steps) consider(best, fixed.cub1, n);
    }
  }
  if (fixed.cr.text != nullptr && column == 0) {
    if (row == from_row) consider(best, fixed.cr);
    if (row == from_row + 1 && fixed.cud1.text != nullptr)
      consider(best, fixed.cr.length + fixed.cud1.length, piece_of(fixed.cr), 1,
               piece_of(fixed.cud1));
  }
  if (fixed.cr.text != nullptr && cuf_format.source != nullptr && row == from_row && column > 0 &&
      column < from_column)
    consider(best, fixed.cr.length + format_cost(cuf_format, column), piece_of(fixed.cr), 1,
             piece_of(cuf_format, column));
  if (column == from_column) {
    consider(best, vpa_format, row);
    if (row == from_row + 1) consider(best, fixed.cud1);
    if (row == from_row - 1) consider(best, fixed.cuu1);
  }
  if (row == from_row + 1 && fixed.cud1.text != nullptr && hpa_format.source != nullptr &&
      column != from_column)
    consider(best, fixed.cud1.length + format_cost(hpa_format, column), piece_of(fixed.cud1), 1,
             piece_of(hpa_format, column));
  return best;
}

size_t move_cost(int row, int column) {
  return cheapest_move(row, column).cost;
}

size_t least_move_right(int n) {
  size_t bound = std::min({least_cost(cup_format), least_cost(hpa_format), least_cost(cuf_format)});
  if (fixed.cuf1.text != nullptr && n <= max_single_steps)
    bound = std::min(bound, fixed.cuf1.length * static_cast<size_t>(n));
  return bound;
}

void step_back() {
  append(&screen.step_back, 1);
  --screen.cursor_column;
}

void move_cursor(int row, int column) {
  send_move(cheapest_move(row, column));
  screen.cursor_known = true;
  screen.cursor_row = row;
  screen.cursor_column = column;
}

}  // namespace pc::terminal::render
