// The renderer's state, shared by its parts and by no one else: the
// terminal's capabilities, how each byte and attribute of video memory is
// sent, the shadow copy of what the terminal shows, and the cursor, pen and
// character set the terminal has.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/pc.h"
#include "terminal/screen/terminal_style.h"

namespace pc::terminal::render {

constexpr int rows25 = pc::screen_rows;
constexpr int width = pc::screen_columns;
constexpr int bytes_per_row = width * 2;

// The capabilities the renderer uses, nullptr where the terminal lacks one:
// first the few an update of a cell or two reads, so that they share the
// screen's second line with the rows known; then, in the third line, the
// erases, the repeat and the moves without parameters that sending a
// change reads.
struct Capabilities {
  bool am, xenl, bce;
  int colours;
  const char *ss, *cnorm, *civis;
  const char *el, *ech, *rep, *cuf1, *cub1, *cuu1, *cud1, *cr;
  const char *home, *cvvis, *rmam, *smam, *ich1, *bel;
  const char *cup, *hpa, *vpa, *cuf, *cub;
  const char* clear;
  const char *sgr0, *setaf, *setab, *bold, *smul, *rev;
  const char *smacs, *rmacs, *enacs, *acsc;
  const char *smcup, *rmcup, *smkx, *rmkx;
};

// The rendition the terminal has, or is to have: terminal colours (-1 its
// own) and the three attributes.
struct Pen {
  int foreground = -1, background = -1;
  bool bold = false, underline = false, reverse = false;
};

// What a byte of video memory is sent as: at most three bytes, as any
// character of the PC's is in UTF-8. Four bytes, so that sixteen glyphs
// share a line and a row's text touches fewer of them; the whole glyph is
// stored as one, the bytes past its length overwritten by what follows.
struct alignas(4) Glyph {
  char bytes[3];
  uint8_t length : 2;
  bool alternate : 1;  // through the alternate character set
  bool space : 1;      // a plain space
};
static_assert(sizeof(Glyph) == 4);

// How an attribute looks: its pen, and whether its characters show at all.
// Sixteen bytes, each inside a line.
struct alignas(16) Look {
  Pen pen;
  bool sent_as_spaces;     // no character can show in it: every one is sent as a space
  bool characters_unseen;  // nothing of its characters shows: sent as spaces, or in the
                           // background's colour
  // A space in it has neither underline nor reverse: what an erase leaves
  // where the erase's background is its own.
  bool space_is_plain;
  bool space_carries_nothing;  // a space in it carries nothing: no colour, no line
};

enum class Shape : uint8_t { Unknown, Underline, Block, Bar };

// In the order an update reads it, from the start of a line: the
// terminal's state and the layout in the first line, the rows known and the
// capabilities an update of a few cells reads in the second, then the
// tables and the shadow copy, each entry of them inside one line; what only
// a repaint, 24 rows or leaving needs at the end.
struct alignas(64) Screen {
  // The terminal's state.
  bool cursor_known = false;
  bool pen_known = false;
  Shape shape = Shape::Unknown;
  bool shape_set = false;  // a shape was sent: the user's comes back at the end
  bool repaint = true;     // clear and paint everything at the next update
  bool notice = false;     // the terminal shows the notice
  bool utf8 = false;
  bool sgr0_ends_alternate = false;  // sgr0 also leaves the alternate set
  int cursor_row = 0, cursor_column = 0;
  Pen pen;
  int alternate = 0;  // the alternate character set: 1 on, 0 off, -1 unknown
  int visible = -1;   // the cursor: 1 shown, 0 hidden, -1 unknown

  int rows = 0, columns = 0;  // the terminal's size
  // Where the screen lies on the terminal, and which video memory row each
  // of its terminal rows shows.
  int top = 0, left = 0, shown_rows = rows25;
  int left_out = -1;
  // A move of one cell to the left that is one byte, which no other move
  // can undercut (a backspace), or 0: such a move is not weighed.
  char step_back = 0;
  bool entered = false;
  Adapter adapter = Adapter::Mono;

  bool known[rows25] = {};
  const uint8_t* cells_shown = nullptr;  // the video memory the copy was taken from
  Capabilities cap{};

  Glyph glyphs[256] = {};
  Look looks[256] = {};
  // The shadow copy, by terminal row of the screen: the character and
  // attribute bytes it shows, valid where `known`.
  alignas(64) uint8_t shown[rows25][bytes_per_row] = {};

  // What the choice of the row left out weighs, by row of that memory (-1
  // where the row carries nothing, else its text), found again for a row
  // only when the choice needs it after something stored into the row.
  int16_t row_weights[rows25] = {};
  uint32_t rows_to_weigh = ~uint32_t{0};
  char leave_bytes[256] = {};
  int user_cursor_style = 0;  // DECSCUSR: as the terminal reported it, or its own default
};
static_assert(offsetof(Screen, known) <= 64 &&
                  offsetof(Screen, cap) + offsetof(Capabilities, civis) < 128 &&
                  offsetof(Screen, cap) + offsetof(Capabilities, el) == 128 &&
                  offsetof(Screen, cap) + offsetof(Capabilities, cr) < 192,
              "the state in the first line, the rows known and the hot capabilities in the "
              "second, what sending a change reads of them in the third");
extern Screen screen;

// The bytes that leave the screen, for a crash handler, made again when
// what they put back changes (terminal_screen.cpp, beside screen_leave).
void make_leave_bytes();

}  // namespace pc::terminal::render
