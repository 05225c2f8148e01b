// The output half of the console: cells into text video memory by the
// display method, blanking and clearing through the video BIOS, and the
// hardware cursor's place and shape.
#include "console/video.h"

#include "pc/pc.h"
#include "profile/profile.h"

constexpr ConsoleState console_at_power_on{.display_method = Direct,
                                           .screen_segment = pc::segment::color,
                                           .page_offset = 0,
                                           .status_port = pc::port::cga_status};
ConsoleState console = console_at_power_on;

namespace {

constexpr int16_t row_cells = 80;
constexpr uint8_t retrace_bit = 0x01;
constexpr uint8_t cursor_off_bit = 0x20;
constexpr uint8_t last_line = 15;

char blank_buffer[81];

// The start and end scan lines of each shape, colour and monochrome.
struct ShapeLines {
  uint8_t color_start, color_end, mono_start, mono_end;
};
constexpr ShapeLines underline_lines{6, 7, 11, 13};
constexpr ShapeLines block_lines{0, 7, 0, 13};
constexpr ShapeLines top_bar_lines{1, 2, 1, 2};
constexpr ShapeLines hidden_lines{15, 15, 15, 15};

// The cell offset as the 16-bit address arithmetic gives it: positions are
// not checked, and one off the screen lands wherever the sum points.
uint16_t cell_offset(int16_t row, int16_t column) {
  return static_cast<uint16_t>((row * row_cells + column) * 2);
}

void video_bios_write_cell(uint8_t character, TextAttribute attribute) {
  pc::Registers r;
  r.a.set_h(0x09);
  r.a.set_l(character);
  r.b.set_h(0);
  r.b.set_l(attribute);
  r.c.x = 1;
  pc::int10(r);
}

// The `n` cells (at least one) from row, column, for the Direct method to
// store at once. The whole run is checked against video memory once; null
// when any of it would fall outside, and the caller stores cell by cell.
uint8_t* direct_run(int16_t row, int16_t column, int n) {
  const auto address = static_cast<uint16_t>(console.page_offset + cell_offset(row, column));
  return pc::memory_run(console.screen_segment, address, 2 * static_cast<uint32_t>(n));
}

// Cell by cell through put_cell: only for a display method other than
// Direct or a run that leaves video memory, so out of line, and the lines
// a key runs hold only the Direct store.
[[gnu::cold]] void put_cells(int16_t row, int16_t column, const char* text, TextAttribute attribute,
                             int16_t length) {
  // Every Bios cell write moves the cursor; callers rely on finding it
  // where they left it.
  const bool keep_cursor = console.display_method == Bios;
  int16_t kept_row = 0;
  int16_t kept_column = 0;
  if (keep_cursor) {
    kept_row = get_cursor_row();
    kept_column = get_cursor_column();
  }
  for (int16_t i = 0; i < length; ++i)
    put_cell(row, static_cast<int16_t>(column + i), static_cast<uint8_t>(text[i]), attribute);
  if (keep_cursor) set_cursor_pos(kept_row, kept_column);
}

// A row's cells left to right blanked one by one, for the same cases as
// put_cells and out of line for the same reason.
[[gnu::cold, gnu::noinline]] void blank_cells(int16_t row, int16_t left, int16_t right,
                                              TextAttribute attribute) {
  for (int16_t column = left; column <= right; ++column) put_cell(row, column, ' ', attribute);
}

// Reads of the status register until its retrace bit shows `state`.
void wait_retrace_bit(bool state) {
  while (((pc::port_in(console.status_port) & retrace_bit) != 0) != state) {
  }
}

}  // namespace

int16_t get_video_mode() {
  pc::Registers r;
  r.a.set_h(0x0F);
  pc::int10(r);
  return r.a.l();
}

namespace {

// A cell by the other display methods, or by Direct where the cell lies
// outside video memory: none is the program's own choice, so out of line,
// and a key's store of one cell runs only put_cell's first lines.
[[gnu::cold, gnu::noinline]] void put_cell_otherwise(int16_t row, int16_t column, uint8_t character,
                                                     TextAttribute attribute) {
  switch (console.display_method) {
    case Direct: {
      const auto address = static_cast<uint16_t>(console.page_offset + cell_offset(row, column));
      pc::poke(console.screen_segment, address, character);
      pc::poke(console.screen_segment, static_cast<uint16_t>(address + 1), attribute);
      break;
    }
    case SnowSafe: {
      // Old colour adapters show snow when memory is written while the
      // display reads it: store only once a retrace has just begun.
      const uint16_t offset = cell_offset(row, column);
      const auto word = static_cast<uint16_t>(attribute << 8 | character);
      wait_retrace_bit(false);
      pc::disable_interrupts();
      wait_retrace_bit(true);
      pc::poke16(console.screen_segment, offset, word);
      pc::enable_interrupts();
      break;
    }
    case Bios:
      set_cursor_pos(row, column);
      video_bios_write_cell(character, attribute);
      break;
    default:  // no such method: nothing is drawn
      break;
  }
}

}  // namespace

[[gnu::noinline]] void put_cell(int16_t row, int16_t column, uint8_t character,
                                TextAttribute attribute) {
  if (console.display_method == Direct) [[likely]] {
    if (uint8_t* cell = direct_run(row, column, 1)) [[likely]] {
      cell[0] = character;
      cell[1] = attribute;
      return;
    }
  }
  put_cell_otherwise(row, column, character, attribute);
}

void put_text(int16_t row, int16_t column, const char* text, TextAttribute attribute) {
  put_text_n(row, column, text, attribute, INT16_MAX);
}

// Most keys store a run of text or two, from many callers: one copy, not
// one specialised for each constant a caller passes nor one inlined into
// each, so that all of them share its lines.
[[gnu::noinline, gnu::noclone]] void put_text_n(int16_t row, int16_t column, const char* text,
                                                TextAttribute attribute, int16_t count) {
  int16_t length = 0;
  while (length < count && text[length] != 0) ++length;
  if (console.display_method == Direct) [[likely]] {
    if (length <= 0) return;
    if (uint8_t* cells = direct_run(row, column, length)) [[likely]] {
      for (int16_t i = 0; i < length; ++i) {
        cells[2 * i] = static_cast<uint8_t>(text[i]);
        cells[2 * i + 1] = attribute;
      }
      return;
    }
  }
  put_cells(row, column, text, attribute, length);
}

// Counted here, not by strlen: every move between settings centres a
// prompt, and the C library's lines would be fetched for it each time.
void put_text_centred(int16_t row, const char* text, TextAttribute attribute) {
  int16_t length = 0;
  while (length < row_cells && text[length] != 0) ++length;
  put_text_n(row, static_cast<int16_t>(40 - length / 2), text, attribute, length);
}

// A move between settings blanks the help box and the prompt's row: one
// copy for both, out of line, rather than one inlined for each.
[[gnu::noinline]] void fill_blank(int16_t top, int16_t left, int16_t bottom, int16_t right,
                                  TextAttribute attribute) {
  const int width = right - left + 1;
  for (int16_t row = top; row <= bottom; ++row) {
    if (console.display_method == Direct) {
      if (width <= 0) continue;
      if (uint8_t* cells = direct_run(row, left, width)) {
        for (int i = 0; i < width; ++i) {
          cells[2 * i] = ' ';
          cells[2 * i + 1] = attribute;
        }
        continue;
      }
    }
    blank_cells(row, left, right, attribute);
  }
}

void clear_screen(TextAttribute attribute) {
  scroll_window(0, 0, 0, 24, 79, attribute);
}

void scroll_window(int16_t lines, int16_t top, int16_t left, int16_t bottom, int16_t right,
                   TextAttribute attribute) {
  pc::Registers r;
  if (lines >= 0) {
    r.a.set_h(0x06);
    r.a.set_l(static_cast<uint8_t>(lines));
  } else {
    r.a.set_h(0x07);
    r.a.set_l(static_cast<uint8_t>(-lines));
  }
  r.b.set_h(attribute);
  r.c.set_h(static_cast<uint8_t>(top));
  r.c.set_l(static_cast<uint8_t>(left));
  r.d.set_h(static_cast<uint8_t>(bottom));
  r.d.set_l(static_cast<uint8_t>(right));
  pc::int10(r);
}

// Every key moves the cursor: the video BIOS call is inlined here, where
// its function is known, so that its dispatch folds away.
[[gnu::flatten]] void set_cursor_pos(int16_t row, int16_t column) {
  pc::Registers r;
  r.a.set_h(0x02);
  r.b.set_h(0);
  r.d.set_h(static_cast<uint8_t>(row));
  r.d.set_l(static_cast<uint8_t>(column));
  pc::int10(r);
}

namespace {

// The video BIOS's report on page 0's cursor: the row in DH, the column in DL.
pc::Registers read_cursor() {
  pc::Registers r;
  r.a.set_h(0x03);
  r.b.set_h(0);
  pc::int10(r);
  return r;
}

}  // namespace

int16_t get_cursor_row() {
  return read_cursor().d.h();
}

int16_t get_cursor_column() {
  return read_cursor().d.l();
}

void set_cursor_shape(int16_t shape) {
  const ShapeLines& lines = shape == Block    ? block_lines
                            : shape == TopBar ? top_bar_lines
                            : shape == Hidden ? hidden_lines
                                              : underline_lines;
  const bool mono = profile.monitor_type != 0;
  const uint8_t start = mono ? lines.mono_start : lines.color_start;
  const uint8_t end = mono ? lines.mono_end : lines.color_end;
  pc::Registers r;
  r.a.set_h(0x01);
  if (start >= last_line) {
    r.c.set_h(static_cast<uint8_t>((start & 0x0F) | cursor_off_bit));
    r.c.set_l(last_line);
  } else {
    r.c.set_h(start & 0x0F);
    r.c.set_l(end & 0x0F);
  }
  pc::int10(r);
}

const char* blanks(int16_t n) {
  if (n > 80) n = 80;
  if (n < 0) n = 0;
  for (int16_t i = 0; i < n; ++i) blank_buffer[i] = ' ';
  blank_buffer[n] = 0;
  return blank_buffer;
}
