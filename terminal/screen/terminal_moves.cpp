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

void consider(Move& best, size_t total, MoveKind kind, int repeat = 1) {
  if (total >= best.cost) return;
  best = {total, repeat, kind};
}

void consider(Move& best, const Fixed& a, MoveKind kind, int repeat = 1) {
  if (a.text != nullptr) consider(best, a.length * static_cast<size_t>(repeat), kind, repeat);
}

// A form's length, out of line: weighed for most candidates, so once in
// the code rather than at each of them.
[[gnu::noinline]] size_t weigh(const Format& f, int first, int second = 0) {
  return format_cost(f, first, second);
}

void consider(Move& best, const Format& f, MoveKind kind, int first, int second = 0) {
  if (f.source != nullptr && first >= 0 && second >= 0)
    consider(best, weigh(f, first, second), kind);
}

constexpr int max_single_steps = 4;

// The fewest bytes a form can be: a plain one its text and a digit a
// parameter; 0 where terminfo formats it, which cannot be told.
size_t least_cost(const Format& f) {
  return f.source == nullptr ? SIZE_MAX / 4 : f.plain ? f.literal_length + f.uses : 0;
}

// The move to a row and column, from where the cursor is.
void send_move(const Move& move, int row, int column) {
  switch (move.kind) {
    case MoveKind::Home:
      put(fixed.home.text);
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
      const char* step = move.kind == MoveKind::Cuf1 ? fixed.cuf1.text : fixed.cub1.text;
      for (int i = 0; i < move.repeat; ++i) put(step);
      break;
    }
    case MoveKind::Cr:
      put(fixed.cr.text);
      break;
    case MoveKind::CrCud1:
      put(fixed.cr.text);
      put(fixed.cud1.text);
      break;
    case MoveKind::CrCuf:
      put(fixed.cr.text);
      format_put(cuf_format, column);
      break;
    case MoveKind::Vpa:
      format_put(vpa_format, row);
      break;
    case MoveKind::Cud1:
      put(fixed.cud1.text);
      break;
    case MoveKind::Cuu1:
      put(fixed.cuu1.text);
      break;
    case MoveKind::Cud1Hpa:
      put(fixed.cud1.text);
      format_put(hpa_format, column);
      break;
  }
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
  if (row == 0 && column == 0) consider(best, fixed.home, MoveKind::Home);
  consider(best, cup_format, MoveKind::Cup, row, column);
  // The cursor is lost only by a repaint or the last column: rare.
  if (!screen.cursor_known) [[unlikely]]
    return best;
  const int from_row = screen.cursor_row, from_column = screen.cursor_column;
  if (row == from_row) {
    consider(best, hpa_format, MoveKind::Hpa, column);
    if (column > from_column) {
      const int n = column - from_column;
      consider(best, cuf_format, MoveKind::Cuf, n);
      if (n <= max_single_steps) consider(best, fixed.cuf1, MoveKind::Cuf1, n);
    } else {
      const int n = from_column - column;
      consider(best, cub_format, MoveKind::Cub, n);
      if (n <= max_single_steps) consider(best, fixed.cub1, MoveKind::Cub1, n);
    }
  }
  if (fixed.cr.text != nullptr && column == 0) {
    if (row == from_row) consider(best, fixed.cr, MoveKind::Cr);
    if (row == from_row + 1 && fixed.cud1.text != nullptr)
      consider(best, fixed.cr.length + fixed.cud1.length, MoveKind::CrCud1);
  }
  if (fixed.cr.text != nullptr && cuf_format.source != nullptr && row == from_row && column > 0 &&
      column < from_column)
    consider(best, fixed.cr.length + weigh(cuf_format, column), MoveKind::CrCuf);
  if (column == from_column) {
    consider(best, vpa_format, MoveKind::Vpa, row);
    if (row == from_row + 1) consider(best, fixed.cud1, MoveKind::Cud1);
    if (row == from_row - 1) consider(best, fixed.cuu1, MoveKind::Cuu1);
  }
  if (row == from_row + 1 && fixed.cud1.text != nullptr && hpa_format.source != nullptr &&
      column != from_column)
    consider(best, fixed.cud1.length + weigh(hpa_format, column), MoveKind::Cud1Hpa);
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
  send_move(cheapest_move(row, column), row, column);
  screen.cursor_known = true;
  screen.cursor_row = row;
  screen.cursor_column = column;
}

}  // namespace pc::terminal::render
