// Renditions and character sets: only the reset turns an attribute off, so
// the pen goes through it only when the target drops one.
#include "terminal/screen/terminal_pen.h"

#include "terminal/screen/terminal_formats.h"
#include "terminal/screen/terminal_output.h"

namespace pc::terminal::render {

void reset_pen() {
  put_sgr(screen.cap.sgr0);
  screen.pen = Pen{};
  screen.pen_known = true;
  if (screen.sgr0_ends_alternate)
    screen.alternate = 0;
  else if (!screen.utf8)
    screen.alternate = -1;
}

void pen_to(const Pen& target) {
  Pen& pen = screen.pen;
  // Only the reset turns an attribute or a colour off.
  if (!screen.pen_known || (pen.bold && !target.bold) || (pen.underline && !target.underline) ||
      (pen.reverse && !target.reverse) || (pen.foreground >= 0 && target.foreground < 0) ||
      (pen.background >= 0 && target.background < 0))
    reset_pen();
  char text[format_buffer_size];
  if (target.foreground != pen.foreground)
    put_sgr(format_text(setaf_format, text, target.foreground));
  if (target.background != pen.background)
    put_sgr(format_text(setab_format, text, target.background));
  if (target.bold && !pen.bold) put_sgr(screen.cap.bold);
  if (target.underline && !pen.underline) put_sgr(screen.cap.smul);
  if (target.reverse && !pen.reverse) put_sgr(screen.cap.rev);
  pen = target;
}

void alternate_to(bool on) {
  if (screen.utf8) return;
  const int wanted = on ? 1 : 0;
  if (screen.alternate == wanted) return;
  put(on ? screen.cap.smacs : screen.cap.rmacs);
  screen.alternate = wanted;
}

}  // namespace pc::terminal::render
