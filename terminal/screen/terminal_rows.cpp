// The row diff: runs of changed cells found and each sent the cheapest way
// (an erase to the end of the row, an erase of characters, a repeat, the
// glyphs themselves), and the terminal's bottom-right cell written without
// scrolling.
#include "terminal/screen/terminal_rows.h"

#include <algorithm>
#include <cstring>

#include "terminal/screen/terminal_formats.h"
#include "terminal/screen/terminal_moves.h"
#include "terminal/screen/terminal_output.h"
#include "terminal/screen/terminal_pen.h"

namespace pc::terminal::render {
namespace {

// The glyph of a cell where the cursor stands, in its rendition.
void put_glyph(uint8_t character, uint8_t attribute) {
  const Glyph& g = glyph_of(character, attribute);
  pen_to(screen.looks[attribute].pen);
  if (!is_space(g)) alternate_to(g.alternate);
  append(g.bytes, g.length);
}

// The bottom-right cell without margins to turn off: its glyph written in
// the cell to its left, a blank inserted there to push it into the corner,
// and the left cell (`before`: character, attribute) written again. False
// when the terminal cannot insert.
[[gnu::cold]] bool send_corner_by_insert(int row, int column, uint8_t character, uint8_t attribute,
                                         const uint8_t* before) {
  if (screen.cap.ich1 == nullptr || before == nullptr || column < 1) return false;
  cursor_to(row, column - 1);
  put_glyph(character, attribute);
  advance(1);
  cursor_to(row, column - 1);
  put(screen.cap.ich1);
  put_glyph(before[0], before[1]);
  advance(1);
  return true;
}

// A cell where the cursor may not be. The bottom-right cell that would
// scroll is written with the margins off, or one cell to the left and
// pushed into place by an inserted blank, or not at all.
void send_cell(int row, int column, uint8_t character, uint8_t attribute,
               const uint8_t* before = nullptr) {
  const Glyph& g = glyph_of(character, attribute);
  const bool space = is_space(g);
  const bool corner = scrolls_at(row, column);
  if (corner && (screen.cap.rmam == nullptr || screen.cap.smam == nullptr)) [[unlikely]] {
    send_corner_by_insert(row, column, character, attribute, before);
    return;
  }
  cursor_to(row, column);
  // Most often the pen of the cell before (a Backspace's): nothing called.
  const Pen& pen = screen.looks[attribute].pen;
  if (!screen.pen_known || !same_pen(pen, screen.pen)) pen_to(pen);
  if (!space) alternate_to(g.alternate);
  if (corner) [[unlikely]]
    put(screen.cap.rmam);
  append(g.bytes, g.length);
  if (corner) [[unlikely]]
    put(screen.cap.smam);
  advance(1);
}

// A glyph goes out as it is in the character set `set` (1 the alternate
// one, 0 the normal one, -1 not known): a space in either set, anything in
// UTF-8 (`any_set`), else a glyph of the set that is on.
bool in_set(const Glyph& g, bool any_set, int set) {
  return g.space || any_set || set == (g.alternate ? 1 : 0);
}

bool in_current_set(const Glyph& g) {
  return in_set(g, screen.utf8, screen.alternate);
}

// What an erase leaves is a space in this look: neither underline nor
// reverse, and a background that is the terminal's own or one the terminal
// erases with (bce). Without bce an erase shows the terminal's default
// background, whatever the pen.
bool erase_shows(const Look& look) {
  return look.space_is_plain && (screen.cap.bce || look.pen.background < 0);
}

// One row being compared: the video memory row it must show and the shadow
// copy of what it shows.
struct RowDiff {
  const uint8_t* line;
  uint8_t* shown;
  bool known;  // the shadow copy holds the row
  int row;     // the terminal row
  int tail = -1;

  // A cell's character and attribute bytes as one value.
  static uint16_t cell(const uint8_t* cells, int c) {
    uint16_t value;
    std::memcpy(&value, cells + c * 2, sizeof value);
    return value;
  }
  bool changed(int c) const { return !known || cell(shown, c) != cell(line, c); }
  bool same_cell(int a, int b) const { return cell(line, a) == cell(line, b); }
  void mark_sent(int c, int count) {
    // A few cells: a loop, not a call into the C library.
    for (int i = c * 2; i < (c + count) * 2; ++i) shown[i] = line[i];
  }
  // Where the row's last run of one cell begins: from there on an erase to
  // the end of the row can stand for the rest. Found when first needed.
  int tail_of_row() {
    if (tail < 0) {
      tail = width - 1;
      while (tail > 0 && same_cell(tail - 1, tail)) --tail;
    }
    return tail;
  }
  // The run of the same cell from `c` on that all needs sending.
  int run_at(int c) const {
    int run = 1;
    while (c + run < width && same_cell(c + run, c) && changed(c + run)) ++run;
    return run;
  }
};

// No move is longer than this many bytes, so no longer gap is worth
// writing again.
constexpr int max_rewrite = 8;

// The unchanged cells between the cursor and cell `c`, written again when
// that is shorter than a move: they need the pen and the character set the
// terminal has. Out of line: most changes are not a few cells to the right
// of the cursor on its row.
[[gnu::noinline]] void rewrite_cells(const RowDiff& d, int c, int column) {
  const int from = screen.cursor_column - screen.left;
  size_t bytes = 0;
  for (int k = from; k < c; ++k) {
    const Glyph& g = glyph_of(d.line[k * 2], d.line[k * 2 + 1]);
    if (!same_pen(screen.looks[d.line[k * 2 + 1]].pen, screen.pen) || !in_current_set(g)) return;
    bytes += g.length;
  }
  if (bytes >= least_move_right(column - screen.cursor_column) && bytes >= move_cost(d.row, column))
    return;
  for (int k = from; k < c; ++k) {
    const Glyph& g = glyph_of(d.line[k * 2], d.line[k * 2 + 1]);
    append(g.bytes, g.length);
  }
  advance(c - from);
}

// The gap before cell `c` rewritten, where the cursor is a few cells
// before it on its row in a known pen.
void rewrite_gap(const RowDiff& d, int c, int column) {
  if (!screen.cursor_known || screen.cursor_row != d.row || screen.cursor_column >= column ||
      column - screen.cursor_column > max_rewrite || screen.cursor_column < screen.left ||
      !screen.pen_known)
    return;
  rewrite_cells(d, c, column);
}

// An erase in place leaves the cursor where it was: the move on past the
// erased cells costs about this many bytes more.
constexpr size_t erase_move_on = 3;

size_t erase_cost(int run) {
  return weight_cost(weights.ech, ech_format, run) + erase_move_on;
}

// The repeat capability for `run` more of the character sent before it, or
// nullptr where it has another form: it takes the character as one byte in
// front of the repeat itself, which is what is returned.
const char* repeat_text(char (&text)[format_buffer_size], int run) {
  const char* rep = format_text(rep_format, text, 'X', run);
  if (rep == nullptr || rep[0] != 'X') return nullptr;
  for (const char* p = rep + 1; *p != 0; ++p)
    if (*p == 'X') return nullptr;
  return rep + 1;
}

// An erase to the end of the row from `c`, where the rest of it is all
// this space: the cells it covers, or 0. Out of line: a key that changes a
// cell or two never erases, and the lines it runs then hold none of this.
[[gnu::noinline]] int erase_to_end(RowDiff& d, int c, int column, const Look& look) {
  if (c < d.tail_of_row() || screen.cap.el == nullptr) return 0;
  cursor_to(d.row, column);
  pen_to(look.pen);
  put(screen.cap.el);
  d.mark_sent(c, width - c);
  return width - c;
}

// The erase to the end, unless it is not shorter than `literal`.
int send_erase_to_end(RowDiff& d, int c, int column, const Look& look, size_t literal) {
  if (literal < static_cast<size_t>(weights.erase_to_end) || screen.left + width != screen.columns)
    return 0;
  return erase_to_end(d, c, column, look);
}

// A run of this space erased in place, when that is shorter than
// `literal`; the cursor stays, and the next change is a move on from here.
int erase_in_place(RowDiff& d, int c, int column, int run, const Look& look, size_t literal) {
  if (erase_cost(run) >= literal) return 0;
  cursor_to(d.row, column);
  pen_to(look.pen);
  format_put(ech_format, run);
  d.mark_sent(c, run);
  return run;
}

// A run of spaces shorter than the shortest one an erase wins is sent as
// it is, without weighing the erase.
int send_erase(RowDiff& d, int c, int column, int run, const Look& look, size_t literal) {
  if (run < weights.erase || weights.ech.form == FormWeight::Absent) return 0;
  return erase_in_place(d, c, column, run, look, literal);
}

// The glyph and `repeat` more of it, when that is shorter than the glyphs.
// Out of line: most runs are too short to weigh, and the repeat's text
// stays out of the update's frame.
[[gnu::noinline]] int send_repeat_of(RowDiff& d, int c, int column, int repeat, const Glyph& g,
                                     const Look& look) {
  char text[format_buffer_size];
  const char* rep = repeat_text(text, repeat);
  if (rep == nullptr) return 0;
  const size_t repeat_cost = g.length + text_length(rep);
  if (repeat_cost >= g.length * static_cast<size_t>(repeat)) return 0;
  cursor_to(d.row, column);
  pen_to(look.pen);
  if (!is_space(g)) alternate_to(g.alternate);
  append(g.bytes, g.length);
  put(rep);
  advance(repeat);
  d.mark_sent(c, repeat);
  return repeat;
}

// A run as its glyph and a repeat of it. The repeat stops short of the last
// two columns: libvterm (the terminal of Neovim, among others) wraps the
// character after a repeat that ends next to the last column one cell
// early. And only a glyph of one byte: tmux 3.3, among others, repeats no
// character of more, and what follows would land where the run should have
// been (curses repeats none in UTF-8).
int send_repeat(RowDiff& d, int c, int column, int run, const Glyph& g, const Look& look) {
  const int repeat = run < screen.columns - 2 - column ? run : screen.columns - 2 - column;
  // Most runs are a cell or two, told without a look at the shortest runs;
  // one shorter than the shortest a repeat wins goes out as it is, unweighed.
  // Without the repeat no run is as long as the shortest it wins: a
  // terminal that lacks it goes no further.
  if (repeat <= 2 || repeat < weights.repeat || g.length != 1) return 0;
  return send_repeat_of(d, c, column, repeat, g, look);
}

// A run of `run` cells of glyph `g` in `look` that an erase or a repeat
// might send for less: it is weighed one way after another.
bool may_go_shorter(const Glyph& g, bool erases, int run) {
  return (g.length == 1 && run >= weights.repeat) ||
         (g.space && erases && (run >= weights.erase_to_end || run >= weights.erase));
}

// The cursor stands at the cell, not in the terminal's last column, in the
// cell's pen and character set, with room for a glyph in the buffer.
bool ready_in_pen(int row, int column, const Glyph& g, const Look& look) {
  return screen.cursor_known && screen.cursor_row == row && screen.cursor_column == column &&
         screen.pen_known && same_pen(look.pen, screen.pen) && in_current_set(g) &&
         column + 1 < screen.columns && out.length + sizeof g <= Output::capacity;
}

// The cells from `c` that go out as their glyphs: the run of one cell that
// begins there, or 0 when an erase or a repeat might send it for less. A
// cell alone goes out as its glyph, unless erasing to the end of the row
// costs nothing at all (`lone_space_erases`).
int glyph_run(const RowDiff& d, int c, const Glyph& h, bool erases, bool lone_space_erases) {
  const bool alone = c + 1 == width || !d.same_cell(c + 1, c) || !d.changed(c + 1);
  if (alone) return h.space && lone_space_erases ? 0 : 1;
  const int run = d.run_at(c);
  return may_go_shorter(h, erases, run) ? 0 : run;
}

// The changed cells from `c` on in the rendition `attribute` that go out
// after the one before them, as it did: where they end. Out of line: a key
// that changes one cell runs none of it.
[[gnu::noinline]] int send_more_in_pen(const RowDiff& d, int c, const Look& look,
                                       uint8_t attribute) {
  // What is the same for every cell of the loop: the rendition, where the
  // row must stop short of the terminal's last column, and the room left.
  const bool erases = erase_shows(look);
  const bool as_spaces = screen.looks[attribute].sent_as_spaces;
  const int last = std::min(screen.columns - 1 - screen.left, width);
  char* const room_end = out.bytes + Output::capacity - sizeof(Glyph);
  char* to = out.bytes + out.length;
  const bool any_set = screen.utf8;
  const int set = screen.alternate;
  const bool lone_space_erases = erases && weights.erase_to_end <= 1;
  while (c < last && d.line[c * 2 + 1] == attribute && d.changed(c) && to <= room_end) {
    const Glyph& h = screen.glyphs[as_spaces ? ' ' : d.line[c * 2]];
    if (!in_set(h, any_set, set)) break;
    const int end = c + glyph_run(d, c, h, erases, lone_space_erases);
    if (end == c) break;
    for (; c < end && c < last && to <= room_end; ++c) {
      std::memcpy(to, &h, sizeof h);  // four bytes, one store
      to += h.length;
    }
    if (c < end) break;  // the last column or the room reached inside the run
  }
  out.length = static_cast<size_t>(to - out.bytes);
  return c;
}

// Most cells follow the one before in the same rendition: the glyph alone,
// without looking at moves and pens, and the changed cells after it in the
// same rendition the same way, as long as none needs the other character
// set or begins a run that an erase or a repeat might send for less:
// nothing else would be weighed for them, so they are not weighed one by
// one. The cells sent, or 0 when the cursor, the pen or the set is not
// already right.
int send_in_pen(RowDiff& d, int c, int column, const Glyph& g, const Look& look) {
  if (!ready_in_pen(d.row, column, g, look)) return 0;
  std::memcpy(out.bytes + out.length, &g, sizeof g);  // four bytes, one store
  out.length += g.length;
  out.sgr_start = SIZE_MAX;
  const int first = c;
  const uint8_t attribute = d.line[c * 2 + 1];
  ++c;
  // Most often the next cell needs nothing (a character typed at the end
  // of a field): no more is set up.
  if (c < width && d.line[c * 2 + 1] == attribute && d.changed(c))
    c = send_more_in_pen(d, c, look, attribute);
  screen.cursor_column += c - first;
  d.mark_sent(first, c - first);
  return c - first;
}

}  // namespace

void rows_start() {
  weights.ech = weight_of(ech_format);
  const size_t el = cost(screen.cap.el);
  weights.erase_to_end = el < width ? static_cast<int>(el) + 1 : width + 1;
  weights.erase = width + 1;
  for (int run = 2; screen.cap.ech != nullptr && run <= width; ++run)
    if (erase_cost(run) < static_cast<size_t>(run)) {
      weights.erase = run;
      break;
    }
  weights.repeat = width + 1;
  for (int run = 3; screen.cap.rep != nullptr && run <= width; ++run) {
    char text[format_buffer_size];
    const char* rep = repeat_text(text, run);
    if (rep != nullptr && 1 + std::strlen(rep) < static_cast<size_t>(run)) {
      weights.repeat = run;
      break;
    }
  }
}

void send_row(int t, const uint8_t* line) {
  RowDiff d{line, screen.shown[t], screen.known[t], screen.top + t};
  int c = 0;
  while (c < width) {
    if (!d.changed(c)) {
      ++c;
      // Unchanged cells four at a time.
      while (c + 4 <= width && std::memcmp(line + c * 2, d.shown + c * 2, 8) == 0) c += 4;
      continue;
    }
    const uint8_t character = line[c * 2], attribute = line[c * 2 + 1];
    const int column = screen.left + c;
    rewrite_gap(d, c, column);
    const int run = d.run_at(c);
    const Glyph& g = glyph_of(character, attribute);
    const Look& look = screen.looks[attribute];
    const bool erasable = is_space(g) && erase_shows(look);
    const size_t literal = g.length * static_cast<size_t>(run);
    int sent = erasable ? send_erase_to_end(d, c, column, look, literal) : 0;
    if (sent == 0 && erasable) sent = send_erase(d, c, column, run, look, literal);
    if (sent == 0) sent = send_repeat(d, c, column, run, g, look);
    if (sent == 0) sent = send_in_pen(d, c, column, g, look);
    if (sent == 0) {
      send_cell(d.row, column, character, attribute, c > 0 ? line + (c - 1) * 2 : nullptr);
      d.mark_sent(c, 1);
      sent = 1;
    }
    c += sent;
  }
  screen.known[t] = true;
}

}  // namespace pc::terminal::render
