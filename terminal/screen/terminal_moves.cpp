// Cursor moves: every candidate the terminal offers weighed by its length,
// the shortest sent.
#include "terminal/screen/terminal_moves.h"

#include "terminal/screen/terminal_formats.h"
#include "terminal/screen/terminal_output.h"

namespace pc::terminal::render {
namespace {

void consider(Move& best, const char* a, int repeat = 1, const char* b = nullptr,
              const char* c = nullptr) {
  if (a == nullptr) return;
  size_t total = cost(a) * static_cast<size_t>(repeat);
  if (b != nullptr) total += cost(b);
  if (c != nullptr) total += cost(c);
  if (total >= best.cost) return;
  best.piece[0] = a;
  best.piece[1] = b;
  best.piece[2] = c;
  best.repeat = repeat;
  best.cost = total;
}

constexpr int max_single_steps = 4;

void send_move(const Move& move) {
  for (int i = 0; i < move.repeat; ++i) put(move.piece[0]);
  put(move.piece[1]);
  put(move.piece[2]);
}

}  // namespace

Move cheapest_move(int row, int column) {
  const Capabilities& cap = screen.cap;
  Move best;
  if (row == 0 && column == 0) consider(best, cap.home);
  consider(best, cup(row, column));
  if (!screen.cursor_known) return best;
  const int from_row = screen.cursor_row, from_column = screen.cursor_column;
  if (row == from_row) {
    consider(best, formatted(hpa_cache, cap.hpa, column));
    if (column > from_column) {
      const int n = column - from_column;
      consider(best, formatted(cuf_cache, cap.cuf, n));
      if (n <= max_single_steps) consider(best, cap.cuf1, n);
    } else {
      const int n = from_column - column;
      consider(best, formatted(cub_cache, cap.cub, n));
      if (n <= max_single_steps) consider(best, cap.cub1, n);
    }
  }
  if (cap.cr != nullptr && column == 0) {
    if (row == from_row) consider(best, cap.cr);
    if (row == from_row + 1) consider(best, cap.cr, 1, cap.cud1);
  }
  if (cap.cr != nullptr && cap.cuf != nullptr && row == from_row && column > 0 &&
      column < from_column)
    consider(best, cap.cr, 1, formatted(cuf_cache, cap.cuf, column));
  if (column == from_column) {
    consider(best, formatted(vpa_cache, cap.vpa, row));
    if (row == from_row + 1) consider(best, cap.cud1);
    if (row == from_row - 1) consider(best, cap.cuu1);
  }
  if (row == from_row + 1 && cap.cud1 != nullptr && cap.hpa != nullptr && column != from_column)
    consider(best, cap.cud1, 1, formatted(hpa_cache, cap.hpa, column));
  return best;
}

void move_cursor(int row, int column) {
  send_move(cheapest_move(row, column));
  screen.cursor_known = true;
  screen.cursor_row = row;
  screen.cursor_column = column;
}

}  // namespace pc::terminal::render
