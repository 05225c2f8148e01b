// Cursor moves: every candidate the terminal offers weighed by its length,
// the shortest sent.
#include "terminal/screen/terminal_moves.h"

#include <algorithm>
#include <cstring>

#include "terminal/screen/terminal_output.h"

namespace pc::terminal::render {

Weights weights;

namespace {

uint16_t length_of(const char* text) {
  if (text == nullptr) return Weights::no_move;
  return static_cast<uint16_t>(std::min<size_t>(std::strlen(text), Weights::no_move - 1));
}

void consider(Move& best, size_t total, MoveKind kind, int repeat = 1) {
  if (total >= best.cost) return;
  best = {total, repeat, kind};
}

void consider_fixed(Move& best, uint16_t length, MoveKind kind, int repeat = 1) {
  if (length != Weights::no_move)
    consider(best, size_t{length} * static_cast<size_t>(repeat), kind, repeat);
}

// A form's length, out of line: weighed for most candidates, so once in
// the code rather than at each of them.
[[gnu::noinline]] size_t weigh(const FormWeight& w, const Format& f, int first, int second = 0) {
  return weight_cost(w, f, first, second);
}

void consider(Move& best, const FormWeight& w, const Format& f, MoveKind kind, int first,
              int second = 0) {
  if (w.form != FormWeight::Absent && first >= 0 && second >= 0)
    consider(best, weigh(w, f, first, second), kind);
}

constexpr int max_single_steps = 4;

// The fewest bytes a form can be: a plain one its text and a digit a
// parameter; 0 where terminfo formats it, which cannot be told.
size_t least_cost(const FormWeight& w) {
  return w.form == FormWeight::Absent  ? SIZE_MAX / 4
         : w.form == FormWeight::Plain ? size_t{w.literal_length} + w.uses[0] + w.uses[1]
                                       : 0;
}

// The move to a row and column, from where the cursor is.
void send_move(const Move& move, int row, int column) {
  switch (move.kind) {
    case MoveKind::Home:
      put(screen.cap.home);
      break;
    case MoveKind::Cup:
      format_put(cup_format, row, column);
      break;
    case MoveKind::Hpa:
      format_put(hpa_format, column);
      break;
    case MoveKind::Cuf:
      format_put(cuf_format, column - screen.cursor_column);
      break;
    case MoveKind::Cub:
      format_put(cub_format, screen.cursor_column - column);
      break;
    case MoveKind::Cuf1:
    case MoveKind::Cub1: {
      const char* step = move.kind == MoveKind::Cuf1 ? screen.cap.cuf1 : screen.cap.cub1;
      for (int i = 0; i < move.repeat; ++i) put(step);
      break;
    }
    case MoveKind::Cr:
      put(screen.cap.cr);
      break;
    case MoveKind::CrCud1:
      put(screen.cap.cr);
      put(screen.cap.cud1);
      break;
    case MoveKind::CrCuf:
      put(screen.cap.cr);
      format_put(cuf_format, column);
      break;
    case MoveKind::Vpa:
      format_put(vpa_format, row);
      break;
    case MoveKind::Cud1:
      put(screen.cap.cud1);
      break;
    case MoveKind::Cuu1:
      put(screen.cap.cuu1);
      break;
    case MoveKind::Cud1Hpa:
      put(screen.cap.cud1);
      format_put(hpa_format, column);
      break;
  }
}

}  // namespace

void moves_start() {
  const Capabilities& cap = screen.cap;
  weights.cup = weight_of(cup_format);
  weights.hpa = weight_of(hpa_format);
  weights.vpa = weight_of(vpa_format);
  weights.cuf = weight_of(cuf_format);
  weights.cub = weight_of(cub_format);
  weights.home = length_of(cap.home);
  weights.cuf1 = length_of(cap.cuf1);
  weights.cub1 = length_of(cap.cub1);
  weights.cr = length_of(cap.cr);
  weights.cud1 = length_of(cap.cud1);
  weights.cuu1 = length_of(cap.cuu1);
  // Of the moves one cell to the left, only home, cup, hpa and cub come
  // before cub1 and win a tie; every later one must be shorter to win, and
  // none is shorter than a byte.
  const bool nothing_as_short = weights.home > 1 && least_cost(weights.cup) > 1 &&
                                least_cost(weights.hpa) > 1 && least_cost(weights.cub) > 1;
  screen.step_back = weights.cub1 == 1 && nothing_as_short ? cap.cub1[0] : 0;
}

Move cheapest_move(int row, int column) {
  const Weights& w = weights;
  Move best;
  if (row == 0 && column == 0) consider_fixed(best, w.home, MoveKind::Home);
  consider(best, w.cup, cup_format, MoveKind::Cup, row, column);
  // The cursor is lost only by a repaint or the last column: rare.
  if (!screen.cursor_known) [[unlikely]]
    return best;
  const int from_row = screen.cursor_row, from_column = screen.cursor_column;
  if (row == from_row) {
    consider(best, w.hpa, hpa_format, MoveKind::Hpa, column);
    if (column > from_column) {
      const int n = column - from_column;
      consider(best, w.cuf, cuf_format, MoveKind::Cuf, n);
      if (n <= max_single_steps) consider_fixed(best, w.cuf1, MoveKind::Cuf1, n);
    } else {
      const int n = from_column - column;
      consider(best, w.cub, cub_format, MoveKind::Cub, n);
      if (n <= max_single_steps) consider_fixed(best, w.cub1, MoveKind::Cub1, n);
    }
  }
  if (w.cr != Weights::no_move && column == 0) {
    if (row == from_row) consider_fixed(best, w.cr, MoveKind::Cr);
    if (row == from_row + 1 && w.cud1 != Weights::no_move)
      consider(best, size_t{w.cr} + w.cud1, MoveKind::CrCud1);
  }
  if (w.cr != Weights::no_move && w.cuf.form != FormWeight::Absent && row == from_row &&
      column > 0 && column < from_column)
    consider(best, w.cr + weigh(w.cuf, cuf_format, column), MoveKind::CrCuf);
  if (column == from_column) {
    consider(best, w.vpa, vpa_format, MoveKind::Vpa, row);
    if (row == from_row + 1) consider_fixed(best, w.cud1, MoveKind::Cud1);
    if (row == from_row - 1) consider_fixed(best, w.cuu1, MoveKind::Cuu1);
  }
  if (row == from_row + 1 && w.cud1 != Weights::no_move && w.hpa.form != FormWeight::Absent &&
      column != from_column)
    consider(best, w.cud1 + weigh(w.hpa, hpa_format, column), MoveKind::Cud1Hpa);
  return best;
}

size_t move_cost(int row, int column) {
  return cheapest_move(row, column).cost;
}

size_t least_move_right(int n) {
  const Weights& w = weights;
  size_t bound = std::min({least_cost(w.cup), least_cost(w.hpa), least_cost(w.cuf)});
  if (w.cuf1 != Weights::no_move && n <= max_single_steps)
    bound = std::min(bound, w.cuf1 * static_cast<size_t>(n));
  return bound;
}

void step_back() {
  append(&screen.step_back, 1);
  --screen.cursor_column;
}

void move_cursor(int row, int column) {
  send_move(cheapest_move(row, column), row, column);
  screen.cursor_known = true;
  screen.cursor_row = row;
  screen.cursor_column = column;
}

}  // namespace pc::terminal::render
