// Cursor moves: every candidate the terminal offers weighed by its length,
// the shortest sent.
#include "terminal/screen/terminal_moves.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "terminal/screen/terminal_output.h"

namespace pc::terminal::render {

Weights weights;

namespace {

uint16_t length_of(const char* text) {
  if (text == nullptr) return Weights::no_move;
  return static_cast<uint16_t>(std::min<size_t>(std::strlen(text), Weights::no_move - 1));
}

// A form's length; the form itself is read only where terminfo formats it.
size_t weigh(Weights::Form form, int first, int second) {
  static const Format* const formats[] = {nullptr,     &cup_format, &hpa_format,
                                          &vpa_format, &cuf_format, &cub_format};
  return weight_cost(weights.form[form], *formats[form], first, second);
}

// Shared by cheapest_move and least_move_right: if the latter allowed fewer steps, its bound could
// exceed a real move's cost.
constexpr int max_single_steps = 4;

// The fewest bytes a form can be: a plain one its text and a digit a
// parameter; 0 where terminfo formats it, which cannot be told.
size_t least_cost(Weights::Form form) {
  const FormWeight& w = weights.form[form];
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

// Where the cell a move goes to lies from the cursor, as bits: a candidate
// applies where all of its own are set.
enum Where : uint16_t {
  at_origin = 1,       // the top-left cell
  same_row = 2,        // the cursor's row, and then, of its columns:
  right = 4,           // to the right of the cursor
  left_or_here = 8,    // not to its right
  near = 16,           // at most max_single_steps away
  between = 32,        // after the first column and before the cursor
  first_column = 64,   // on any row
  next_row = 128,      // the row below the cursor's
  previous_row = 256,  // the row above it
  same_column = 512,
  other_column = 1024,
};

Where where_from_cursor(int row, int column, int& steps) {
  unsigned where = row == 0 && column == 0 ? at_origin : 0;
  steps = 0;
  // The cursor is lost only by a repaint or the last column: rare.
  if (!screen.cursor_known) [[unlikely]]
    return static_cast<Where>(where);
  const int from_row = screen.cursor_row, from_column = screen.cursor_column;
  if (row == from_row) {
    steps = column > from_column ? column - from_column : from_column - column;
    where |= same_row | (column > from_column ? right : left_or_here);
    if (steps <= max_single_steps) where |= near;
    if (column > 0 && column < from_column) where |= between;
  }
  if (column == 0) where |= first_column;
  if (row == from_row + 1) where |= next_row;
  if (row == from_row - 1) where |= previous_row;
  where |= column == from_column ? same_column : other_column;
  return static_cast<Where>(where);
}

// The values a form of a move is filled in with.
enum Value : uint8_t { nothing, to_row, to_column, steps };

int value_of(Value value, int row, int column, int n) {
  return value == to_row ? row : value == to_column ? column : value == steps ? n : 0;
}

// One candidate: where it applies, its fixed pieces (the first repeated
// once a step where `repeated`) and its form with its values. Four bytes,
// so that the candidates are one line.
struct Candidate {
  uint16_t where;
  Weights::Fixed fixed : 3, second_fixed : 3;
  bool repeated : 1;
  Weights::Form form : 3;
  Value first : 2, second : 2;
};
static_assert(sizeof(Candidate) == 4);

using W = Weights;
// Every move the terminal may offer, by MoveKind, which is the order they
// are weighed in: a later one wins only when it is shorter.
alignas(64) constexpr Candidate candidates[] = {
    {at_origin, W::home, W::no_fixed, false, W::no_form, nothing, nothing},               // Home
    {0, W::no_fixed, W::no_fixed, false, W::cup, to_row, to_column},                      // Cup
    {same_row, W::no_fixed, W::no_fixed, false, W::hpa, to_column, nothing},              // Hpa
    {right, W::no_fixed, W::no_fixed, false, W::cuf, steps, nothing},                     // Cuf
    {right | near, W::cuf1, W::no_fixed, true, W::no_form, nothing, nothing},             // Cuf1
    {left_or_here, W::no_fixed, W::no_fixed, false, W::cub, steps, nothing},              // Cub
    {left_or_here | near, W::cub1, W::no_fixed, true, W::no_form, nothing, nothing},      // Cub1
    {same_row | first_column, W::cr, W::no_fixed, false, W::no_form, nothing, nothing},   // Cr
    {next_row | first_column, W::cr, W::cud1, false, W::no_form, nothing, nothing},       // CrCud1
    {between, W::cr, W::no_fixed, false, W::cuf, to_column, nothing},                     // CrCuf
    {same_column, W::no_fixed, W::no_fixed, false, W::vpa, to_row, nothing},              // Vpa
    {same_column | next_row, W::cud1, W::no_fixed, false, W::no_form, nothing, nothing},  // Cud1
    {same_column | previous_row, W::cuu1, W::no_fixed, false, W::no_form, nothing,
     nothing},                                                                           // Cuu1
    {other_column | next_row, W::cud1, W::no_fixed, false, W::hpa, to_column, nothing},  // Cud1Hpa
};
static_assert(std::size(candidates) == static_cast<size_t>(MoveKind::Cud1Hpa) + 1);

}  // namespace

void moves_start() {
  const Capabilities& cap = screen.cap;
  weights.form[W::no_form] = {};
  weights.form[W::cup] = weight_of(cup_format);
  weights.form[W::hpa] = weight_of(hpa_format);
  weights.form[W::vpa] = weight_of(vpa_format);
  weights.form[W::cuf] = weight_of(cuf_format);
  weights.form[W::cub] = weight_of(cub_format);
  weights.fixed[W::no_fixed] = 0;
  weights.fixed[W::home] = length_of(cap.home);
  weights.fixed[W::cuf1] = length_of(cap.cuf1);
  weights.fixed[W::cub1] = length_of(cap.cub1);
  weights.fixed[W::cr] = length_of(cap.cr);
  weights.fixed[W::cud1] = length_of(cap.cud1);
  weights.fixed[W::cuu1] = length_of(cap.cuu1);
  // Of the moves one cell to the left, only home, cup, hpa and cub come
  // before cub1 and win a tie; every later one must be shorter to win, and
  // none is shorter than a byte.
  const bool nothing_as_short = weights.fixed[W::home] > 1 && least_cost(W::cup) > 1 &&
                                least_cost(W::hpa) > 1 && least_cost(W::cub) > 1;
  screen.step_back = weights.fixed[W::cub1] == 1 && nothing_as_short ? cap.cub1[0] : 0;
}

Move cheapest_move(int row, int column) {
  int n;
  const unsigned where = where_from_cursor(row, column, n);
  Move best;
  for (size_t kind = 0; kind < std::size(candidates); ++kind) {
    const Candidate& c = candidates[kind];
    if ((where & c.where) != c.where) continue;
    const size_t fixed = weights.fixed[c.fixed], second_fixed = weights.fixed[c.second_fixed];
    if (fixed == Weights::no_move || second_fixed == Weights::no_move) continue;
    const int repeat = c.repeated ? n : 1;
    size_t total = fixed * static_cast<size_t>(repeat) + second_fixed;
    if (c.form != W::no_form) {
      const int first = value_of(c.first, row, column, n);
      const int second = value_of(c.second, row, column, n);
      if (weights.form[c.form].form == FormWeight::Absent || first < 0 || second < 0) continue;
      total += weigh(c.form, first, second);
    }
    if (total < best.cost) best = {total, repeat, static_cast<MoveKind>(kind)};
  }
  return best;
}

size_t move_cost(int row, int column) {
  return cheapest_move(row, column).cost;
}

size_t least_move_right(int n) {
  size_t bound = std::min({least_cost(W::cup), least_cost(W::hpa), least_cost(W::cuf)});
  const size_t cuf1 = weights.fixed[W::cuf1];
  if (cuf1 != Weights::no_move && n <= max_single_steps)
    bound = std::min(bound, cuf1 * static_cast<size_t>(n));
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
