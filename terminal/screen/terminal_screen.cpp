// The renderer's face: entering and leaving the terminal's screen, and one
// update in its order (the notice, or every row that changed, then the
// cursor and its shape), in one write. The parts are beside it: the output
// buffer, the moves, the pen, the row diff, the layout, the notice and the
// set-up.
#include "terminal/screen/terminal_screen.h"

#include <cstdio>
#include <cstring>

#include "pc/pc.h"
#include "terminal/screen/terminal_formats.h"
#include "terminal/screen/terminal_layout.h"
#include "terminal/screen/terminal_moves.h"
#include "terminal/screen/terminal_notice.h"
#include "terminal/screen/terminal_output.h"
#include "terminal/screen/terminal_pen.h"
#include "terminal/screen/terminal_rows.h"
#include "terminal/screen/terminal_screen_state.h"
#include "terminal/terminfo/terminal_terminfo.h"

namespace pc::terminal {

using namespace render;

Screen render::screen;

namespace {

// The shape the BIOS cursor's scan lines give.
Shape shape_of(const pc::CursorState& cursor) {
  const int start = cursor.start_line & 0x1F;
  if (start == 0) return Shape::Block;
  if (start == 1 && cursor.end_line == 2) return Shape::Bar;
  return Shape::Underline;
}

// The cursor shown, or its shape changed. Out of line: most keys leave
// both as they are, and their lines then hold none of it.
[[gnu::noinline]] void change_cursor(Shape shape) {
  const Capabilities& cap = screen.cap;
  if (cap.ss != nullptr) {
    if (screen.visible != 1) put(cap.cnorm);
    if (screen.shape != shape || screen.visible != 1) {
      // Steady block, underline and bar: 2, 4 and 6.
      const int code = shape == Shape::Block ? 2 : shape == Shape::Bar ? 6 : 4;
      format_put(ss_format, code);
      screen.shape_set = true;
    }
  } else if (screen.visible != 1 || screen.shape != shape) {
    // Without shapes a block is the terminal's very visible cursor.
    put(shape == Shape::Block && cap.cvvis != nullptr ? cap.cvvis : cap.cnorm);
  }
  screen.shape = shape;
  screen.visible = 1;
}

void show_cursor(Shape shape) {
  if (screen.visible == 1 && screen.shape == shape) return;  // as most keys leave it
  change_cursor(shape);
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

// What leaving sends, in its order; `with_style` when the user's cursor
// style goes back too. The normal screen first: leaving the alternate one
// restores the cursor saved on entering it, and one never saved may be a
// hidden one. The style after cnorm, which may stop the cursor's blinking
// (xterm's ?12l).
struct LeaveParts {
  const char* part[6];  // nullptr: nothing of that part
};
LeaveParts leave_parts(bool with_style) {
  return {{screen.cap.rmcup, screen.cap.sgr0, leave_clear(), screen.cap.cnorm,
           with_style ? leave_cursor_style() : nullptr, screen.cap.rmkx}};
}

}  // namespace

// A crash may come after a shape was sent: the style always goes back.
void render::make_leave_bytes() {
  const LeaveParts parts = leave_parts(true);
  size_t length = 0;
  for (const char* part : parts.part)
    if (part != nullptr && length < sizeof screen.leave_bytes)
      length += static_cast<size_t>(std::snprintf(screen.leave_bytes + length,
                                                  sizeof screen.leave_bytes - length, "%s", part));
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
  const LeaveParts parts = leave_parts(screen.shape_set);
  for (const char* part : parts.part) put(part);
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

// The terminal cleared for a repaint: nothing of the shadow copy, the row
// left out or the rows' weights holds any more. Rare: out of line, like
// every rare path of an update, so that the lines a key runs hold only what
// it runs.
[[gnu::cold]] void start_repaint() {
  reset_pen();
  put(screen.cap.clear);
  screen.cursor_known = screen.cap.clear != nullptr;
  screen.cursor_row = screen.cursor_column = 0;
  screen.notice = false;
  screen.repaint = false;
  screen.left_out = -1;
  screen.rows_to_weigh = ~uint32_t{0};
  for (bool& known : screen.known) known = false;
}

// Every terminal row that may show something else now. A row of video
// memory that nothing stored into since the last update (`written`, bit r
// for row r) still shows what it did, as long as the terminal row shows the
// same row of the same memory: only the rows written are looked at.
void send_changed_rows(const uint8_t* cells, uint32_t written, int left_out) {
  const bool same_rows = left_out == screen.left_out && cells == screen.cells_shown;
  screen.left_out = left_out;
  screen.cells_shown = cells;
  for (int t = 0; t < screen.shown_rows; ++t) {
    const int v = left_out >= 0 && t >= left_out ? t + 1 : t;
    if (screen.known[t] && same_rows && (written & (uint32_t{1} << v)) == 0) continue;
    // A row written may hold what it held: the diff finds so, and sends
    // nothing, without the row compared whole before.
    send_row(t, cells + v * bytes_per_row);
  }
}

// The terminal's cursor on the cell that shows the BIOS cursor's: a row
// below the one left out is a row higher on the terminal.
void place_cursor(int cursor_row, int cursor_column) {
  const int row =
      screen.left_out >= 0 && cursor_row > screen.left_out ? cursor_row - 1 : cursor_row;
  cursor_to(screen.top + row, screen.left + cursor_column);
}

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
  if (hidden && screen.visible != 0) [[unlikely]] {
    put(screen.cap.civis);
    screen.visible = 0;
  }
  if (screen.repaint) [[unlikely]]
    start_repaint();
  const int cursor_row = cursor.row < rows25 ? cursor.row : rows25 - 1;
  const int cursor_column = cursor.column < width ? cursor.column : width - 1;
  const uint8_t* cells = pc::screen_cells();
  const uint32_t written = pc::screen_take_written_rows();
  send_changed_rows(cells, written,
                    screen.shown_rows < rows25 ? choose_left_out(cells, cursor_row, written) : -1);
  place_cursor(cursor_row, cursor_column);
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
