// Screen refresh of the terminal backend. A shadow copy holds every cell as
// it was last handed to ncurses, so an update touches only the cells that
// video memory changed since; ncurses then sends the terminal only what
// differs from what it shows, in one buffered write.
#include "pc/terminal_screen.h"

#include <curses.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "pc/pc.h"

namespace pc::terminal {
namespace {

struct Screen {
  Adapter adapter = Adapter::Mono;
  bool unicode[256] = {};  // the glyph is one column wide in this locale
  // Video memory as last handed to ncurses: character, attribute, cell by cell.
  uint8_t shown[pc::screen_rows][pc::screen_columns * 2] = {};
  bool shown_valid = false;
  bool notice = false;  // the terminal shows the notice, not the screen
  int notice_lines = 0, notice_columns = 0;
  int cursor_visibility = -1;  // as last given to curs_set
};
Screen screen;

bool utf8_locale() {
  // ncurses decides by the same locale; a UTF-8 one prints wide characters.
  const wchar_t probe = L'\u2550';  // ═
  char bytes[MB_LEN_MAX] = {};
  std::mbstate_t state{};
  return std::wcrtomb(bytes, probe, &state) == 3;
}

void draw_cell(int row, int column, uint8_t character, uint8_t attribute) {
  const CellStyle style = cell_style(attribute, screen.adapter);
  attr_t attrs = A_NORMAL;
  if (style.bold) attrs |= A_BOLD;
  if (style.underline) attrs |= A_UNDERLINE;
  if (style.reverse) attrs |= A_REVERSE;
  const uint8_t shown = style.blank ? ' ' : character;
  if (screen.unicode[shown]) {
    const wchar_t text[2] = {static_cast<wchar_t>(unicode_glyph(shown)), 0};
    cchar_t cell;
    setcchar(&cell, text, attrs, static_cast<short>(style.pair), nullptr);
    mvwadd_wch(stdscr, row, column, &cell);  // ERR in the last cell only: nothing to wrap to
    return;
  }
  const AsciiGlyph glyph = ascii_glyph(shown);
  const chtype ch =
      glyph.acs != 0 ? NCURSES_ACS(glyph.acs) : static_cast<unsigned char>(glyph.ascii);
  mvwaddch(stdscr, row, column, ch | attrs | COLOR_PAIR(style.pair));
}

void set_cursor_visibility(int visibility) {
  if (visibility == screen.cursor_visibility) return;
  curs_set(visibility);
  screen.cursor_visibility = visibility;
}

// Shown while the terminal is too small for the screen, cut to fit.
void show_notice() {
  if (screen.notice && screen.notice_lines == LINES && screen.notice_columns == COLS) return;
  char size[64];
  std::snprintf(size, sizeof size, "It is %d x %d now.", COLS, LINES);
  const char* lines[] = {"Please enlarge the terminal to 80 x 25.", size};
  werase(stdscr);
  for (int i = 0; i < 2 && i < LINES; ++i) mvwaddnstr(stdscr, i, 0, lines[i], COLS);
  set_cursor_visibility(0);
  wnoutrefresh(stdscr);
  doupdate();
  screen.notice = true;
  screen.notice_lines = LINES;
  screen.notice_columns = COLS;
  screen.shown_valid = false;
}

}  // namespace

Adapter screen_start(bool colour_wanted) {
  screen = Screen{};
  const bool utf8 = utf8_locale();
  for (int byte = 0; byte < 256; ++byte)
    screen.unicode[byte] =
        utf8 && wcwidth(static_cast<wchar_t>(unicode_glyph(static_cast<uint8_t>(byte)))) == 1;
  screen.adapter = Adapter::Mono;
  if (colour_wanted && has_colors() && start_color() == OK) {
    // Pair 0, which ncurses returns to after every update and which fills
    // what lies beyond the 80 x 25 cells, stays the terminal's own colours:
    // no cell of video memory uses it.
    use_default_colors();
    if (COLORS >= 16 && COLOR_PAIRS > colour_pairs_needed(Adapter::Colour16))
      screen.adapter = Adapter::Colour16;
    else if (COLORS >= 8 && COLOR_PAIRS > colour_pairs_needed(Adapter::Colour8))
      screen.adapter = Adapter::Colour8;
  }
  for (int pair = 1; pair <= colour_pairs_needed(screen.adapter); ++pair) {
    int foreground = 0, background = 0;
    colour_pair_colours(pair, screen.adapter, foreground, background);
    init_pair(static_cast<short>(pair), static_cast<short>(foreground),
              static_cast<short>(background));
  }
  return screen.adapter;
}

void screen_update() {
  if (LINES < pc::screen_rows || COLS < pc::screen_columns) {
    show_notice();
    return;
  }
  if (!screen.shown_valid) {
    werase(stdscr);  // what lies beyond the 80 x 25 cells stays blank
    screen.notice = false;
  }
  // Read straight from video memory: looked up cell by cell, the page would
  // cost more than the rest of an update that changed a few cells.
  // Rows are compared whole first: most keys change a few rows.
  const uint8_t* cells = pc::screen_cells();
  for (int row = 0; row < pc::screen_rows; ++row) {
    const uint8_t* line = cells + row * pc::screen_columns * 2;
    uint8_t* shown = screen.shown[row];
    if (screen.shown_valid && std::memcmp(line, shown, sizeof screen.shown[row]) == 0) continue;
    for (int column = 0; column < pc::screen_columns; ++column) {
      const uint8_t character = line[column * 2];
      const uint8_t attribute = line[column * 2 + 1];
      if (screen.shown_valid && shown[column * 2] == character &&
          shown[column * 2 + 1] == attribute)
        continue;
      draw_cell(row, column, character, attribute);
      shown[column * 2] = character;
      shown[column * 2 + 1] = attribute;
    }
  }
  screen.shown_valid = true;

  // The cursor stands where the BIOS has it, shown or not: bit 5 of the
  // start line hides it, a start line of 0 makes it a block.
  const pc::CursorState& cursor = pc::cursor();
  const int visibility = (cursor.start_line & 0x20) != 0   ? 0
                         : (cursor.start_line & 0x1F) == 0 ? 2
                                                           : 1;
  set_cursor_visibility(visibility);
  const int row = cursor.row < pc::screen_rows ? cursor.row : pc::screen_rows - 1;
  const int column = cursor.column < pc::screen_columns ? cursor.column : pc::screen_columns - 1;
  wmove(stdscr, row, column);
  wnoutrefresh(stdscr);
  doupdate();
}

void screen_redraw() {
  clearok(curscr, TRUE);
  screen.notice = false;  // a notice on display is painted again too
  screen_update();
}

void screen_resized() {
  screen.shown_valid = false;
  screen.notice = false;
  clearok(curscr, TRUE);
}

}  // namespace pc::terminal
