// Renditions and character sets: only the reset turns an attribute off, so
// the pen goes through it only when the target drops one.
#include "terminal/screen/terminal_pen.h"

#include "terminal/screen/terminal_formats.h"
#include "terminal/screen/terminal_output.h"

namespace pc::terminal::render {
namespace {

// A colour's rendition as the parameters of a plain SGR ("31" of
// "ESC [ 31 m"), which every common terminal's is: a change of pen joins
// them to the sequence before without looking at a text. Length 0 where the
// terminal's text is anything else, or longer than the "3x", "9x" and "10x"
// of the sixteen colours of common terminals: those go through the formats.
// Four bytes, so that each table is a line.
struct Parameters {
  uint8_t length;
  char text[3];
};
constexpr int table_colours = 16;  // the colours an attribute asks for
struct alignas(64) ColourParameters {
  Parameters foreground[table_colours], background[table_colours];
};
static_assert(sizeof(ColourParameters) == 128);
ColourParameters colour_parameters;

void read_parameters(Parameters& p, const Format& format, int colour) {
  p = {};
  char text[format_buffer_size];
  const char* s = format_text(format, text, colour);
  if (s == nullptr) return;
  const size_t length = text_length(s);
  if (!is_plain_sgr(s, length) || length - 3 > sizeof p.text) return;
  p.length = static_cast<uint8_t>(length - 3);
  copy_bytes(p.text, s + 2, p.length);
}

// A colour without parameters of its own in the table. Out of line: its
// text's buffer stays out of the frame of every change of pen.
[[gnu::noinline]] void put_colour_text(const Format& format, int colour) {
  char text[format_buffer_size];
  put_sgr(format_text(format, text, colour));
}

void put_colour(const Parameters (&table)[table_colours], const Format& format, int colour) {
  if (colour >= 0 && colour < table_colours && table[colour].length != 0)
    put_sgr_parameters(table[colour].text, table[colour].length);
  else
    put_colour_text(format, colour);
}

}  // namespace

// The colours the terminal has of the sixteen an attribute can ask for,
// read now: where terminfo must fill a form in, it does so here rather than
// (with the C library's formatted print) at the first key to show each.
void pens_start() {
  colour_parameters = {};
  for (int colour = 0; colour < table_colours && colour < screen.cap.colours; ++colour) {
    read_parameters(colour_parameters.foreground[colour], setaf_format, colour);
    read_parameters(colour_parameters.background[colour], setab_format, colour);
  }
}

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
  // Only the reset turns an attribute or a colour off: most changes of pen
  // are of a colour to another, and this is rare.
  if (!screen.pen_known || (pen.bold && !target.bold) || (pen.underline && !target.underline) ||
      (pen.reverse && !target.reverse) || (pen.foreground >= 0 && target.foreground < 0) ||
      (pen.background >= 0 && target.background < 0)) [[unlikely]]
    reset_pen();
  if (target.foreground != pen.foreground)
    put_colour(colour_parameters.foreground, setaf_format, target.foreground);
  if (target.background != pen.background)
    put_colour(colour_parameters.background, setab_format, target.background);
  if (target.bold && !pen.bold) put_sgr(screen.cap.bold);
  if (target.underline && !pen.underline) put_sgr(screen.cap.smul);
  if (target.reverse && !pen.reverse) put_sgr(screen.cap.rev);
  pen = target;
}

namespace {

// The other character set than the terminal has. Out of line: the check
// before it is inlined where a glyph is sent, and most glyphs need no
// change (in UTF-8, none ever does).
[[gnu::noinline]] void switch_alternate(int wanted) {
  put(wanted == 1 ? screen.cap.smacs : screen.cap.rmacs);
  screen.alternate = wanted;
}

}  // namespace

void alternate_to(bool on) {
  const int wanted = on ? 1 : 0;
  if (screen.alternate != wanted && !screen.utf8) switch_alternate(wanted);
}

}  // namespace pc::terminal::render
