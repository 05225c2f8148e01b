// The row diff: runs of changed cells found and each sent the cheapest way
// (an erase to the end of the row, an erase of characters, a repeat, the
// glyphs themselves), and the terminal's bottom-right cell written without
// scrolling.
#include "terminal/screen/terminal_rows.h"

#include <cstring>

#include "terminal/screen/terminal_formats.h"
#include "terminal/screen/terminal_moves.h"
#include "terminal/screen/terminal_output.h"
#include "terminal/screen/terminal_pen.h"

namespace pc::terminal::render {
namespace {

// The terminal's bottom-right cell scrolls the screen when the terminal
// wraps at once (am without xenl): written with the margins off, or one
// cell to the left and pushed into place by an inserted blank, or not at
// all.
bool bottom_right(int row, int column) {
  return row == screen.rows - 1 && column == screen.columns - 1 && screen.cap.am &&
         !screen.cap.xenl;
}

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
bool send_corner_by_insert(int row, int column, uint8_t character, uint8_t attribute,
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

void send_cell(int row, int column, uint8_t character, uint8_t attribute,
               const uint8_t* before = nullptr) {
  const Glyph& g = glyph_of(character, attribute);
  const bool space = is_space(g);
  const bool corner = bottom_right(row, column);
  if (corner && (screen.cap.rmam == nullptr || screen.cap.smam == nullptr)) {
    send_corner_by_insert(row, column, character, attribute, before);
    return;
  }
  cursor_to(row, column);
  pen_to(screen.looks[attribute].pen);
  if (!space) alternate_to(g.alternate);
  if (corner) put(screen.cap.rmam);
  append(g.bytes, g.length);
  if (corner) put(screen.cap.smam);
  advance(1);
}

// No move is longer than this many bytes, so no longer gap is worth
// writing again.
constexpr int max_rewrite = 8;

}  // namespace

void send_row(int t, const uint8_t* line) {
  uint8_t* shown = screen.shown[t];
  const bool known = screen.known[t];
  const int row = screen.top + t;
  const bool reaches_right_edge = screen.left + width == screen.columns;
  // Where the row's last run of one cell begins: from there on an erase to
  // the end of the row can stand for the rest. Found when first needed.
  int tail = -1;
  const auto tail_of_row = [&] {
    if (tail < 0) {
      tail = width - 1;
      while (tail > 0 && line[(tail - 1) * 2] == line[tail * 2] &&
             line[(tail - 1) * 2 + 1] == line[tail * 2 + 1])
        --tail;
    }
    return tail;
  };
  int c = 0;
  while (c < width) {
    const uint8_t character = line[c * 2], attribute = line[c * 2 + 1];
    if (known && shown[c * 2] == character && shown[c * 2 + 1] == attribute) {
      ++c;
      // Unchanged cells four at a time.
      while (c + 4 <= width && std::memcmp(line + c * 2, shown + c * 2, 8) == 0) c += 4;
      continue;
    }
    const int column = screen.left + c;
    // The unchanged cells between the cursor and here, written again when
    // that is shorter than a move: they need the pen the terminal has.
    if (screen.cursor_known && screen.cursor_row == row && screen.cursor_column < column &&
        column - screen.cursor_column <= max_rewrite && screen.cursor_column >= screen.left &&
        screen.pen_known) {
      size_t bytes = 0;
      bool fits = true;
      for (int k = screen.cursor_column - screen.left; k < c && fits; ++k) {
        const Glyph& g = glyph_of(line[k * 2], line[k * 2 + 1]);
        const bool space = is_space(g);
        fits = same_pen(screen.looks[line[k * 2 + 1]].pen, screen.pen) &&
               (space || screen.utf8 || screen.alternate == (g.alternate ? 1 : 0));
        bytes += g.length;
      }
      if (fits && bytes < cheapest_move(row, column).cost) {
        for (int k = screen.cursor_column - screen.left; k < c; ++k) {
          const Glyph& g = glyph_of(line[k * 2], line[k * 2 + 1]);
          append(g.bytes, g.length);
        }
        advance(c - (screen.cursor_column - screen.left));
      }
    }
    // A run of the same cell that all needs sending.
    int run = 1;
    while (c + run < width && line[(c + run) * 2] == character &&
           line[(c + run) * 2 + 1] == attribute &&
           (!known || shown[(c + run) * 2] != character || shown[(c + run) * 2 + 1] != attribute))
      ++run;
    const Glyph& g = glyph_of(character, attribute);
    const Look& look = screen.looks[attribute];
    const bool erasable =
        is_space(g) && look.erasable && (screen.cap.bce || look.pen.background < 0);
    // To the end of the row: the rest all the same space.
    const bool to_end = erasable && reaches_right_edge && screen.cap.el != nullptr;
    const int rest = to_end && c >= tail_of_row() ? width - c : 0;
    const size_t literal = g.length * static_cast<size_t>(run);
    if (rest > 0 && cost(screen.cap.el) < literal) {
      cursor_to(row, column);
      pen_to(look.pen);
      put(screen.cap.el);
      std::memcpy(shown + c * 2, line + c * 2, static_cast<size_t>(rest) * 2);
      c += rest;
      continue;
    }
    if (run > 1 && erasable && screen.cap.ech != nullptr) {
      const char* ech = formatted(ech_cache, screen.cap.ech, run);
      // The cursor stays; the next change is a move on from here.
      if (cost(ech) + 3 < literal) {
        cursor_to(row, column);
        pen_to(look.pen);
        put(ech);
        std::memcpy(shown + c * 2, line + c * 2, static_cast<size_t>(run) * 2);
        c += run;
        continue;
      }
    }
    // A repeat stops short of the last two columns: libvterm (the terminal
    // of Neovim, among others) wraps the character after a repeat that ends
    // next to the last column one cell early. And only a glyph of one byte:
    // tmux 3.3, among others, repeats no character of more, and what follows
    // would land where the run should have been (curses repeats none in UTF-8).
    const int repeat = run < screen.columns - 2 - column ? run : screen.columns - 2 - column;
    if (repeat > 2 && screen.cap.rep != nullptr && g.length == 1) {
      // The capability takes the character as one byte, in front of the
      // repeat itself, which repeats the last character.
      const char* rep = formatted(rep_cache, screen.cap.rep, repeat, 'X');
      if (rep != nullptr && rep[0] == 'X' && std::strchr(rep + 1, 'X') == nullptr) {
        const size_t repeat_cost = g.length + std::strlen(rep + 1);
        if (repeat_cost < g.length * static_cast<size_t>(repeat)) {
          cursor_to(row, column);
          pen_to(look.pen);
          if (!is_space(g)) alternate_to(g.alternate);
          append(g.bytes, g.length);
          put(rep + 1);
          advance(repeat);
          std::memcpy(shown + c * 2, line + c * 2, static_cast<size_t>(repeat) * 2);
          c += repeat;
          continue;
        }
      }
    }
    // Most cells follow the one before in the same rendition: the glyph
    // alone, without looking at moves and pens.
    if (screen.cursor_known && screen.cursor_row == row && screen.cursor_column == column &&
        screen.pen_known && same_pen(look.pen, screen.pen) &&
        (g.space || screen.utf8 || screen.alternate == (g.alternate ? 1 : 0)) &&
        column + 1 < screen.columns && out.length + sizeof g.bytes <= Output::capacity) {
      std::memcpy(out.bytes + out.length, g.bytes, sizeof g.bytes);  // four bytes, one store
      out.length += g.length;
      out.sgr_start = SIZE_MAX;
      ++screen.cursor_column;
      shown[c * 2] = character;
      shown[c * 2 + 1] = attribute;
      ++c;
      // The changed cells after it in the same rendition go the same way,
      // as long as none begins a run of its own (a repeat or an erase) or
      // needs the other character set: nothing else would be weighed for
      // them, so they are not weighed one by one.
      const bool look_erasable = look.erasable && (screen.cap.bce || look.pen.background < 0);
      while (c < width && line[c * 2 + 1] == attribute) {
        const uint8_t next = line[c * 2];
        if (known && shown[c * 2] == next && shown[c * 2 + 1] == attribute) break;
        if (c + 1 < width && line[(c + 1) * 2] == next && line[(c + 1) * 2 + 1] == attribute &&
            (!known || shown[(c + 1) * 2] != next || shown[(c + 1) * 2 + 1] != attribute))
          break;
        const Glyph& h = glyph_of(next, attribute);
        if (h.space ? look_erasable : !screen.utf8 && screen.alternate != (h.alternate ? 1 : 0))
          break;
        if (screen.left + c + 1 >= screen.columns || out.length + sizeof h.bytes > Output::capacity)
          break;
        std::memcpy(out.bytes + out.length, h.bytes, sizeof h.bytes);
        out.length += h.length;
        ++screen.cursor_column;
        shown[c * 2] = next;
        shown[c * 2 + 1] = attribute;
        ++c;
      }
      continue;
    } else {
      send_cell(row, column, character, attribute, c > 0 ? line + (c - 1) * 2 : nullptr);
    }
    shown[c * 2] = character;
    shown[c * 2 + 1] = attribute;
    ++c;
  }
  screen.known[t] = true;
}

}  // namespace pc::terminal::render
