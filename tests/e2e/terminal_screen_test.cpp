// The renderer of the terminal backend, driven from the scripted PC's video
// memory into a file and read back through an emulated terminal: random
// sequences of screens on the terminal types users have, where after every
// update the emulated screen must be video memory and the cursor where the
// BIOS has it; and the bytes an update costs.
#include "terminal/screen/terminal_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "output_check.h"
#include "pc/pc.h"
#include "scripted/scripted.h"
#include "settings/catalogue.h"
#include "support/render_file.h"
#include "terminal/screen/terminal_style.h"
#include "terminal/terminfo/terminal_terminfo.h"
#include "text/cp437.h"
#include "vt_screen.h"

namespace {

using namespace pc::terminal;

// The renderer writing into a memory file for one terminal type.
class Rendered {
 public:
  Rendered(const char* type, const char* locale, int rows, int columns, bool colour = true)
      : file_(type, locale), rows_(rows), columns_(columns), vt_(rows, columns) {
    adapter_ = screen_start(file_.fd(), colour, rows, columns);
    screen_enter();
  }

  // What the renderer wrote since the last call, fed to the emulator too.
  std::string take() {
    std::string bytes = file_.take();
    vt_.feed(bytes);
    return bytes;
  }
  std::string update() {
    screen_update();
    return take();
  }

  void resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vt_.resize(rows, columns);
    screen_resized(rows, columns);
  }

  Adapter adapter() const { return adapter_; }
  const e2e::VtScreen& vt() const { return vt_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  RenderFile file_;
  int rows_, columns_;
  Adapter adapter_ = Adapter::Mono;
  e2e::VtScreen vt_;
};

uint16_t video_segment() {
  return pc::screen_segment();
}

void put(int row, int column, uint8_t character, uint8_t attribute) {
  pc::poke16(video_segment(), static_cast<uint16_t>((row * 80 + column) * 2),
             static_cast<uint16_t>(attribute << 8 | character));
}

void set_cursor(int row, int column, uint8_t start, uint8_t end) {
  pc::Registers r;
  r.a.x = 0x0200;
  r.d.x = static_cast<uint16_t>(row << 8 | column);
  pc::int10(r);
  r.a.x = 0x0100;
  r.c.x = static_cast<uint16_t>(start << 8 | end);
  pc::int10(r);
}

// What one cell of video memory must look like on the emulated terminal;
// an empty string when it does.
std::string cell_mismatch(const e2e::Cell& cell, uint8_t character, uint8_t attribute,
                          Adapter adapter, bool utf8) {
  const CellStyle style = cell_style(attribute, adapter);
  const bool space = style.blank || text::cp437_glyphs[character] == U' ';
  std::string why;
  if (utf8) {
    const std::string expected = e2e::utf8_of(style.blank ? U' ' : unicode_glyph(character));
    if (cell.text != expected) why += " text " + cell.text + " not " + expected;
  } else {
    // Without UTF-8 a character of ASCII stands for itself and a single
    // line comes through the terminal's line-drawing set, which the
    // emulator shows as that line; the rest have stand-ins of their own.
    const char32_t glyph = style.blank ? U' ' : text::cp437_glyphs[character];
    const bool single_line =
        std::u32string_view(U"─│┌┐└┘├┤┬┴┼").find(glyph) != std::u32string_view::npos;
    const std::string expected = e2e::utf8_of(glyph);
    if ((glyph < 0x7F || single_line) && cell.text != expected)
      why += " text " + cell.text + " not " + expected;
  }
  if (adapter == Adapter::Mono) {
    if (cell.reverse != style.reverse) why += " reverse";
    if (cell.underline != style.underline) why += " underline";
    if (!space && cell.bold != style.bold) why += " bold";
    if (cell.foreground != e2e::default_colour || cell.background != e2e::default_colour)
      why += " a colour";
    return why;
  }
  if (cell.reverse || cell.underline) why += " reverse or underline";
  if (cell.background != ((attribute >> 4) & 7))
    why += " background " + std::to_string(cell.background);
  if (space) return why;
  const int foreground = adapter == Adapter::Colour16 ? attribute & 15 : attribute & 7;
  if (cell.foreground != foreground) why += " foreground " + std::to_string(cell.foreground);
  if (adapter == Adapter::Colour8 && cell.bold != ((attribute & 8) != 0)) why += " bold";
  if (adapter == Adapter::Colour16 && cell.bold) why += " bold";
  return why;
}

// The emulated terminal shows video memory: on 24 rows less the row left
// out, on a larger terminal centred with nothing around it.
void expect_screen_is_video_memory(const Rendered& r, bool utf8, const std::string& context) {
  const e2e::VtScreen& vt = r.vt();
  const int shown_rows = r.rows() >= 25 ? 25 : 24;
  const int top = r.rows() > 25 ? (r.rows() - 25) / 2 : 0;
  const int left = r.columns() > 80 ? (r.columns() - 80) / 2 : 0;
  const int left_out = screen_left_out_row();
  ASSERT_EQ(left_out >= 0, shown_rows == 24) << context;
  const pc::CursorState& cursor = pc::cursor();
  const int cursor_row = cursor.row < 25 ? cursor.row : 24;
  const int cursor_column = cursor.column < 80 ? cursor.column : 79;
  if (left_out >= 0) {
    ASSERT_NE(left_out, cursor_row) << context;
  }
  for (int t = 0; t < shown_rows; ++t) {
    const int v = left_out >= 0 && t >= left_out ? t + 1 : t;
    for (int c = 0; c < 80; ++c) {
      const std::string why = cell_mismatch(vt.cell(top + t, left + c), pc::screen_char(v, c),
                                            pc::screen_attr(v, c), r.adapter(), utf8);
      ASSERT_EQ(why, "") << context << ": terminal " << top + t << "," << left + c << " (video "
                         << v << "," << c << ") char " << int{pc::screen_char(v, c)} << " attr "
                         << int{pc::screen_attr(v, c)} << "\n"
                         << vt.dump();
    }
  }
  // Around the screen the terminal's own colours and nothing else.
  for (int row = 0; row < r.rows(); ++row) {
    for (int column = 0; column < r.columns(); ++column) {
      if (row >= top && row < top + shown_rows && column >= left && column < left + 80) continue;
      const e2e::Cell cell = vt.cell(row, column);
      ASSERT_EQ(cell.text, " ") << context << " " << row << "," << column;
      ASSERT_EQ(cell.background, e2e::default_colour) << context << " " << row << "," << column;
    }
  }
  const bool hidden = (cursor.start_line & 0x20) != 0;
  // (A terminal without civis cannot hide it.)
  if (terminfo_string("civis") != nullptr) {
    EXPECT_EQ(vt.cursor().visible, !hidden) << context;
  }
  const int terminal_row =
      top + (left_out >= 0 && cursor_row > left_out ? cursor_row - 1 : cursor_row);
  ASSERT_EQ(vt.cursor().row, terminal_row) << context;
  ASSERT_EQ(vt.cursor().column, left + cursor_column) << context;
}

// A random change of the kind the program makes: single cells, texts and
// runs of one cell, blank rows, whole-screen fills, the cursor.
void random_change(std::mt19937& random, bool mono) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const uint8_t common_attributes[] = {0x07, 0x0F, 0x70, 0x02, 0x1F, 0x4E, 0x00, 0x01, 0x09, 0x78};
  const auto attribute = [&]() -> uint8_t {
    if (pick(3) == 0) return static_cast<uint8_t>(pick(256));
    return common_attributes[pick(static_cast<int>(sizeof common_attributes))];
  };
  const auto character = [&]() -> uint8_t {
    switch (pick(4)) {
      case 0:
        return static_cast<uint8_t>(pick(256));
      case 1:
        return ' ';
      case 2:
        return static_cast<uint8_t>(0xB0 + pick(48));  // box drawings
      default:
        return static_cast<uint8_t>('A' + pick(26));
    }
  };
  switch (pick(7)) {
    case 0: {  // a few cells
      for (int n = 1 + pick(6); n > 0; --n) put(pick(25), pick(80), character(), attribute());
      break;
    }
    case 1: {  // a run of one cell, as a box border or a blanked field
      const int row = pick(25), column = pick(80), length = 1 + pick(80 - column);
      const uint8_t ch = character(), at = attribute();
      for (int c = column; c < column + length; ++c) put(row, c, ch, at);
      break;
    }
    case 2: {  // a row blanked, as a page leaves rows empty
      const int row = pick(25);
      const uint8_t at = pick(2) == 0 ? 0x07 : attribute();
      for (int c = 0; c < 80; ++c) put(row, c, ' ', at);
      break;
    }
    case 3: {  // a text
      const int row = pick(25), column = pick(70);
      const uint8_t at = attribute();
      for (int c = column; c < column + 1 + pick(10); ++c) put(row, c, character(), at);
      break;
    }
    case 4: {  // the cursor: the four shapes of the console, anywhere
      const uint8_t shapes[][2] = {{6, 7}, {11, 13}, {0, 7}, {0, 13}, {1, 2}, {0x2F, 0x0F}};
      const int shape = pick(6);
      set_cursor(pick(25), pick(80), shapes[shape][0], shapes[shape][1]);
      break;
    }
    case 5: {  // the whole screen, as a new page
      const uint8_t at = mono ? 0x07 : attribute();
      for (int row = 0; row < 25; ++row)
        for (int c = 0; c < 80; ++c) put(row, c, pick(4) == 0 ? character() : ' ', at);
      break;
    }
    default: {  // the bottom-right cell and its neighbours
      put(24, 79, character(), attribute());
      put(24, 78, character(), attribute());
      break;
    }
  }
}

struct TerminalCase {
  const char* type;
  const char* locale;
  bool colour;
  Adapter adapter;
};

const TerminalCase terminal_cases[] = {
    {"xterm-256color", "C.UTF-8", true, Adapter::Colour16},
    {"xterm", "C.UTF-8", true, Adapter::Colour8},
    {"linux", "C.UTF-8", true, Adapter::Colour8},
    {"xterm-mono", "C.UTF-8", true, Adapter::Mono},
    // Wraps at once after the last column (am without xenl) and cannot turn
    // the margins off: the bottom-right cell is pushed in by an insert.
    {"ansi", "C.UTF-8", true, Adapter::Colour8},
    // Padding in its moves and renditions ("$<5>"): delays, never text.
    {"vt100", "C.UTF-8", true, Adapter::Mono},
    {"xterm-256color", "C.UTF-8", false, Adapter::Mono},  // NO_COLOR
};

void run_random_screens(const TerminalCase& tc, int rows, int columns, unsigned seed,
                        int frames = 400) {
  const bool mono = !tc.colour || tc.adapter == Adapter::Mono;
  pc::scripted::start(mono ? 7 : 3);
  Rendered r(tc.type, tc.locale, rows, columns, tc.colour);
  ASSERT_EQ(r.adapter(), tc.adapter) << tc.type;
  std::mt19937 random(seed);
  for (int frame = 0; frame < frames; ++frame) {
    for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) random_change(random, mono);
    const std::string bytes = r.update();
    ASSERT_EQ(bytes.find("$<"), std::string::npos) << tc.type << ": padding sent as text";
    const std::string context = std::string(tc.type) + (tc.colour ? "" : " mono") + " " +
                                std::to_string(columns) + "x" + std::to_string(rows) + " frame " +
                                std::to_string(frame);
    ASSERT_NO_FATAL_FAILURE(expect_screen_is_video_memory(r, true, context));
  }
}

// Every terminal case at one size, each with a seed of its own.
void run_every_terminal(int rows, int columns, unsigned first_seed, int frames = 400) {
  unsigned seed = first_seed;
  for (const TerminalCase& tc : terminal_cases) {
    SCOPED_TRACE(tc.type);
    ASSERT_NO_FATAL_FAILURE(run_random_screens(tc, rows, columns, seed++, frames));
  }
}

TEST(Renderer, RandomScreensAreShownExactlyAt80x25) {
  run_every_terminal(25, 80, 1);
}

TEST(Renderer, RandomScreensAt80x24LeaveOutOneRow) {
  run_every_terminal(24, 80, 100);
}

TEST(Renderer, RandomScreensAreCentredOnALargerTerminal) {
  run_every_terminal(31, 101, 200);
}

// Wide enough that the screen's columns take the terminal's 100th and
// beyond, where a move's column has three digits.
TEST(Renderer, RandomScreensAreCentredOnAWideTerminal) {
  run_every_terminal(27, 200, 250, 150);
}

// Beyond the rows and columns whose moves are formatted once and kept: each
// move there is formatted afresh, and no candidate may overwrite another.
TEST(Renderer, RandomScreensAreCentredOnAHugeTerminal) {
  run_every_terminal(130, 600, 300, 30);
}

// A VT52 as its manual describes it, which libvterm is not: ESC A to D
// move a cell without leaving the screen, ESC Y row column (each plus 32)
// places the cursor, ESC H goes home, ESC J and ESC K erase to the end of
// the screen and of the row, ESC I goes up a row, scrolling down at the
// top; no wrap at the last column. Anything else it does not know is kept
// in `unknown`.
struct Vt52 {
  static constexpr int rows = 24, columns = 80;
  std::vector<std::string> cells = std::vector<std::string>(rows * columns, " ");
  int row = 0, column = 0;
  std::string unknown;
  std::string pending;  // a sequence or a character not yet whole

  void erase(int from, int to) {
    for (int i = from; i < to; ++i) cells[static_cast<size_t>(i)] = " ";
  }
  void scroll_up() {
    cells.erase(cells.begin(), cells.begin() + columns);
    cells.insert(cells.end(), columns, " ");
  }
  void feed(const std::string& bytes) {
    for (const char byte : bytes) {
      pending += byte;
      const unsigned char first = static_cast<unsigned char>(pending[0]);
      if (first == 0x1b) {
        if (pending.size() < 2 || (pending[1] == 'Y' && pending.size() < 4)) continue;
        switch (pending[1]) {
          case 'A':
            row = std::max(row - 1, 0);
            break;
          case 'B':
            row = std::min(row + 1, rows - 1);
            break;
          case 'C':
            column = std::min(column + 1, columns - 1);
            break;
          case 'D':
            column = std::max(column - 1, 0);
            break;
          case 'H':
            row = column = 0;
            break;
          case 'J':
            erase(row * columns + column, rows * columns);
            break;
          case 'K':
            erase(row * columns + column, (row + 1) * columns);
            break;
          case 'I':
            if (row > 0) {
              --row;
            } else {
              cells.erase(cells.end() - columns, cells.end());
              cells.insert(cells.begin(), columns, " ");
            }
            break;
          case 'Y':
            row = std::clamp(pending[2] - 32, 0, rows - 1);
            column = std::clamp(pending[3] - 32, 0, columns - 1);
            break;
          case '=':  // the keypad's modes
          case '>':
            break;
          default:
            unknown += pending;
        }
      } else if (first == '\r') {
        column = 0;
      } else if (first == '\n') {
        if (row == rows - 1)
          scroll_up();
        else
          ++row;
      } else if (first == '\b') {
        column = std::max(column - 1, 0);
      } else if (first == '\a') {
      } else if (first < 0x20 || first == 0x7f) {
        unknown += pending;
      } else {
        const size_t length = first < 0x80 ? 1 : first < 0xe0 ? 2 : first < 0xf0 ? 3 : 4;
        if (pending.size() < length) continue;
        cells[static_cast<size_t>(row * columns + column)] = pending;
        if (column < columns - 1) ++column;
      }
      pending.clear();
    }
  }
};

// On a VT52 the moves are its own (ESC A is a row up, ESC B a row down):
// random screens come out as video memory, on its 24 rows less the one
// left out.
TEST(Renderer, RandomScreensOnAVt52) {
  pc::scripted::start(7);
  Rendered r("vt52", "C.UTF-8", 24, 80);
  ASSERT_EQ(r.adapter(), Adapter::Mono);
  Vt52 vt52;
  vt52.feed(r.take());
  std::mt19937 random(52);
  for (int frame = 0; frame < 400; ++frame) {
    for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) random_change(random, true);
    vt52.feed(r.update());
    ASSERT_EQ(vt52.unknown, "") << "frame " << frame;
    const int left_out = screen_left_out_row();
    ASSERT_GE(left_out, 0);
    for (int t = 0; t < 24; ++t) {
      const int v = t >= left_out ? t + 1 : t;
      for (int c = 0; c < 80; ++c) {
        const CellStyle style = cell_style(pc::screen_attr(v, c), Adapter::Mono);
        const std::string expected =
            e2e::utf8_of(style.blank ? U' ' : text::cp437_glyphs[pc::screen_char(v, c)]);
        ASSERT_EQ(vt52.cells[static_cast<size_t>(t * 80 + c)], expected)
            << "frame " << frame << ": " << t << "," << c;
      }
    }
    const pc::CursorState& cursor = pc::cursor();
    const int cursor_row = std::min<int>(cursor.row, 24);
    ASSERT_EQ(vt52.row, cursor_row > left_out ? cursor_row - 1 : cursor_row) << "frame " << frame;
    ASSERT_EQ(vt52.column, std::min<int>(cursor.column, 79)) << "frame " << frame;
  }
}

// Without UTF-8 the glyphs are the alternate character set's and ASCII: an
// update on top of others must give what a fresh paint of the same memory
// gives.
TEST(Renderer, WithoutUtf8UpdatesGiveWhatAFreshPaintGives) {
  for (const char* type : {"xterm-256color", "linux", "xterm-mono"}) {
    SCOPED_TRACE(type);
    pc::scripted::start(3);
    Rendered r(type, "C", 25, 80);
    std::mt19937 random(7);
    for (int frame = 0; frame < 150; ++frame) {
      random_change(random, false);
      const std::string bytes = r.update();
      for (const char c : bytes) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "ASCII only";
      ASSERT_NO_FATAL_FAILURE(expect_screen_is_video_memory(
          r, false, std::string(type) + " frame " + std::to_string(frame)));
    }
    // The same memory painted afresh, into an emulator of its own.
    Rendered again(type, "C", 25, 80);
    again.update();
    for (int row = 0; row < 25; ++row)
      for (int column = 0; column < 80; ++column)
        ASSERT_EQ(r.vt().cell(row, column).text, again.vt().cell(row, column).text)
            << row << "," << column << "\n"
            << r.vt().dump() << again.vt().dump();
  }
}

// A run of a line after letters goes out as a repeat of the line's
// character in the line-drawing set: switched to before the character the
// repeat repeats, or "AB" and twenty ─ would show as "ABqqqq".
TEST(Renderer, WithoutUtf8ARepeatedLineIsALine) {
  for (const char* type : {"xterm-256color", "linux"}) {
    SCOPED_TRACE(type);
    pc::scripted::start(3);
    Rendered r(type, "C", 25, 80);
    r.update();
    put(5, 10, 'A', 0x07);
    put(5, 11, 'B', 0x07);
    for (int c = 12; c < 32; ++c) put(5, c, 0xC4, 0x07);
    put(5, 32, 'C', 0x07);
    r.update();
    EXPECT_EQ(
        r.vt().text(5, 10, 23), "AB" +
                                    [] {
                                      std::string line;
                                      for (int i = 0; i < 20; ++i) line += "─";
                                      return line;
                                    }() +
                                    "C")
        << r.vt().dump();
    ASSERT_NO_FATAL_FAILURE(expect_screen_is_video_memory(r, false, type));
  }
}

TEST(Renderer, WithoutUtf8LinesGoThroughTheAlternateCharacterSet) {
  pc::scripted::start(3);
  Rendered r("xterm-256color", "C", 25, 80);
  const uint8_t bytes[] = {0xDA, 0xC4, 0xBF, 0xB3, 0xC9, 0xCD, 0xBB, 0xBA, 0x82, 0x1B, 0x07, 0x9B};
  for (int i = 0; i < 12; ++i) put(0, i, bytes[i], 0x07);
  const std::string output = r.update();
  EXPECT_EQ(e2e::find_stray_control(output), "");
  // The double box apart from the single one; • through the bullet of the set.
  EXPECT_EQ(r.vt().text(0, 0, 12), "┌─┐│+=+\"e<·c");
}

// A reset that may not leave the alternate set (xterm-mono's sgr0 is
// "ESC [ m" alone) makes the set unknown: a letter after it goes out only
// after the set is left, even when spaces came in between (a second space
// goes out as its glyph alone, and the letters behind it in its rendition
// still leave the set first).
// Without UTF-8 a list's options must still look different from one
// another: the single and the double box, the three shades and the
// square, the dot, the dash and the bullet. None may show as one of the
// symbols for control characters that a terminal's line-drawing set holds
// where a terminal description promises a shade (the Linux console's and
// screen's "h" is a newline symbol); and of the set only its lines and its
// checkerboard, which every font draws as they are: its bullet is a short
// dash in xterm's and urxvt's fonts, beside a '-'.
TEST(Renderer, WithoutUtf8EveryListsOptionsLookDifferent) {
  for (const char* type : {"linux", "xterm", "vt100", "xterm-256color", "screen", "ansi"}) {
    SCOPED_TRACE(type);
    pc::scripted::start(3);
    Rendered r(type, "C", 25, 80);
    r.update();
    std::vector<const OptionSlot*> lists;
    for (const SettingDescriptor& setting : catalogue)
      if (setting.options != nullptr &&
          std::find(lists.begin(), lists.end(), setting.options) == lists.end())
        lists.push_back(setting.options);
    ASSERT_FALSE(lists.empty());
    for (const OptionSlot* list : lists) {
      std::vector<std::string> shown;
      for (int16_t n = 0; n < option_count(list); ++n) {
        const int length = static_cast<int>(std::strlen(list[n]));
        for (int c = 0; c < 13; ++c)
          put(0, c, c < length ? static_cast<uint8_t>(list[n][c]) : ' ', 0x07);
        r.update();
        shown.push_back(r.vt().text(0, 0, length));
        // ASCII, or the box drawing of U+2500 to U+257F (E2 94 80 to E2 95
        // BF), the checkerboard or the pound sign; never a control picture.
        for (int c = 0; c < length; ++c) {
          const std::string glyph = r.vt().cell(0, c).text;
          const bool lines = glyph.size() == 3 &&
                             (glyph.rfind("\xE2\x94", 0) == 0 || glyph.rfind("\xE2\x95", 0) == 0);
          EXPECT_TRUE(glyph.size() == 1 || lines || glyph == "▒" || glyph == "£")
              << testing::PrintToString(glyph) << " in " << shown.back();
        }
      }
      for (size_t a = 0; a < shown.size(); ++a)
        for (size_t b = a + 1; b < shown.size(); ++b)
          EXPECT_NE(shown[a], shown[b]) << "options " << a << " and " << b << " of the list of "
                                        << testing::PrintToString(shown);
    }
  }
}

TEST(Renderer, WithoutUtf8LettersAfterAResetAndSpacesAreNoLines) {
  const struct {
    const char* after;  // in attribute 07h, after a bright ─ drawn through the set
    const char* shown;
  } cases[] = {
      {" qx", "─ qx"},
      {"  qx", "─  qx"},
  };
  for (const char* type : {"xterm-mono", "linux"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(type) + " \"" + c.after + "\"");
      pc::scripted::start(3);
      Rendered r(type, "C", 25, 80);
      put(0, 0, 0xC4, 0x0F);
      const int length = static_cast<int>(std::strlen(c.after));
      for (int i = 0; i < length; ++i) put(0, 1 + i, static_cast<uint8_t>(c.after[i]), 0x07);
      r.update();
      EXPECT_EQ(r.vt().text(0, 0, length + 1), c.shown) << r.vt().dump();
    }
  }
}

TEST(Renderer, EveryByteShowsAsItsGlyphAndNoControlReachesTheTerminal) {
  pc::scripted::start(3);
  Rendered r("xterm-256color", "C.UTF-8", 25, 80);
  for (int i = 0; i < 2000; ++i)
    put(i / 80, i % 80, static_cast<uint8_t>(i & 0xFF), static_cast<uint8_t>(0x07 + (i >> 8)));
  const std::string output = r.update();
  EXPECT_EQ(e2e::find_stray_control(output), "");
  ASSERT_NO_FATAL_FAILURE(expect_screen_is_video_memory(r, true, "every byte"));
}

// --- What an update costs -------------------------------------------------------

TEST(Renderer, AnUpdateSendsOnlyWhatChangedAndEndsInNoReset) {
  pc::scripted::start(3);
  Rendered r("xterm-256color", "C.UTF-8", 25, 80);
  set_cursor(5, 5, 0x2F, 0x0F);
  EXPECT_FALSE(r.update().empty());
  EXPECT_EQ(r.update(), "") << "nothing changed, nothing sent";

  put(10, 40, 'A', 0x07);  // in the colours the terminal has already
  const std::string one_cell = r.update();
  // The move there, the character, the move back to the cursor.
  EXPECT_EQ(one_cell, "\x1b[11;41HA\x1b[6;6H") << testing::PrintToString(one_cell);

  put(10, 41, 'B', 0x1F);  // white on blue: one SGR with both colours
  const std::string colours = r.update();
  EXPECT_EQ(colours, "\x1b[11;42H\x1b[97;44mB\x1b[6;6H") << testing::PrintToString(colours);
}

TEST(Renderer, TypingAndBackspaceCostTheirCellsAndOneByteMoves) {
  pc::scripted::start(3);
  Rendered r("xterm-256color", "C.UTF-8", 25, 80);
  set_cursor(10, 40, 0x0E, 0x0F);
  r.update();
  put(10, 40, 'A', 0x07);  // typed: the cursor is on the cell and moves on with it
  set_cursor(10, 41, 0x0E, 0x0F);
  EXPECT_EQ(r.update(), "A");
  // Backspace: one byte back to the cell, the space, one byte back again.
  put(10, 40, ' ', 0x07);
  set_cursor(10, 40, 0x0E, 0x0F);
  EXPECT_EQ(r.update(), "\b \b");
  ASSERT_NO_FATAL_FAILURE(expect_screen_is_video_memory(r, true, "backspace"));
}

// The cursor goes from one cell to another by the shortest move the
// terminal has, a tie going to the one weighed first: a whole move before
// single steps, hpa before cub. xterm's line feed is a move down; vt52 has
// no move to a column or row alone, and no line feed it may use.
TEST(Renderer, EachMoveIsTheShortestTheTerminalHasATieGoingToTheFirstWeighed) {
  struct Case {
    const char* type;
    int row, column;  // from 10, 40
    const char* bytes;
  };
  const Case cases[] = {
      {"xterm-256color", 10, 41, "\x1b[C"},    // cuf1, shorter than cuf
      {"xterm-256color", 10, 43, "\x1b[3C"},   // cuf, shorter than three cuf1
      {"xterm-256color", 10, 39, "\b"},        // cub1
      {"xterm-256color", 10, 37, "\b\b\b"},    // three cub1, shorter than cub
      {"xterm-256color", 10, 30, "\x1b[31G"},  // hpa, as long as cub and before it
      {"xterm-256color", 10, 0, "\r"},         // cr
      {"xterm-256color", 11, 0, "\r\n"},       // cr and a line feed
      {"xterm-256color", 11, 40, "\n"},        // a line feed alone
      {"xterm-256color", 9, 40, "\x1b[A"},     // cuu1, shorter than vpa
      {"xterm-256color", 20, 40, "\x1b[21d"},  // vpa, shorter than cup
      {"xterm-256color", 11, 5, "\n\x1b[6G"},  // a line feed and hpa
      {"xterm-256color", 0, 0, "\x1b[H"},      // home, shorter than cup
      {"xterm-256color", 3, 7, "\x1b[4;8H"},   // cup
      {"vt52", 10, 41, "\033C"},               // cuf1
      {"vt52", 10, 42, "\033Y*J"},             // cup, as long as two cuf1 and before them
      {"vt52", 11, 0, "\033Y+ "},              // cup: no line feed to take
      {"vt52", 9, 40, "\033A"},                // cuu1
  };
  for (const Case& c : cases) {
    pc::scripted::start(3);
    Rendered r(c.type, "C", 25, 80, false);
    set_cursor(10, 40, 0x0E, 0x0F);
    r.update();
    set_cursor(c.row, c.column, 0x0E, 0x0F);
    EXPECT_EQ(r.update(), c.bytes) << c.type << " to " << c.row << ", " << c.column;
  }
}

TEST(Renderer, TheNextRowIsReachedByAWholeMoveWhereTheLineFeedIsNone) {
  // vt52's cud1 (ESC B) is no move the renderer takes: a carriage return
  // alone would leave the cursor on its row.
  pc::scripted::start(3);
  Rendered r("vt52", "C", 25, 80, false);
  set_cursor(0, 0, 0x2F, 0x0F);
  r.update();
  put(5, 10, 'A', 0x07);
  put(6, 0, 'B', 0x07);
  const std::string bytes = r.update();
  // ESC Y, then the row and the column, each plus 32; ESC G leaves the
  // graphics set, which no character needed before.
  EXPECT_EQ(bytes, "\x1bY%*\x1bGA\x1bY& B\x1bH") << testing::PrintToString(bytes);
}

TEST(Renderer, RunsGoOutAsRepeatsAndErases) {
  pc::scripted::start(3);
  Rendered r("xterm-256color", "C.UTF-8", 25, 80);
  set_cursor(0, 0, 0x2F, 0x0F);
  for (int c = 0; c < 80; ++c) put(3, c, 0xCD, 0x07);  // a border of ═
  r.update();
  for (int c = 0; c < 80; ++c) put(3, c, '-', 0x07);  // - all along
  const std::string repeat = r.update();
  EXPECT_LT(repeat.size(), 24u) << testing::PrintToString(repeat);
  for (int c = 10; c < 80; ++c) put(3, c, ' ', 0x07);  // the rest of the row blank
  const std::string erase = r.update();
  EXPECT_NE(erase.find("\x1b[K"), std::string::npos) << testing::PrintToString(erase);
  EXPECT_LT(erase.size(), 20u) << testing::PrintToString(erase);
  ASSERT_NO_FATAL_FAILURE(expect_screen_is_video_memory(r, true, "runs"));
}

// The erases in a renderer's output, read byte by byte with the background
// the terminal's pen has at each: libvterm erases in the pen's background
// whether or not the terminal description says bce, so only the bytes show
// an erase that a terminal without bce would fill with its own background.
struct Erases {
  int plain = 0;     // in the terminal's own background
  int coloured = 0;  // in a background of the pen's
  int background = -1;

  void read(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != '\x1b' || i + 1 >= bytes.size() || bytes[i + 1] != '[') continue;
      size_t end = i + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
      if (end == bytes.size()) break;
      const std::string_view parameters = bytes.substr(i + 2, end - i - 2);
      const char final = bytes[end];
      if (final == 'm') rendition(parameters);
      // Erase in line, erase characters, erase in display (clear).
      if (final == 'K' || final == 'X' || final == 'J') ++(background < 0 ? plain : coloured);
      i = end;
    }
  }

  void rendition(std::string_view parameters) {
    std::vector<int> values;
    size_t start = 0;
    while (true) {
      const size_t semicolon = parameters.find(';', start);
      const std::string_view value = parameters.substr(start, semicolon - start);
      values.push_back(value.empty() ? 0 : std::atoi(std::string(value).c_str()));
      if (semicolon == std::string_view::npos) break;
      start = semicolon + 1;
    }
    for (size_t k = 0; k < values.size(); ++k) {
      const int v = values[k];
      if (v == 0 || v == 49) {
        background = -1;
      } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
        background = v;
      } else if (v == 38 || v == 48) {  // 5;index or 2;r;g;b
        const size_t skip = k + 1 < values.size() && values[k + 1] == 2 ? 4 : 2;
        if (v == 48) background = 256;
        k += skip;
      }
    }
  }
};

// On a terminal without bce (screen and tmux, whose entries lack it, and
// ansi) a blank in a coloured background goes out as spaces or a repeat,
// never as an erase, which would show the terminal's own colour; on one
// with bce the same screens do use coloured erases.
TEST(Renderer, WithoutBackgroundColourEraseNoEraseIsSentInAColouredPen) {
  const struct {
    const char* type;
    bool bce;
  } cases[] = {
      {"screen", false},        {"tmux-256color", false}, {"ansi", false},
      {"xterm-256color", true}, {"linux", true},
  };
  unsigned seed = 40;
  for (const auto& c : cases) {
    for (const int rows : {25, 24}) {
      SCOPED_TRACE(std::string(c.type) + " " + std::to_string(rows) + " rows");
      pc::scripted::start(3);
      Rendered r(c.type, "C.UTF-8", rows, 80);
      ASSERT_EQ(terminfo_flag("bce"), c.bce);
      Erases erases;
      erases.read(r.take());
      std::mt19937 random(seed++);
      for (int frame = 0; frame < 300; ++frame) {
        for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) random_change(random, false);
        erases.read(r.update());
      }
      // A blue row blanked from column 10 on, as a help box is cleared.
      for (int column = 10; column < 80; ++column) put(3, column, ' ', 0x1F);
      erases.read(r.update());
      ASSERT_NO_FATAL_FAILURE(expect_screen_is_video_memory(r, true, "blanked"));
      EXPECT_GT(erases.plain, 0);
      if (c.bce) {
        EXPECT_GT(erases.coloured, 0);
      } else {
        EXPECT_EQ(erases.coloured, 0);
      }
    }
  }
}

// A terminal whose descriptor is non-blocking (a program before this one
// left it so) and that reads slowly: the whole update still arrives, as it
// would through a blocking one.
// Text in colours that hide it (the colour chooser at BLUE ON BLUE) goes out
// as its characters, so that a copy of the terminal's text or a screen
// reader gets the words video memory holds; only the monochrome display's
// black, which no rendition can hide, is spaces.
TEST(Renderer, TextInColoursThatHideItIsSentAsItsCharacters) {
  const struct {
    const char* type;
    uint8_t attribute;
    bool characters;
  } cases[] = {
      {"xterm-256color", 0x11, true}, {"xterm-256color", 0x77, true}, {"xterm", 0x44, true},
      {"linux", 0x00, true},          {"xterm-mono", 0x00, false},
  };
  const std::string text = "BLUE ON BLUE";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " attribute " + std::to_string(c.attribute));
    pc::scripted::start(3);
    Rendered r(c.type, "C.UTF-8", 25, 80);
    set_cursor(0, 0, 0x2F, 0x0F);
    r.update();
    for (size_t i = 0; i < text.size(); ++i)
      put(5, 10 + static_cast<int>(i), static_cast<uint8_t>(text[i]), c.attribute);
    for (int column = 30; column < 70; ++column) put(7, column, '=', c.attribute);
    const std::string bytes = r.update();
    EXPECT_EQ(bytes.find(text) != std::string::npos, c.characters) << testing::PrintToString(bytes);
    for (size_t i = 0; i < text.size(); ++i) {
      const e2e::Cell cell = r.vt().cell(5, 10 + static_cast<int>(i));
      EXPECT_EQ(cell.text, c.characters ? text.substr(i, 1) : " ") << i;
      if (c.characters) {
        EXPECT_EQ(cell.foreground, cell.background) << i;
      }
    }
    for (int column = 30; column < 70; ++column)
      EXPECT_EQ(r.vt().cell(7, column).text, c.characters ? "=" : " ") << column;
    ASSERT_NO_FATAL_FAILURE(expect_screen_is_video_memory(r, true, "hidden text"));
  }
}

TEST(Renderer, ASlowNonBlockingTerminalGetsTheWholeUpdate) {
  pc::scripted::start(3);
  for (int row = 0; row < 25; ++row)
    for (int c = 0; c < 80; ++c) put(row, c, (row + c) % 2 == 0 ? 0xC5 : 0xB1, 0x1E);
  set_cursor(12, 40, 6, 7);

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  fcntl(ends[1], F_SETPIPE_SZ, 4096);
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  std::string arrived;
  const std::string renderer_state = "/proc/self/task/" + std::to_string(gettid()) + "/stat";
  std::thread reader([&] {
    // Nothing is read until the pipe holds some of the update and the
    // renderer sleeps, waiting for room.
    const auto renderer_waits = [&] {
      std::ifstream stat(renderer_state);
      std::string line;
      std::getline(stat, line);
      const size_t end_of_name = line.rfind(')');
      return end_of_name != std::string::npos && line.compare(end_of_name, 3, ") S") == 0;
    };
    for (int held = 0; ioctl(ends[0], FIONREAD, &held) != 0 || held == 0 || !renderer_waits();)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    char buffer[512];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) arrived.append(buffer, n);
  });
  std::setlocale(LC_ALL, "C.UTF-8");
  ASSERT_TRUE(terminfo_load("xterm-256color", ends[1]));
  screen_start(ends[1], true, 25, 80);
  screen_enter();
  screen_update();
  terminfo_unload();
  close(ends[1]);
  reader.join();
  close(ends[0]);

  Rendered whole("xterm-256color", "C.UTF-8", 25, 80);
  const std::string expected = whole.update();
  ASSERT_GT(expected.size(), 4096u) << "more than the pipe holds";
  EXPECT_EQ(arrived.size(), expected.size());
  EXPECT_TRUE(arrived == expected);
}

// A repeat after a character of more than one byte is ignored by terminals
// that keep only the last single byte to repeat (tmux 3.3 under
// TERM=xterm-256color among them): such runs go out whole.
TEST(Renderer, OnlySingleByteGlyphsAreRepeated) {
  pc::scripted::start(3);
  Rendered r("xterm-256color", "C.UTF-8", 25, 80);
  set_cursor(0, 0, 0x2F, 0x0F);
  r.update();
  for (int c = 0; c < 80; ++c) put(3, c, 0xCD, 0x07);  // ═ all along
  const std::string bytes = r.update();
  EXPECT_EQ(bytes.find("b"), std::string::npos) << testing::PrintToString(bytes);
  ASSERT_NO_FATAL_FAILURE(expect_screen_is_video_memory(r, true, "a row of ═"));
}

// --- The cursor -------------------------------------------------------------------

TEST(Renderer, TheCursorStandsWhereTheBiosHasItInItsShape) {
  pc::scripted::start(3);
  Rendered r("xterm-256color", "C.UTF-8", 25, 80);
  const struct {
    uint8_t start, end;
    const char* shape;  // DECSCUSR: steady underline, block, bar
  } shapes[] = {{6, 7, "\x1b[4 q"}, {0, 7, "\x1b[2 q"}, {1, 2, "\x1b[6 q"}, {11, 13, "\x1b[4 q"}};
  for (const auto& s : shapes) {
    set_cursor(20, 39, s.start, s.end);
    const std::string bytes = r.update();
    EXPECT_NE(bytes.find(s.shape), std::string::npos) << testing::PrintToString(bytes);
    EXPECT_EQ(r.vt().cursor().row, 20);
    EXPECT_EQ(r.vt().cursor().column, 39);
    EXPECT_TRUE(r.vt().cursor().visible);
  }
  set_cursor(3, 5, 0x2F, 0x0F);
  r.update();
  EXPECT_FALSE(r.vt().cursor().visible);
  EXPECT_EQ(r.vt().cursor().row, 3) << "a hidden cursor still moves";
  EXPECT_EQ(r.vt().cursor().column, 5);
  screen_leave();
  const std::string leave = r.take();
  EXPECT_NE(leave.find("\x1b[0 q"), std::string::npos)
      << "no answer: the terminal's own style back, not a shape of the program's\n"
      << testing::PrintToString(leave);
  EXPECT_EQ(leave.find("\x1b[2 q"), std::string::npos) << testing::PrintToString(leave);
  EXPECT_TRUE(r.vt().cursor().visible);
}

// The style the terminal answered it had (a blinking bar, 5) is the one
// every way out puts back, a crash's included.
TEST(Renderer, TheUsersCursorStyleComesBack) {
  pc::scripted::start(3);
  Rendered r("xterm-256color", "C.UTF-8", 25, 80);
  EXPECT_NE(r.take().find("\x1bP$q q\x1b\\"), std::string::npos) << "the style is asked for";
  set_cursor(20, 39, 0, 7);
  r.update();
  EXPECT_EQ(r.vt().cursor_style(), 2) << "the program's steady block";
  screen_cursor_style_reported(5);
  EXPECT_NE(std::string(screen_leave_bytes()).find("\x1b[5 q"), std::string::npos);
  screen_leave();
  r.take();
  EXPECT_EQ(r.vt().cursor_style(), 5);
}

// --- Sizes --------------------------------------------------------------------------

TEST(Renderer, At80x24TheRowLeftOutCarriesNothing) {
  pc::scripted::start(3);
  Rendered r("xterm-256color", "C.UTF-8", 24, 80);
  // A page: text on rows 0 to 12, rows 13 to 18 blank, a help box below.
  for (int row = 0; row < 25; ++row)
    for (int c = 0; c < 80; ++c)
      put(row, c, row <= 12 || row >= 19 ? 'x' : ' ', row >= 19 ? 0x70 : 0x07);
  set_cursor(5, 43, 6, 7);
  r.update();
  EXPECT_EQ(screen_left_out_row(), 18);
  // The title screen has no blank row: a row of box lines goes.
  for (int row = 0; row < 25; ++row)
    for (int c = 0; c < 80; ++c) put(row, c, row % 3 == 1 ? 'T' : c == 8 ? 0xBA : ' ', 0x07);
  for (int c = 8; c < 70; ++c) put(24, c, 0xCD, 0x07);
  r.update();
  EXPECT_EQ(screen_left_out_row(), 24);
  // A message on row 24: it stays, the lowest row without text goes.
  for (int c = 0; c < 20; ++c) put(24, c, 'E', 0x4F);
  r.update();
  EXPECT_EQ(screen_left_out_row(), 23);
  // Never the cursor's row.
  set_cursor(23, 0, 6, 7);
  r.update();
  EXPECT_EQ(screen_left_out_row(), 21);
  ASSERT_NO_FATAL_FAILURE(expect_screen_is_video_memory(r, true, "80x24"));
}

TEST(Renderer, ASmallTerminalShowsANoticeAndAResizeBringsTheScreenBack) {
  pc::scripted::start(3);
  Rendered r("xterm-256color", "C.UTF-8", 20, 70);
  put(0, 0, 'A', 0x07);
  EXPECT_TRUE(screen_too_small());
  r.update();
  EXPECT_TRUE(r.vt().contains("80 x 24")) << r.vt().dump();
  EXPECT_TRUE(r.vt().contains("Ctrl-C")) << r.vt().dump();
  EXPECT_FALSE(r.vt().cursor().visible);
  r.resize(30, 100);
  EXPECT_FALSE(screen_too_small());
  r.update();
  ASSERT_NO_FATAL_FAILURE(expect_screen_is_video_memory(r, true, "after the notice"));
  r.resize(25, 80);
  r.update();
  ASSERT_NO_FATAL_FAILURE(expect_screen_is_video_memory(r, true, "smaller again"));
}

// --- Terminals -------------------------------------------------------------------------

// The notice's rows as the terminal shows them, without trailing blanks.
std::vector<std::string> notice_rows(const Rendered& r) {
  std::vector<std::string> rows;
  for (int row = 0; row < r.rows(); ++row) {
    std::string text = r.vt().row_text(row);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// A split pane is this narrow: the notice is worded and wrapped for the
// room there is, never cut inside a word, with the size needed and how to
// leave in it down to the smallest terminal that can hold both.
TEST(Renderer, TheNoticeFitsTheTerminal) {
  const struct {
    int columns, rows;
    std::vector<std::string> lines;
  } cases[] = {
      {70,
       20,
       {"Please enlarge the terminal to 80 x 24.", "It is 70 x 20 now.",
        "Ctrl-C leaves the program."}},
      {30,
       10,
       {"Please enlarge the terminal to", "80 x 24.", "It is 30 x 10 now.",
        "Ctrl-C leaves the program."}},
      {20,
       5,
       {"Please enlarge the", "terminal to 80 x 24.", "It is 20 x 5 now.", "Ctrl-C leaves the",
        "program."}},
      {40, 2, {"Please enlarge the terminal to 80 x 24.", "Ctrl-C leaves the program."}},
      {80, 1, {"Please enlarge the terminal to 80 x 24. Ctrl-C leaves the program."}},
      {20, 3, {"Enlarge the terminal", "to 80 x 24.", "Ctrl-C leaves."}},
      {19, 2, {"Enlarge to 80 x 24.", "Ctrl-C leaves."}},
      {12, 3, {"Use 80 x 24.", "Ctrl-C", "leaves."}},
      {8, 3, {"80 x 24.", "Ctrl-C", "leaves."}},
      {24, 1, {"80 x 24. Ctrl-C leaves."}},
      // Below that, as much as fits.
      {6, 2, {"80 x", "24."}},
      {10, 1, {"80 x 24."}},
  };
  for (const char* type : {"xterm-256color", "ansi"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(type) + " " + std::to_string(c.columns) + " x " +
                   std::to_string(c.rows));
      pc::scripted::start(3);
      Rendered r(type, "C.UTF-8", c.rows, c.columns);
      ASSERT_TRUE(screen_too_small());
      r.update();
      EXPECT_EQ(notice_rows(r), c.lines) << r.vt().dump();
      // (A terminal without civis cannot hide the cursor.)
      if (terminfo_string("civis") != nullptr) {
        EXPECT_FALSE(r.vt().cursor().visible);
      }
    }
  }
  // Every size down to the smallest that holds them shows both, whole; on
  // every smaller one the notice still begins in the top row (a terminal
  // that wraps at once scrolls after its bottom-right cell, so on one of
  // 1 x 1 nothing can be written).
  pc::scripted::start(3);
  Rendered r("ansi", "C.UTF-8", 23, 79);
  for (int rows = 1; rows < 24; ++rows) {
    for (int columns = rows == 1 ? 2 : 1; columns < 80; ++columns) {
      r.resize(rows, columns);
      r.update();
      const std::vector<std::string> lines = notice_rows(r);
      ASSERT_FALSE(lines.empty() || lines[0].empty()) << r.vt().dump();
      if (rows < 3 || columns < 12) continue;
      std::string shown;
      for (const std::string& line : lines) shown += line + " ";
      ASSERT_NE(shown.find("80 x 24"), std::string::npos) << r.vt().dump();
      ASSERT_NE(shown.find("Ctrl-C leaves"), std::string::npos) << r.vt().dump();
    }
  }
}

TEST(Renderer, TerminalsThatCannotPlaceTheCursorAreNotUsable) {
  for (const auto& [type, usable] : {std::pair{"dumb", false}, std::pair{"xterm", true},
                                     std::pair{"linux", true}, std::pair{"vt100", true}}) {
    ASSERT_TRUE(terminfo_load(type, STDERR_FILENO)) << type;
    EXPECT_EQ(screen_terminal_usable(), usable) << type;
    terminfo_unload();
  }
}

// Without an alternate screen, leaving clears the terminal in its own
// colours with the cursor at the top left, whatever video memory holds
// (a page, at Ctrl-C), so that the shell writes on a clean screen; a
// crash's bytes do the same.
TEST(Renderer, LeavingATerminalWithoutAnAlternateScreenClearsIt) {
  for (const char* type : {"linux", "ansi", "vt100", "vt220"}) {
    SCOPED_TRACE(type);
    pc::scripted::start(3);
    Rendered r(type, "C.UTF-8", 25, 80);
    for (int c = 0; c < 80; ++c) put(24, c, 'Q', 0x70);
    set_cursor(12, 61, 0, 7);
    r.update();
    ASSERT_TRUE(r.vt().contains("Q"));
    const std::string crash_bytes = screen_leave_bytes();
    screen_leave();
    const std::string leave = r.take();
    EXPECT_FALSE(r.vt().contains("Q")) << r.vt().dump();
    EXPECT_EQ(r.vt().cursor().row, 0);
    EXPECT_EQ(r.vt().cursor().column, 0);
    EXPECT_TRUE(r.vt().cursor().visible);
    EXPECT_EQ(r.vt().cell(24, 40).background, e2e::default_colour) << "cleared after the reset";
    EXPECT_FALSE(r.vt().cell(24, 40).reverse);
    e2e::VtScreen crashed(25, 80);
    crashed.feed("\x1b[7mQQQ\x1b[13;5H");
    // Without its padding, as the crash handler sends it.
    crashed.feed(std::regex_replace(crash_bytes, std::regex("\\$<[^>]*>"), ""));
    EXPECT_FALSE(crashed.contains("Q")) << testing::PrintToString(crash_bytes);
    EXPECT_EQ(crashed.cursor().row, 0);
    EXPECT_EQ(crashed.cursor().column, 0);
  }
}

}  // namespace
