// The renderer's bytes where an emulator cannot judge them: libvterm waits
// to wrap after the last column (as xenl says), so it never shows the
// scroll that a terminal wrapping at once makes after its bottom-right
// cell; and the order in which leaving gives the screen back, which it
// shows only as the end state.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "pc/pc.h"
#include "scripted/scripted.h"
#include "support/render_file.h"
#include "terminal/screen/terminal_screen.h"
#include "terminal/terminfo/terminal_terminfo.h"

namespace {

using namespace pc::terminal;

// The renderer writing into a memory file for one terminal type.
class Rendered {
 public:
  Rendered(const char* type, int rows, int columns) : file_(type, "C.UTF-8") {
    screen_start(file_.fd(), true, rows, columns);
    screen_enter();
  }

  // What the renderer wrote since the last call.
  std::string take() { return file_.take(); }

 private:
  RenderFile file_;
};

// A terminal that wraps at once after its last column (am without xenl),
// as far as the notice drives it: where each character lands, and whether
// one landed in the bottom-right cell, after which such a terminal scrolls.
struct WrapAtOnce {
  int rows, columns;
  int row = 0, column = 0;
  bool corner_written = false;

  void feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        i = csi(bytes, i + 2);
      } else if (c == 0x1B) {
        i += i + 1 < bytes.size() && (bytes[i + 1] == '(' || bytes[i + 1] == ')') ? 2 : 1;
      } else if (c == '\r') {
        column = 0;
      } else if (c == '\n') {
        ++row;
      } else if (c == '\b') {
        if (column > 0) --column;
      } else if (c >= 0x20 && c != 0x7F) {
        if (row == rows - 1 && column == columns - 1) corner_written = true;
        if (++column == columns) {
          column = 0;
          ++row;
        }
      }
    }
  }

  // A control sequence from its parameters on: the cursor moves it makes.
  size_t csi(const std::string& bytes, size_t i) {
    int p[2] = {0, 0};
    int n = 0;
    for (; i < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[i])) ||
                                bytes[i] == ';' || bytes[i] == '?');
         ++i) {
      if (bytes[i] == ';' && n < 1) ++n;
      if (std::isdigit(static_cast<unsigned char>(bytes[i]))) p[n] = p[n] * 10 + (bytes[i] - '0');
    }
    if (i == bytes.size()) return i;
    const int count = p[0] > 0 ? p[0] : 1;
    switch (bytes[i]) {
      case 'H':
      case 'f':
        row = count - 1;
        column = (p[1] > 0 ? p[1] : 1) - 1;
        break;
      case 'A':
        row -= count;
        break;
      case 'B':
        row += count;
        break;
      case 'C':
        column += count;
        break;
      case 'D':
        column -= count;
        break;
      case 'G':
        column = count - 1;
        break;
      case 'd':
        row = count - 1;
        break;
      default:  // renditions, erases, modes: no move
        break;
    }
    return i;
  }
};

// On every size too small for the screen the notice shows, down to one
// row, the cell that would scroll the notice off is never written: the
// line that reaches it is a character short.
TEST(RendererBytes, TheNoticeNeverWritesTheCellThatScrollsATerminalThatWrapsAtOnce) {
  pc::scripted::start(3);
  Rendered r("ansi", 23, 79);
  ASSERT_TRUE(terminfo_flag("am"));
  ASSERT_FALSE(terminfo_flag("xenl"));
  int full_last_lines = 0;
  for (int rows = 1; rows <= 8; ++rows) {
    for (int columns = 2; columns <= 40; ++columns) {
      screen_resized(rows, columns);
      ASSERT_TRUE(screen_too_small());
      screen_update();
      WrapAtOnce terminal{rows, columns};
      terminal.feed(r.take());
      EXPECT_FALSE(terminal.corner_written) << rows << " x " << columns;
      if (terminal.row == rows - 1 && terminal.column == columns - 1) ++full_last_lines;
    }
  }
  EXPECT_GT(full_last_lines, 0) << "no size whose last line reaches the corner: nothing tested";
}

std::string capability(const char* name) {
  const char* s = terminfo_string(name);
  return s != nullptr ? s : "";
}

// Leaving gives the normal screen back first (it restores the cursor and
// rendition saved on entering it), then the reset rendition, the cursor,
// the user's cursor style and the cursor keys; the style only where the
// program sent a shape of its own, so a style the terminal never reported
// is not replaced by its default. The crash handler's bytes always hold it.
TEST(RendererBytes, LeavingSendsTheNormalScreenFirstAndTheStyleOnlyAfterAShape) {
  for (const bool shape_sent : {false, true}) {
    SCOPED_TRACE(shape_sent ? "a shape sent" : "no shape sent");
    pc::scripted::start(3);
    Rendered r("xterm-256color", 25, 80);
    if (shape_sent) screen_update();  // the BIOS cursor, an underline, in its shape
    screen_cursor_style_reported(5);
    r.take();
    const std::string style = "\x1b[5 q";
    const std::string before_style = capability("rmcup") + capability("sgr0") + capability("cnorm");
    const std::string after_style = capability("rmkx");
    ASSERT_FALSE(before_style.empty() || after_style.empty());
    EXPECT_EQ(screen_leave_bytes(), before_style + style + after_style);
    screen_leave();
    EXPECT_EQ(r.take(), before_style + (shape_sent ? style : "") + after_style);
  }
}

}  // namespace
