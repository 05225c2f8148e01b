// The renderer's state, shared by its parts and by no one else: the
// terminal's capabilities, how each byte and attribute of video memory is
// sent, the shadow copy of what the terminal shows, and the cursor, pen and
// character set the terminal has.
#pragma once

#include <cstdint>

#include "pc/pc.h"
#include "terminal/screen/terminal_style.h"

namespace pc::terminal::render {

constexpr int rows25 = pc::screen_rows;
constexpr int width = pc::screen_columns;
constexpr int bytes_per_row = width * 2;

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
  bool sent_as_spaces;     // no character can show in it: every one is sent as a space
  bool characters_unseen;  // nothing of its characters shows: sent as spaces, or in the
                           // background's colour
  // A space in it has neither underline nor reverse: what an erase leaves
  // where the erase's background is its own.
  bool space_is_plain;
  bool space_carries_nothing;  // a space in it carries nothing: no colour, no line
};

enum class Shape : uint8_t { Unknown, Underline, Block, Bar };

// In the order an update reads it: the terminal's state and the layout in
// the first lines, the capabilities, the tables, the shadow copy; what only
// leaving needs at the end.
struct Screen {
  // The terminal's state.
  bool cursor_known = false;
  int cursor_row = 0, cursor_column = 0;
  bool pen_known = false;
  Pen pen;
  int alternate = 0;  // the alternate character set: 1 on, 0 off, -1 unknown
  int visible = -1;   // the cursor: 1 shown, 0 hidden, -1 unknown
  Shape shape = Shape::Unknown;
  bool shape_set = false;  // a shape was sent: the user's comes back at the end

  int rows = 0, columns = 0;  // the terminal's size
  bool entered = false;
  bool repaint = true;  // clear and paint everything at the next update
  bool notice = false;  // the terminal shows the notice
  bool utf8 = false;
  bool sgr0_ends_alternate = false;  // sgr0 also leaves the alternate set
  Adapter adapter = Adapter::Mono;

  // Where the screen lies on the terminal, and which video memory row each
  // of its terminal rows shows.
  int top = 0, left = 0, shown_rows = rows25;
  int left_out = -1;
  const uint8_t* cells_shown = nullptr;  // the video memory the copy was taken from
  // What the choice of the row left out weighs, by row of that memory (-1
  // where the row carries nothing, else its text), found again for a row
  // only when the choice needs it after something stored into the row.
  int16_t row_weights[rows25] = {};
  uint32_t rows_to_weigh = ~uint32_t{0};
  bool known[rows25] = {};

  Capabilities cap{};
  Glyph glyphs[256] = {};
  Look looks[256] = {};
  // The shadow copy, by terminal row of the screen: the character and
  // attribute bytes it shows, valid where `known`.
  uint8_t shown[rows25][bytes_per_row] = {};

  char leave_bytes[256] = {};
  int user_cursor_style = 0;  // DECSCUSR: as the terminal reported it, or its own default
};
extern Screen screen;

// The bytes that leave the screen, for a crash handler, made again when
// what they put back changes (terminal_screen.cpp, beside screen_leave).
void make_leave_bytes();

}  // namespace pc::terminal::render
