// What the end-to-end tests share around the pseudo-terminal: how long a
// start and a step may take, the title screen awaited, the full screen's
// switch, and a fixture that gives each test a fresh working directory for
// the program.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pty_terminal.h"
#include "support/temp_dir.h"

namespace e2e {

inline constexpr int start_ms = 10000;  // a sanitized build starts slowly
inline constexpr int step_ms = 5000;

// The alternate screen, which the program's full screen is drawn on.
inline constexpr const char* alternate_on = "\x1b[?1049h";
inline constexpr const char* alternate_off = "\x1b[?1049l";

// The start of the title screen's last row, at column 8 of row 24: once it
// is on the terminal the whole title has been drawn.
inline constexpr std::string_view title_last_row = "╚══╝ ╚";

// Waits for the title screen's last row.
inline bool wait_for_title(PtyTerminal& term, int timeout_ms = start_ms) {
  return term.wait_for_text(24, 8, title_last_row, timeout_ms);
}

// A test whose program runs in a directory of the test's own, so that the
// files it reads and writes (OV5.PRO) are the test's alone.
class ProgramTest : public testing::Test {
 protected:
  const std::string& directory() const { return directory_; }
  // The program in the test's directory, as an xterm of 80 x 25.
  PtyOptions options() const {
    PtyOptions o;
    o.directory = directory_;
    return o;
  }

  TempDir dir;

 private:
  std::string directory_ = dir.path().string();
};

}  // namespace e2e
