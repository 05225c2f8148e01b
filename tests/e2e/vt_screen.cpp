// The libvterm side of the end-to-end tests: an emulated xterm screen that
// is fed the program's output and read back cell by cell.
#include "vt_screen.h"

#include <vterm.h>

#include "text/cp437.h"

namespace e2e {
namespace {

// The terminal's order of the eight colours in DOS numbers.
constexpr int dos_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The default flags are tested first because libvterm can set them on a colour that also carries
// an index or RGB value; tested later, a default would pass for a set colour.
int terminal_index(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return 256;  // a direct colour: none of the sixteen
}

}  // namespace

// Bit 3 of the index, the bright half, carries over unchanged and only the low three bits are
// reordered: index 9 gives dos_of_ansi[1] + 8 = 4 + 8 = 12. The 256 that terminal_index returns
// for a direct colour lands in other_colour.
int dos_colour_of_terminal(int index) {
  if (index < 0) return default_colour;
  if (index >= 16) return other_colour;
  return dos_of_ansi[index & 7] + (index & 8);
}

std::string utf8_of(uint32_t c) {
  std::string s;
  text::append_utf8(s, static_cast<char32_t>(c));
  return s;
}

VtScreen::VtScreen(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  // Static because libvterm keeps the pointer, not a copy. The lambda adapts the typed signature
  // so that the header can declare on_property without including vterm.h.
  static const VTermScreenCallbacks callbacks = {
      nullptr,
      nullptr,
      nullptr,
      [](VTermProp property, VTermValue* value, void* self) {
        return on_property(property, value, self);
      },
      on_bell,
      nullptr,
      nullptr,
      nullptr,
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_output_set_callback(vt_, on_output, this);
  // The reset comes after the callbacks are set, so the initial cursor and screen properties reach
  // on_property.
  vterm_screen_reset(screen_, 1);
}

VtScreen::~VtScreen() {
  // Frees the screen too, which belongs to the VTerm.
  vterm_free(vt_);
}

int VtScreen::on_property(int property, void* value, void* self) {
  auto* screen = static_cast<VtScreen*>(self);
  const auto* v = static_cast<const VTermValue*>(value);
  if (property == VTERM_PROP_CURSORVISIBLE) screen->cursor_visible_ = v->boolean != 0;
  if (property == VTERM_PROP_CURSORSHAPE) screen->cursor_shape_ = v->number;
  if (property == VTERM_PROP_CURSORBLINK) screen->cursor_blink_ = v->boolean != 0;
  if (property == VTERM_PROP_ALTSCREEN) screen->alternate_screen_ = v->boolean != 0;
  return 1;
}

int VtScreen::on_bell(void* self) {
  ++static_cast<VtScreen*>(self)->bells_;
  return 1;
}

void VtScreen::on_output(const char* bytes, size_t length, void* self) {
  static_cast<VtScreen*>(self)->answers_.append(bytes, length);
}

// A sequence may be split between calls, since the parser keeps its state.
void VtScreen::feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void VtScreen::resize(int rows, int columns) {
  // The size is kept by hand, as no resize callback is set; cell() checks its bounds against it.
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
}

// Outside the screen this gives a blank cell in default colours, so text(0, 78, 4) on 80 columns
// ends in two spaces.
Cell VtScreen::cell(int row, int column) const {
  Cell result;
  VTermScreenCell c{};
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_ ||
      vterm_screen_get_cell(screen_, VTermPos{row, column}, &c) == 0) {
    result.text = " ";
    return result;
  }
  // A cell holds a base character and any combining marks, ended by a zero unless the array is
  // full.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i)
    result.text += utf8_of(c.chars[i]);
  if (result.text.empty()) result.text = " ";
  result.terminal_foreground = terminal_index(c.fg, true);
  result.terminal_background = terminal_index(c.bg, false);
  result.foreground = dos_colour_of_terminal(result.terminal_foreground);
  result.background = dos_colour_of_terminal(result.terminal_background);
  result.bold = c.attrs.bold != 0;
  result.underline = c.attrs.underline != 0;
  result.reverse = c.attrs.reverse != 0;
  result.blink = c.attrs.blink != 0;
  return result;
}

std::string VtScreen::text(int row, int column, int count) const {
  std::string s;
  for (int i = 0; i < count; ++i) s += cell(row, column + i).text;
  return s;
}

std::string VtScreen::row_text(int row) const {
  return text(row, 0, columns_);
}

// Rows are searched one at a time, so text that wraps onto the next row is not found.
bool VtScreen::contains(std::string_view utf8) const {
  for (int row = 0; row < rows_; ++row)
    if (row_text(row).find(utf8) != std::string::npos) return true;
  return false;
}

std::string VtScreen::dump() const {
  std::string s;
  const CursorPosition c = cursor();
  s += "cursor " + std::to_string(c.row) + "," + std::to_string(c.column) +
       (c.visible ? " visible" : " hidden") + (alternate_screen_ ? ", alternate screen" : "") +
       "\n";
  for (int row = 0; row < rows_; ++row) s += "|" + row_text(row) + "|\n";
  return s;
}

CursorPosition VtScreen::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  return {position.row, position.col, cursor_visible_};
}

int VtScreen::cursor_style() const {
  // The steady styles are even and the blinking one is one less: a blinking underline is 4 - 1 =
  // 3. Any other shape counts as a block.
  const int steady = cursor_shape_ == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? 4
                     : cursor_shape_ == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? 6
                                                                        : 2;
  return cursor_blink_ ? steady - 1 : steady;
}

// libvterm sends the key through on_output, which appends to answers_. The new tail is returned
// and cut off again, so query answers still waiting for take_answers() stay: with 6 bytes waiting
// and a 3-byte key, bytes 6 to 8 are returned and 6 remain.
std::string VtScreen::key_bytes(int vterm_key, int modifiers) {
  const size_t before = answers_.size();
  vterm_keyboard_key(vt_, static_cast<VTermKey>(vterm_key), static_cast<VTermModifier>(modifiers));
  std::string bytes = answers_.substr(before);
  answers_.resize(before);
  return bytes;
}

std::string VtScreen::char_bytes(uint32_t unicode, int modifiers) {
  const size_t before = answers_.size();
  vterm_keyboard_unichar(vt_, unicode, static_cast<VTermModifier>(modifiers));
  std::string bytes = answers_.substr(before);
  answers_.resize(before);
  return bytes;
}

std::string VtScreen::take_answers() {
  std::string bytes;
  // The swap leaves answers_ empty, so each answer is handed out once.
  bytes.swap(answers_);
  return bytes;
}

}  // namespace e2e
