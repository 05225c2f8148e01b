// The too-small notice, drawn on a cleared terminal in its own rendition,
// the cursor hidden; the screen comes back whole after it.
#include "terminal/screen/terminal_notice.h"

#include <cstdio>
#include <cstring>

#include "terminal/screen/terminal_moves.h"
#include "terminal/screen/terminal_output.h"
#include "terminal/screen/terminal_pen.h"

namespace pc::terminal::render {

void show_notice() {
  if (screen.notice) return;
  reset_pen();
  alternate_to(false);
  put(screen.cap.clear);
  screen.cursor_known = false;
  char size[64];
  std::snprintf(size, sizeof size, "It is %d x %d now.", screen.columns, screen.rows);
  const char* lines[] = {"Please enlarge the terminal to 80 x 24.", size,
                         "Ctrl-C leaves the program."};
  for (int i = 0; i < 3 && i < screen.rows; ++i) {
    cursor_to(i, 0);
    const size_t length = std::strlen(lines[i]);
    const size_t fits =
        length < static_cast<size_t>(screen.columns) ? length : static_cast<size_t>(screen.columns);
    append(lines[i], fits);
    advance(static_cast<int>(fits));
  }
  if (screen.visible != 0) put(screen.cap.civis);
  screen.visible = 0;
  screen.notice = true;
  screen.repaint = true;  // the screen comes back whole
}

}  // namespace pc::terminal::render
