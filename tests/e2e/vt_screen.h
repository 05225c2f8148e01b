// A terminal emulator for the tests: bytes in (what a program sent to its
// terminal), and the screen out as an xterm would show it, cell by cell,
// with colours as DOS colour numbers. A thin layer over libvterm.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace e2e {

// Colours of a cell: the DOS colour 0-15 of one of the terminal's sixteen
// standard colours, or one of these.
constexpr int default_colour = -1;  // the terminal's own foreground or background
constexpr int other_colour = -2;    // beyond the sixteen

struct Cell {
  std::string text;  // the character as UTF-8; a space for an empty cell
  int foreground = default_colour;
  int background = default_colour;
  int terminal_foreground = -1;  // the terminal's colour index, -1 for its default
  int terminal_background = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool blink = false;
};

struct CursorPosition {
  int row = 0;
  int column = 0;
  bool visible = true;
};

// The DOS colour of a terminal colour index 0-15 (ANSI order), or other_colour.
int dos_colour_of_terminal(int index);

class VtScreen {
 public:
  VtScreen(int rows, int columns);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void feed(std::string_view bytes);
  void resize(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  Cell cell(int row, int column) const;
  std::string text(int row, int column, int count) const;  // UTF-8
  std::string row_text(int row) const;                     // the whole row
  bool contains(std::string_view utf8) const;              // anywhere on screen
  std::string dump() const;                                // every row, for a failure message
  CursorPosition cursor() const;
  // The cursor's style as DECSCUSR numbers it: 1 blinking block, 2 steady
  // block, 3 and 4 underline, 5 and 6 bar.
  int cursor_style() const;
  bool alternate_screen() const { return alternate_screen_; }
  int bells() const { return bells_; }

  // What the terminal sends for a key, as an xterm in the modes the program
  // has set (cursor keys in application mode after smkx, and so on).
  std::string key_bytes(int vterm_key, int modifiers = 0);
  std::string char_bytes(uint32_t unicode, int modifiers = 0);

  // What the terminal answered to the program's queries since last asked;
  // these go back to the program.
  std::string take_answers();

 private:
  static int on_property(int property, void* value, void* self);
  static int on_bell(void* self);
  static void on_output(const char* bytes, size_t length, void* self);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_;
  int columns_;
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;  // VTERM_PROP_CURSORSHAPE_BLOCK
  bool cursor_blink_ = true;
  bool alternate_screen_ = false;
  int bells_ = 0;
  std::string answers_;  // everything the emulated terminal sent
};

// UTF-8 of one code point.
std::string utf8_of(uint32_t c);

}  // namespace e2e
