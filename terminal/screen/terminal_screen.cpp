// The renderer of the terminal backend. The shadow copy holds, for every
// terminal row the screen uses, the 80 cells of video memory it shows; an
// update compares each row with the video memory row it must show and sends
// the runs that differ. The terminal's state (cursor, rendition, character
// set, cursor shape) is tracked, so an update never ends in a reset and
// never repeats what the terminal already has. Everything an update sends
// goes out in one write.
#include "terminal/screen/terminal_screen.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "pc/pc.h"
#include "terminal/screen/terminal_terminfo.h"
#include "text/cp437.h"

namespace pc::terminal {
namespace {

constexpr int rows25 = pc::screen_rows;
constexpr int width = pc::screen_columns;
constexpr int row_bytes = width * 2;

// The capabilities the renderer uses, nullptr where the terminal lacks one.
struct Capabilities {
  const char *cup, *hpa, *vpa, *cuf, *cub, *cuf1, *cub1, *cuu1, *cud1, *cr, *home;
  const char *clear, *el, *ech, *rep;
  const char *sgr0, *setaf, *setab, *bold, *smul, *rev;
  const char *smacs, *rmacs, *enacs, *acsc;
  const char *civis, *cnorm, *cvvis, *ss;
  const char *smcup, *rmcup, *smkx, *rmkx, *rmam, *smam, *ich1, *bel;
  bool am, xenl, bce;
  int colours;
};

// The rendition the terminal has, or is to have: terminal colours (-1 its
// own) and the three attributes.
struct Pen {
  int foreground = -1, background = -1;
  bool bold = false, underline = false, reverse = false;
};

// What a byte of video memory is sent as.
struct Glyph {
  char bytes[4];
  uint8_t length;
  bool alternate;  // through the alternate character set
  bool space;      // a plain space
};

// How an attribute looks: its pen, and whether its characters show at all.
struct Look {
  Pen pen;
  bool invisible;  // foreground as background: every character a space
  bool erasable;   // a space in it is what an erase leaves
  bool empty;      // a space in it carries nothing: no colour, no line
};

enum class Shape : uint8_t { Unknown, Underline, Block, Bar };

struct Screen {
  Capabilities cap{};
  int fd = -1;
  Adapter adapter = Adapter::Mono;
  bool utf8 = false;
  Glyph glyphs[256] = {};
  Look looks[256] = {};
  bool sgr0_ends_alternate = false;  // sgr0 also leaves the alternate set
  bool padding = false;              // some capability asks for delays
  char leave_bytes[256] = {};
  int user_cursor_style = 0;  // DECSCUSR: as the terminal reported it, or its own default

  int rows = 0, columns = 0;  // the terminal's size
  bool entered = false;
  bool repaint = true;  // clear and paint everything at the next update
  bool notice = false;  // the terminal shows the notice

  // Where the screen lies on the terminal, and which video memory row each
  // of its terminal rows shows.
  int top = 0, left = 0, shown_rows = rows25;
  int left_out = -1;
  // The shadow copy, by terminal row of the screen: the character and
  // attribute bytes it shows, valid where `known`.
  uint8_t shown[rows25][row_bytes] = {};
  bool known[rows25] = {};

  // The terminal's state.
  bool cursor_known = false;
  int cursor_row = 0, cursor_column = 0;
  bool pen_known = false;
  Pen pen;
  int alternate = 0;  // the alternate character set: 1 on, 0 off, -1 unknown
  int visible = -1;   // the cursor: 1 shown, 0 hidden, -1 unknown
  Shape shape = Shape::Unknown;
  bool shape_set = false;  // a shape was sent: the user's comes back at the end
};
Screen screen;

// --- The output buffer ------------------------------------------------------

struct Output {
  static constexpr size_t capacity = 64 * 1024;
  char bytes[capacity];
  size_t length = 0;
  size_t sgr_start = SIZE_MAX;  // a select graphic rendition ends the buffer here
};
Output out;

void flush() {
  size_t done = 0;
  while (done < out.length) {
    const ssize_t written = write(screen.fd, out.bytes + done, out.length - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor left non-blocking by another program: the terminal is
      // only slow, and the shadow copy counts on the whole update.
      pollfd ready{screen.fd, POLLOUT, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) break;
    } else {
      break;  // the terminal is gone; the input side notices
    }
  }
  out.length = 0;
  out.sgr_start = SIZE_MAX;
}

void append(const char* bytes, size_t length) {
  if (out.length + length > Output::capacity) flush();
  std::memcpy(out.bytes + out.length, bytes, length);
  out.length += length;
  out.sgr_start = SIZE_MAX;
}

int append_char(int c) {
  const char byte = static_cast<char>(c);
  append(&byte, 1);
  return c;
}

bool padded(const char* s) {
  return screen.padding && std::strstr(s, "$<") != nullptr;
}

// A capability as it is; padding through terminfo's delays.
void put(const char* s) {
  if (s == nullptr) return;
  if (padded(s)) {
    terminfo_put_padded(s, append_char);
    out.sgr_start = SIZE_MAX;
    return;
  }
  append(s, std::strlen(s));
}

// The length a capability costs, padding counted as its text: a move that
// needs padding is dear.
size_t cost(const char* s) {
  return s == nullptr ? SIZE_MAX / 4 : std::strlen(s);
}

// "ESC [ parameters m" and nothing else.
bool is_plain_sgr(const char* s, size_t length) {
  if (length < 3 || s[0] != '\x1b' || s[1] != '[' || s[length - 1] != 'm') return false;
  for (size_t i = 2; i + 1 < length; ++i)
    if ((s[i] < '0' || s[i] > '9') && s[i] != ';') return false;
  return true;
}

// A rendition capability: when it is a plain SGR and the buffer ends in one,
// the two become one sequence with both parameter lists.
void put_sgr(const char* s) {
  if (s == nullptr) return;
  const size_t length = std::strlen(s);
  if (padded(s)) {
    put(s);
    return;
  }
  if (out.sgr_start != SIZE_MAX && is_plain_sgr(s, length) &&
      out.length + length <= Output::capacity) {
    out.bytes[out.length - 1] = ';';  // the first one's final m
    std::memcpy(out.bytes + out.length, s + 2, length - 2);
    out.length += length - 2;
    return;  // sgr_start stays: the merged sequence still ends the buffer
  }
  append(s, length);
  // A capability that ends in a plain SGR (sgr0 is often "ESC ( B ESC [ m")
  // can take the next one's parameters.
  const char* last_escape = std::strrchr(s, '\x1b');
  if (last_escape != nullptr && is_plain_sgr(last_escape, length - (last_escape - s)))
    out.sgr_start = out.length - (length - (last_escape - s));
}

// --- Cursor moves -------------------------------------------------------------

// Parametrised moves are formatted once for each value and kept: formatting
// costs more than the rest of a move.
struct FormatCache {
  static constexpr int values = 256;
  static constexpr int slot = 24;
  char text[values][slot];
  bool filled[values];
};
FormatCache hpa_cache, vpa_cache, cuf_cache, cub_cache, setaf_cache, setab_cache, ech_cache,
    rep_cache;

struct CupCache {
  static constexpr int rows = 64, columns = 256, slot = 16;
  char text[rows][columns][slot];
  bool filled[rows][columns];
};
CupCache cup_cache;

// The plain forms most terminals use ("ESC [ %i %p1 %d ; %p2 %d H"):
// literal bytes, %i, %p1 or %p2 followed by %d, and %%. False for anything
// else, which terminfo formats.
bool format_plain(char* slot, size_t size, const char* format, int first, int second) {
  size_t length = 0;
  int parameters[2] = {first, second};
  const auto add = [&](char c) {
    if (length + 1 >= size) return false;
    slot[length++] = c;
    return true;
  };
  for (const char* p = format; *p != 0; ++p) {
    if (*p != '%') {
      if (!add(*p)) return false;
      continue;
    }
    ++p;
    if (*p == '%') {
      if (!add('%')) return false;
    } else if (*p == 'i') {
      ++parameters[0];
      ++parameters[1];
    } else if (*p == 'p' && (p[1] == '1' || p[1] == '2') && p[2] == '%' && p[3] == 'd') {
      int value = parameters[p[1] - '1'];
      if (value < 0) return false;
      char digits[12];
      int n = 0;
      do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
      } while (value > 0);
      while (n > 0)
        if (!add(digits[--n])) return false;
      p += 3;
    } else {
      return false;
    }
  }
  slot[length] = 0;
  return true;
}

void copy_format(char* slot, size_t size, const char* format, int first, int second) {
  if (format_plain(slot, size, format, first, second)) return;
  const char* s = terminfo_format(format, first, second);
  const size_t length = s == nullptr ? 0 : std::min(std::strlen(s), size - 1);
  if (length > 0) std::memcpy(slot, s, length);
  slot[length] = 0;
}

// A value beyond the caches, formatted into a slot of its own: terminfo
// formats into one buffer, and the candidates of a move are all alive at
// once (a huge terminal's cup, hpa and vpa would otherwise be one string).
const char* formatted_uncached(const char* format, int first, int second) {
  static constexpr int slots = 8, slot = 64;
  static char ring[slots][slot];
  static int next = 0;
  char* text = ring[next];
  next = (next + 1) % slots;
  copy_format(text, slot, format, first, second);
  return text;
}

// `format` with `value` as its only parameter, or as the second after
// `first` (the repeat capability takes the character first).
const char* formatted(FormatCache& cache, const char* format, int value, int first = -1) {
  if (format == nullptr || value < 0) return nullptr;
  if (value >= FormatCache::values)
    return first < 0 ? formatted_uncached(format, value, 0)
                     : formatted_uncached(format, first, value);
  if (!cache.filled[value]) {
    if (first < 0)
      copy_format(cache.text[value], FormatCache::slot, format, value, 0);
    else
      copy_format(cache.text[value], FormatCache::slot, format, first, value);
    cache.filled[value] = true;
  }
  return cache.text[value];
}

const char* cup(int row, int column) {
  if (row >= CupCache::rows || column >= CupCache::columns)
    return formatted_uncached(screen.cap.cup, row, column);
  if (!cup_cache.filled[row][column]) {
    copy_format(cup_cache.text[row][column], CupCache::slot, screen.cap.cup, row, column);
    cup_cache.filled[row][column] = true;
  }
  return cup_cache.text[row][column];
}

void clear_caches() {
  for (FormatCache* cache : {&hpa_cache, &vpa_cache, &cuf_cache, &cub_cache, &setaf_cache,
                             &setab_cache, &ech_cache, &rep_cache})
    std::memset(cache->filled, 0, sizeof cache->filled);
  std::memset(cup_cache.filled, 0, sizeof cup_cache.filled);
}

// One candidate of a move: up to three pieces sent one after another.
struct Move {
  const char* piece[3] = {nullptr, nullptr, nullptr};
  int repeat = 1;  // the first piece this many times
  size_t cost = SIZE_MAX;
};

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

void send_move(const Move& move) {
  for (int i = 0; i < move.repeat; ++i) put(move.piece[0]);
  put(move.piece[1]);
  put(move.piece[2]);
}

void cursor_to(int row, int column) {
  if (screen.cursor_known && screen.cursor_row == row && screen.cursor_column == column) return;
  send_move(cheapest_move(row, column));
  screen.cursor_known = true;
  screen.cursor_row = row;
  screen.cursor_column = column;
}

// --- Renditions -----------------------------------------------------------------

void reset_pen() {
  put_sgr(screen.cap.sgr0);
  screen.pen = Pen{};
  screen.pen_known = true;
  if (screen.sgr0_ends_alternate)
    screen.alternate = 0;
  else if (!screen.utf8)
    screen.alternate = -1;
}

// Brings the terminal's rendition to `target`, every part of it, even for
// a space whose foreground does not show: what the terminal holds is then
// exactly the cell.
void pen_to(const Pen& target) {
  Pen& pen = screen.pen;
  // Only the reset turns an attribute or a colour off.
  if (!screen.pen_known || (pen.bold && !target.bold) || (pen.underline && !target.underline) ||
      (pen.reverse && !target.reverse) || (pen.foreground >= 0 && target.foreground < 0) ||
      (pen.background >= 0 && target.background < 0))
    reset_pen();
  if (target.foreground != pen.foreground)
    put_sgr(formatted(setaf_cache, screen.cap.setaf, target.foreground));
  if (target.background != pen.background)
    put_sgr(formatted(setab_cache, screen.cap.setab, target.background));
  if (target.bold && !pen.bold) put_sgr(screen.cap.bold);
  if (target.underline && !pen.underline) put_sgr(screen.cap.smul);
  if (target.reverse && !pen.reverse) put_sgr(screen.cap.rev);
  pen = target;
}

bool same_pen(const Pen& a, const Pen& b) {
  return a.foreground == b.foreground && a.background == b.background && a.bold == b.bold &&
         a.underline == b.underline && a.reverse == b.reverse;
}

const Glyph& glyph_of(uint8_t character, uint8_t attribute) {
  return screen.glyphs[screen.looks[attribute].invisible ? ' ' : character];
}

bool is_space(const Glyph& g) {
  return g.space;
}

void alternate_to(bool on) {
  if (screen.utf8) return;
  const int wanted = on ? 1 : 0;
  if (screen.alternate == wanted) return;
  put(on ? screen.cap.smacs : screen.cap.rmacs);
  screen.alternate = wanted;
}

// --- Cells ------------------------------------------------------------------------

// The cursor after a character in the terminal's last column: wrapped, or
// waiting to; either way not to be counted on.
void advance(int count) {
  screen.cursor_column += count;
  if (screen.cursor_column >= screen.columns) screen.cursor_known = false;
}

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

// Sends the cells of one terminal row of the screen that differ from what
// it shows.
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

// --- Rows left out --------------------------------------------------------------

bool row_empty(const uint8_t* line) {
  for (int c = 0; c < width; ++c) {
    const uint8_t attribute = line[c * 2 + 1];
    if (!screen.looks[attribute].empty || !is_space(glyph_of(line[c * 2], attribute))) return false;
  }
  return true;
}

// Text in the row: a character that is neither a space nor a line or block
// of the box drawings.
int row_text(const uint8_t* line) {
  int text = 0;
  for (int c = 0; c < width; ++c) {
    const uint8_t character = line[c * 2];
    if (is_space(glyph_of(character, line[c * 2 + 1]))) continue;
    if (character >= 0xB0 && character <= 0xDF) continue;
    ++text;
  }
  return text;
}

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

// --- The notice -------------------------------------------------------------------

void show_notice() {
  if (screen.notice) return;
  reset_pen();
  alternate_to(false);
  put(screen.cap.clear);
  screen.cursor_known = false;
  char size[64];
  std::snprintf(size, sizeof size, "It is %d x %d now.", screen.columns, screen.rows);
  const char* lines[] = {"Please enlarge the terminal to 80 x 24.", size,
                         "Ctrl-C leaves the program."};
  for (int i = 0; i < 3 && i < screen.rows; ++i) {
    cursor_to(i, 0);
    const size_t length = std::strlen(lines[i]);
    const size_t fits =
        length < static_cast<size_t>(screen.columns) ? length : static_cast<size_t>(screen.columns);
    append(lines[i], fits);
    advance(static_cast<int>(fits));
  }
  if (screen.visible != 0) put(screen.cap.civis);
  screen.visible = 0;
  screen.notice = true;
  screen.repaint = true;  // the screen comes back whole
}

// --- Set-up ---------------------------------------------------------------------

bool utf8_locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

void make_glyphs() {
  // The VT100 alternate character set as this terminal has it: acsc pairs
  // its codes with the terminal's own characters.
  char alternate_of[128] = {};
  if (!screen.utf8 && screen.cap.smacs != nullptr && screen.cap.rmacs != nullptr &&
      screen.cap.acsc != nullptr) {
    for (const char* p = screen.cap.acsc; p[0] != 0 && p[1] != 0; p += 2)
      if (static_cast<unsigned char>(p[0]) < 128 && p[1] > 0x20 && p[1] < 0x7F)
        alternate_of[static_cast<unsigned char>(p[0])] = p[1];
  }
  for (int byte = 0; byte < 256; ++byte) {
    Glyph& g = screen.glyphs[byte];
    g = Glyph{};
    const char32_t unicode = unicode_glyph(static_cast<uint8_t>(byte));
    if (screen.utf8 && wcwidth(static_cast<wchar_t>(unicode)) == 1) {
      std::string bytes;
      text::append_utf8(bytes, unicode);
      std::memcpy(g.bytes, bytes.data(), bytes.size());
      g.length = static_cast<uint8_t>(bytes.size());
      g.space = g.length == 1 && g.bytes[0] == ' ';
      continue;
    }
    const AsciiGlyph ascii = ascii_glyph(static_cast<uint8_t>(byte));
    const char alternate = ascii.acs != 0 ? alternate_of[static_cast<unsigned char>(ascii.acs)] : 0;
    g.bytes[0] = alternate != 0 ? alternate : ascii.ascii;
    g.length = 1;
    g.alternate = alternate != 0;
    g.space = !g.alternate && g.bytes[0] == ' ';
  }
}

void make_looks() {
  for (int attribute = 0; attribute < 256; ++attribute) {
    const CellStyle style = cell_style(static_cast<uint8_t>(attribute), screen.adapter);
    Look& look = screen.looks[attribute];
    look.pen.foreground = style.foreground;
    look.pen.background = style.background;
    look.pen.bold = style.bold;
    look.pen.underline = style.underline;
    look.pen.reverse = style.reverse;
    look.invisible = style.blank;
    look.erasable = !style.underline && !style.reverse;
    look.empty = look.erasable && (attribute & 0x70) == 0;
  }
}

// Without an alternate screen the program's picture would stay, the cursor
// in its midst, for the shell to write over: every way out clears it.
const char* leave_clear() {
  return screen.cap.smcup == nullptr ? screen.cap.clear : nullptr;
}

// The user's cursor style back: the one the terminal reported, or else
// the terminal's own default (0), never a fixed shape.
const char* leave_cursor_style() {
  return screen.cap.ss != nullptr ? terminfo_format(screen.cap.ss, screen.user_cursor_style)
                                  : nullptr;
}

// The normal screen first: leaving the alternate one restores the cursor
// saved on entering it, and one never saved may be a hidden one. The style
// after cnorm, which may stop the cursor's blinking (xterm's ?12l).
void make_leave_bytes() {
  const char* parts[] = {screen.cap.rmcup, screen.cap.sgr0,      leave_clear(),
                         screen.cap.cnorm, leave_cursor_style(), screen.cap.rmkx};
  size_t length = 0;
  for (const char* part : parts)
    if (part != nullptr && length < sizeof screen.leave_bytes)
      length += static_cast<size_t>(std::snprintf(screen.leave_bytes + length,
                                                  sizeof screen.leave_bytes - length, "%s", part));
}

// The cursor keys' part of smkx alone: the keypad stays in its normal mode
// (no ESC =), so that it types digits with Num Lock on and moves with it
// off, as a PC's does.
const char* without_keypad_transmit(const char* smkx) {
  static char kept[64];
  if (smkx == nullptr || std::strlen(smkx) >= sizeof kept) return smkx;
  size_t length = 0;
  for (const char* p = smkx; *p != 0; ++p) {
    if (p[0] == '\x1b' && p[1] == '=') {
      ++p;
      continue;
    }
    kept[length++] = *p;
  }
  kept[length] = 0;
  return length > 0 ? kept : nullptr;
}

// Where the screen lies on a terminal of the current size.
void place() {
  screen.shown_rows = screen.rows >= rows25 ? rows25 : rows25 - 1;
  screen.top = screen.rows > rows25 ? (screen.rows - rows25) / 2 : 0;
  screen.left = screen.columns > width ? (screen.columns - width) / 2 : 0;
}

// The shape the BIOS cursor's scan lines give.
Shape shape_of(const pc::CursorState& cursor) {
  const int start = cursor.start_line & 0x1F;
  if (start == 0) return Shape::Block;
  if (start == 1 && cursor.end_line == 2) return Shape::Bar;
  return Shape::Underline;
}

void show_cursor(Shape shape) {
  const Capabilities& cap = screen.cap;
  if (cap.ss != nullptr) {
    if (screen.visible != 1) put(cap.cnorm);
    if (screen.shape != shape || screen.visible != 1) {
      // Steady block, underline and bar: 2, 4 and 6.
      const int code = shape == Shape::Block ? 2 : shape == Shape::Bar ? 6 : 4;
      put(terminfo_format(cap.ss, code));
      screen.shape_set = true;
    }
  } else if (screen.visible != 1 || screen.shape != shape) {
    // Without shapes a block is the terminal's very visible cursor.
    put(shape == Shape::Block && cap.cvvis != nullptr ? cap.cvvis : cap.cnorm);
  }
  screen.shape = shape;
  screen.visible = 1;
}

}  // namespace

bool screen_terminal_usable() {
  return terminfo_string("cup") != nullptr && terminfo_string("clear") != nullptr &&
         !terminfo_flag("hc");
}

Adapter screen_start(int fd, bool colour_wanted, int rows, int columns) {
  screen = Screen{};
  out.length = 0;
  out.sgr_start = SIZE_MAX;
  clear_caches();
  screen.fd = fd;
  Capabilities& cap = screen.cap;
  cap.cup = terminfo_string("cup");
  cap.hpa = terminfo_string("hpa");
  cap.vpa = terminfo_string("vpa");
  cap.cuf = terminfo_string("cuf");
  cap.cub = terminfo_string("cub");
  cap.cuf1 = terminfo_string("cuf1");
  cap.cub1 = terminfo_string("cub1");
  cap.cuu1 = terminfo_string("cuu1");
  cap.cud1 = terminfo_string("cud1");
  cap.cr = terminfo_string("cr");
  cap.home = terminfo_string("home");
  cap.clear = terminfo_string("clear");
  cap.el = terminfo_string("el");
  cap.ech = terminfo_string("ech");
  cap.rep = terminfo_string("rep");
  cap.sgr0 = terminfo_string("sgr0");
  cap.setaf = terminfo_string("setaf");
  cap.setab = terminfo_string("setab");
  cap.bold = terminfo_string("bold");
  cap.smul = terminfo_string("smul");
  cap.rev = terminfo_string("rev");
  cap.smacs = terminfo_string("smacs");
  cap.rmacs = terminfo_string("rmacs");
  cap.enacs = terminfo_string("enacs");
  cap.acsc = terminfo_string("acsc");
  cap.civis = terminfo_string("civis");
  cap.cnorm = terminfo_string("cnorm");
  cap.cvvis = terminfo_string("cvvis");
  cap.ss = terminfo_string("Ss");
  cap.smcup = terminfo_string("smcup");
  cap.rmcup = terminfo_string("rmcup");
  cap.smkx = without_keypad_transmit(terminfo_string("smkx"));
  cap.rmkx = terminfo_string("rmkx");
  cap.rmam = terminfo_string("rmam");
  cap.smam = terminfo_string("smam");
  // One blank inserted: ich1, or ich with 1.
  cap.ich1 = terminfo_string("ich1");
  if (cap.ich1 == nullptr && terminfo_string("ich") != nullptr) {
    static char ich[24];
    copy_format(ich, sizeof ich, terminfo_string("ich"), 1, 0);
    cap.ich1 = ich;
  }
  cap.bel = terminfo_string("bel");
  cap.am = terminfo_flag("am");
  cap.xenl = terminfo_flag("xenl");
  cap.bce = terminfo_flag("bce");
  cap.colours = terminfo_number("colors");
  // A line feed that the terminal would turn into a new line, or that
  // scrolls, is no move.
  if (cap.cud1 != nullptr && std::strcmp(cap.cud1, "\n") != 0 &&
      std::strncmp(cap.cud1, "\x1b[", 2) != 0)
    cap.cud1 = nullptr;
  for (const char* c :
       {cap.cup,   cap.hpa,   cap.vpa,   cap.cuf,   cap.cub,   cap.cuf1,  cap.cub1,  cap.cuu1,
        cap.cud1,  cap.cr,    cap.home,  cap.clear, cap.el,    cap.ech,   cap.rep,   cap.sgr0,
        cap.setaf, cap.setab, cap.bold,  cap.smul,  cap.rev,   cap.smacs, cap.rmacs, cap.enacs,
        cap.civis, cap.cnorm, cap.cvvis, cap.ss,    cap.smcup, cap.rmcup, cap.smkx,  cap.rmkx,
        cap.rmam,  cap.smam,  cap.ich1,  cap.bel})
    if (c != nullptr && std::strstr(c, "$<") != nullptr) screen.padding = true;
  if (cap.setaf == nullptr || cap.setab == nullptr) cap.colours = -1;

  screen.utf8 = utf8_locale();
  screen.adapter = Adapter::Mono;
  if (colour_wanted && cap.colours >= 16)
    screen.adapter = Adapter::Colour16;
  else if (colour_wanted && cap.colours >= 8)
    screen.adapter = Adapter::Colour8;
  screen.sgr0_ends_alternate =
      cap.sgr0 != nullptr && cap.rmacs != nullptr && std::strstr(cap.sgr0, cap.rmacs) != nullptr;
  make_glyphs();
  make_looks();
  make_leave_bytes();
  screen.rows = rows;
  screen.columns = columns;
  place();
  return screen.adapter;
}

void screen_enter() {
  put(screen.cap.smcup);
  put(screen.cap.smkx);
  put(screen.cap.enacs);
  // Where the cursor has styles, the user's is asked for (DECRQSS); the
  // answer comes with the keys, whenever it comes.
  if (screen.cap.ss != nullptr) put("\x1bP$q q\x1b\\");
  flush();
  screen.entered = true;
  screen_redraw();
}

void screen_leave() {
  if (!screen.entered) return;
  // In the order of make_leave_bytes.
  put(screen.cap.rmcup);
  put(screen.cap.sgr0);
  put(leave_clear());
  put(screen.cap.cnorm);
  if (screen.shape_set) put(leave_cursor_style());
  put(screen.cap.rmkx);
  flush();
  screen.entered = false;
  screen.shape_set = false;
}

const char* screen_leave_bytes() {
  return screen.leave_bytes;
}

void screen_cursor_style_reported(int style) {
  screen.user_cursor_style = style;
  make_leave_bytes();
}

namespace {

// The update into the output buffer, not yet written: a bell can join it,
// so that a refused key costs one write as every other key does.
void compose_update() {
  if (screen_too_small()) {
    show_notice();
    return;
  }
  const pc::CursorState& cursor = pc::cursor();
  const bool hidden = (cursor.start_line & 0x20) != 0;
  // A cursor on its way off goes first, so it does not wander the screen.
  if (hidden && screen.visible != 0) {
    put(screen.cap.civis);
    screen.visible = 0;
  }
  if (screen.repaint) {
    reset_pen();
    put(screen.cap.clear);
    screen.cursor_known = screen.cap.clear != nullptr;
    screen.cursor_row = screen.cursor_column = 0;
    screen.notice = false;
    screen.repaint = false;
    screen.left_out = -1;
    for (bool& known : screen.known) known = false;
  }
  const int cursor_row = cursor.row < rows25 ? cursor.row : rows25 - 1;
  const int cursor_column = cursor.column < width ? cursor.column : width - 1;
  const uint8_t* cells = pc::screen_cells();
  screen.left_out = screen.shown_rows < rows25 ? choose_left_out(cells, cursor_row) : -1;
  for (int t = 0; t < screen.shown_rows; ++t) {
    const int v = screen.left_out >= 0 && t >= screen.left_out ? t + 1 : t;
    const uint8_t* line = cells + v * row_bytes;
    // Rows are compared whole first: most keys change a few rows.
    if (screen.known[t] && std::memcmp(line, screen.shown[t], row_bytes) == 0) continue;
    send_row(t, line);
  }
  const int terminal_row =
      screen.top +
      (screen.left_out >= 0 && cursor_row > screen.left_out ? cursor_row - 1 : cursor_row);
  cursor_to(terminal_row, screen.left + cursor_column);
  if (!hidden) show_cursor(shape_of(cursor));
}

}  // namespace

void screen_update() {
  compose_update();
  flush();
}

void screen_bell() {
  compose_update();
  put(screen.cap.bel != nullptr ? screen.cap.bel : "\a");
  flush();
}

void screen_redraw() {
  screen.repaint = true;
  screen.notice = false;
  screen.pen_known = false;
  screen.cursor_known = false;
  screen.alternate = screen.utf8 ? 0 : -1;
  screen.visible = -1;
  screen.shape = Shape::Unknown;
}

void screen_resized(int rows, int columns) {
  if (rows == screen.rows && columns == screen.columns) return;
  screen.rows = rows;
  screen.columns = columns;
  place();
  screen.repaint = true;
  screen.notice = false;
  screen.cursor_known = false;
}

bool screen_too_small() {
  return screen.rows < rows25 - 1 || screen.columns < width;
}

int screen_left_out_row() {
  return screen.left_out;
}

}  // namespace pc::terminal
