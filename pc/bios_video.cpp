// The video BIOS (interrupt 10h) of the emulated PC: video mode, cursor
// shape and position of page 0, scrolling a window and writing a character
// at the cursor. It works on the emulated video memory, whatever the backend.
#include <algorithm>
#include <cstring>

#include "pc/backend.h"
#include "pc/pc.h"

namespace pc {
namespace {

CursorState cursor_state;

// Offset of a cell of page 0; a cell outside the 80 x 25 screen has none.
uint16_t cell_offset(int row, int column) {
  return static_cast<uint16_t>((row * screen_columns + column) * 2);
}

// Functions 06h and 07h: moves the window's rows by `lines` (up when `up`),
// blanking the rows that come free in `attribute`; 0 lines, or as many as
// the window has, blank it all. The window is clipped to the screen.
[[gnu::noinline]] void scroll(bool up, const Registers& r) {
  const int top = r.c.h();
  const int left = r.c.l();
  const int bottom = std::min<int>(r.d.h(), screen_rows - 1);
  const int right = std::min<int>(r.d.l(), screen_columns - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  int lines = r.a.l();
  if (lines == 0 || lines > height) lines = height;
  const uint8_t attribute = r.b.h();
  // Either memory holds a whole page, so the clipped window lies inside the
  // one on display: checked once here rather than for every byte, and only
  // its rows noted as written.
  const uint32_t first = cell_offset(top, left);
  uint8_t* const window = memory_run(screen_segment(), static_cast<uint16_t>(first),
                                     cell_offset(bottom, right) + 2 - first);
  if (window == nullptr) return;
  uint8_t* const page = window - first;
  const size_t width = static_cast<size_t>(right - left + 1) * 2;

  for (int i = 0; i < height; ++i) {
    // Up: fill from the top down; down: from the bottom up, so that no row
    // is overwritten before it has been moved.
    const int row = up ? top + i : bottom - i;
    const int source = up ? row + lines : row - lines;
    const bool moved = up ? source <= bottom : source >= top;
    uint8_t* const to = page + cell_offset(row, left);
    if (moved) {
      std::memcpy(to, page + cell_offset(source, left), width);
    } else {
      for (size_t byte = 0; byte < width; byte += 2) {
        to[byte] = ' ';
        to[byte + 1] = attribute;
      }
    }
  }
}

// Function 09h: CX copies of the character at the cursor of page 0, on into
// the following cells as the BIOS does, ending at the end of the memory.
[[gnu::noinline]] void write_at_cursor(const Registers& r) {
  const uint16_t seg = screen_segment();
  uint32_t offset = cell_offset(cursor_state.row, cursor_state.column);
  for (uint32_t n = 0; n < r.c.x && offset + 1 <= 0xFFFF; ++n, offset += 2) {
    poke(seg, static_cast<uint16_t>(offset), r.a.l());
    poke(seg, static_cast<uint16_t>(offset + 1), r.b.l());
  }
}

}  // namespace

const CursorState& cursor() {
  return cursor_state;
}

// Scrolling and writing characters stay out of line (above): what is left
// is small enough to be inlined where the caller's AH is known, as it is in
// every call the console makes, and the switch folds away there.
void int10(Registers& r) {
  backend().interrupt_called(interrupt::video, r);
  switch (r.a.h()) {
    case 0x01:  // AH=01h: set cursor shape
      cursor_state.start_line = r.c.h();
      cursor_state.end_line = r.c.l();
      break;
    case 0x02:  // AH=02h: set cursor position (only page 0 is kept)
      if (r.b.h() == 0) {
        cursor_state.row = r.d.h();
        cursor_state.column = r.d.l();
      }
      break;
    case 0x03:  // AH=03h: read cursor position and shape
      r.d.set_h(cursor_state.row);
      r.d.set_l(cursor_state.column);
      r.c.set_h(cursor_state.start_line);
      r.c.set_l(cursor_state.end_line);
      break;
    case 0x06:  // AH=06h: scroll window up
      scroll(true, r);
      break;
    case 0x07:  // AH=07h: scroll window down
      scroll(false, r);
      break;
    case 0x09:  // AH=09h: write character and attribute at the cursor
      if (r.b.h() == 0) write_at_cursor(r);
      break;
    case 0x0F:  // AH=0Fh: get video mode
      r.a.set_l(backend().video_mode());
      r.a.set_h(screen_columns);
      r.b.set_h(0);
      break;
    default:  // a function this BIOS lacks
      break;
  }
}

namespace detail {
void reset_video_bios() {
  cursor_state = CursorState{};
}
}  // namespace detail

}  // namespace pc
