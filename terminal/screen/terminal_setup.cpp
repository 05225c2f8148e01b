// The renderer's set-up: the capabilities read from terminfo once, and
// from them and the locale the tables of how every byte and attribute of
// video memory is sent. Nothing is sent here.
#include <langinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "terminal/screen/terminal_formats.h"
#include "terminal/screen/terminal_layout.h"
#include "terminal/screen/terminal_moves.h"
#include "terminal/screen/terminal_output.h"
#include "terminal/screen/terminal_pen.h"
#include "terminal/screen/terminal_rows.h"
#include "terminal/screen/terminal_screen.h"
#include "terminal/screen/terminal_screen_state.h"
#include "terminal/terminfo/terminal_terminfo.h"
#include "text/cp437.h"

namespace pc::terminal {

using namespace render;

namespace {

// nl_langinfo answers for the locale the process has selected, so setlocale must have run before;
// the plain "C" locale does not count as UTF-8. The match is exact, and a codeset under another
// spelling gets the alternate set and ASCII.
bool utf8_locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Reads screen.utf8 and the capabilities, so both must be set before it runs.
void make_glyphs() {
  // The VT100 alternate character set as this terminal has it: acsc pairs
  // its codes with the terminal's own characters.
  char alternate_of[128] = {};
  // In a UTF-8 locale, or with one of the three strings absent, the table stays all zero and each
  // lookup below falls back to ASCII.
  if (!screen.utf8 && screen.cap.smacs != nullptr && screen.cap.rmacs != nullptr &&
      screen.cap.acsc != nullptr) {
    // Two characters are taken per step, and an odd one at the end is dropped. The limits keep the
    // index inside the table and let just 0x21 to 0x7E through as the character to send.
    for (const char* p = screen.cap.acsc; p[0] != 0 && p[1] != 0; p += 2)
      if (static_cast<unsigned char>(p[0]) < 128 && p[1] > 0x20 && p[1] < 0x7F)
        alternate_of[static_cast<unsigned char>(p[0])] = p[1];
  }
  for (int byte = 0; byte < 256; ++byte) {
    Glyph& g = screen.glyphs[byte];
    g = Glyph{};
    const char32_t unicode = unicode_glyph(static_cast<uint8_t>(byte));
    // A glyph that the C library gives two columns, or calls unprintable (-1), would shift the
    // cells after it; it takes the ASCII path instead.
    if (screen.utf8 && wcwidth(static_cast<wchar_t>(unicode)) == 1) {
      std::string bytes;
      text::append_utf8(bytes, unicode);
      std::memcpy(g.bytes, bytes.data(), std::min(bytes.size(), sizeof g.bytes));
      g.length = static_cast<uint8_t>(bytes.size());
      g.space = g.length == 1 && g.bytes[0] == ' ';
      continue;
    }
    const AsciiGlyph ascii = ascii_glyph(static_cast<uint8_t>(byte));
    // Byte 0xC4 has the code 'q' and the fallback '-': with "qq" in acsc a 'q' is sent in the
    // alternate set, without it a plain '-'.
    const char alternate = ascii.acs != 0 ? alternate_of[static_cast<unsigned char>(ascii.acs)] : 0;
    g.bytes[0] = alternate != 0 ? alternate : ascii.ascii;
    g.length = 1;
    g.alternate = alternate != 0;
    g.space = !g.alternate && g.bytes[0] == ' ';
  }
}

// Needs screen.adapter settled. Bit 7 of the attribute does not reach the style, so 0x07 and 0x87
// get the same look.
void make_looks() {
  for (int attribute = 0; attribute < 256; ++attribute) {
    const CellStyle style = cell_style(static_cast<uint8_t>(attribute), screen.adapter);
    Look& look = screen.looks[attribute];
    look.pen.foreground = style.foreground;
    look.pen.background = style.background;
    look.pen.bold = style.bold;
    look.pen.underline = style.underline;
    look.pen.reverse = style.reverse;
    look.sent_as_spaces = style.blank;
    // With sixteen colours 0x11 gives 4 on 4, unseen. With eight, 0x08 is bold 0 on 0 and still
    // counts as seen. The test for >= 0 keeps the monochrome -1 on -1 out.
    look.characters_unseen = style.blank || (style.foreground >= 0 &&
                                             style.foreground == style.background && !style.bold);
    look.space_is_plain = !style.underline && !style.reverse;
    // 0x07 passes, 0x1E does not: its background bits are set, and they rule it out on the
    // monochrome adapter too, where no colour is sent.
    look.space_carries_nothing = look.space_is_plain && (attribute & 0x70) == 0;
  }
}

// The cursor keys' part of smkx alone: the keypad stays in its normal mode
// (no ESC =), so that it types digits with Num Lock on and moves with it
// off, as a PC's does.
const char* without_keypad_transmit(const char* smkx) {
  // Static because the caller keeps the pointer; another call overwrites it. A string too long for
  // the buffer is handed back unfiltered.
  static char kept[64];
  if (smkx == nullptr || std::strlen(smkx) >= sizeof kept) return smkx;
  size_t length = 0;
  for (const char* p = smkx; *p != 0; ++p) {
    if (p[0] == '\x1b' && p[1] == '=') {
      ++p;
      continue;
    }
    kept[length++] = *p;
  }
  kept[length] = 0;
  // A string of nothing but ESC = ends up empty and is reported as an absent capability.
  return length > 0 ? kept : nullptr;
}

}  // namespace

bool screen_terminal_usable() {
  return terminfo_string("cup") != nullptr && terminfo_string("clear") != nullptr &&
         !terminfo_flag("hc");
}

// The order matters: capabilities first, then the locale and adapter derived from them, then the
// glyph and look tables that read all three. The strings from terminfo_string belong to the loaded
// description, so it must stay loaded while the screen uses them.
Adapter screen_start(int fd, bool colour_wanted, int rows, int columns) {
  screen = Screen{};
  Capabilities& cap = screen.cap;
  cap.cup = terminfo_string("cup");
  cap.hpa = terminfo_string("hpa");
  cap.vpa = terminfo_string("vpa");
  cap.cuf = terminfo_string("cuf");
  cap.cub = terminfo_string("cub");
  cap.cuf1 = terminfo_string("cuf1");
  cap.cub1 = terminfo_string("cub1");
  cap.cuu1 = terminfo_string("cuu1");
  cap.cud1 = terminfo_string("cud1");
  cap.cr = terminfo_string("cr");
  cap.home = terminfo_string("home");
  cap.clear = terminfo_string("clear");
  cap.el = terminfo_string("el");
  cap.ech = terminfo_string("ech");
  cap.rep = terminfo_string("rep");
  cap.sgr0 = terminfo_string("sgr0");
  cap.setaf = terminfo_string("setaf");
  cap.setab = terminfo_string("setab");
  cap.bold = terminfo_string("bold");
  cap.smul = terminfo_string("smul");
  cap.rev = terminfo_string("rev");
  cap.smacs = terminfo_string("smacs");
  cap.rmacs = terminfo_string("rmacs");
  cap.enacs = terminfo_string("enacs");
  cap.acsc = terminfo_string("acsc");
  cap.civis = terminfo_string("civis");
  cap.cnorm = terminfo_string("cnorm");
  cap.cvvis = terminfo_string("cvvis");
  cap.ss = terminfo_string("Ss");
  cap.smcup = terminfo_string("smcup");
  cap.rmcup = terminfo_string("rmcup");
  cap.smkx = without_keypad_transmit(terminfo_string("smkx"));
  cap.rmkx = terminfo_string("rmkx");
  cap.rmam = terminfo_string("rmam");
  cap.smam = terminfo_string("smam");
  // One blank inserted: ich1, or ich with 1.
  cap.ich1 = terminfo_string("ich1");
  if (cap.ich1 == nullptr && terminfo_string("ich") != nullptr) {
    // Static, since cap.ich1 goes on pointing at it after the return.
    static char ich[24];
    copy_format(ich, sizeof ich, terminfo_string("ich"), 1, 0);
    cap.ich1 = ich;
  }
  cap.bel = terminfo_string("bel");
  cap.am = terminfo_flag("am");
  cap.xenl = terminfo_flag("xenl");
  cap.bce = terminfo_flag("bce");
  cap.colours = terminfo_number("colors");
  // A line feed that the terminal would turn into a new line, or that
  // scrolls, is no move.
  if (cap.cud1 != nullptr && std::strcmp(cap.cud1, "\n") != 0 &&
      std::strncmp(cap.cud1, "\x1b[", 2) != 0)
    cap.cud1 = nullptr;
  // One string with a delay is enough to set this. acsc is not looked at: it is a table of pairs,
  // not a sequence to send.
  bool padding = false;
  for (const char* c :
       {cap.cup,   cap.hpa,   cap.vpa,   cap.cuf,   cap.cub,   cap.cuf1,  cap.cub1,  cap.cuu1,
        cap.cud1,  cap.cr,    cap.home,  cap.clear, cap.el,    cap.ech,   cap.rep,   cap.sgr0,
        cap.setaf, cap.setab, cap.bold,  cap.smul,  cap.rev,   cap.smacs, cap.rmacs, cap.enacs,
        cap.civis, cap.cnorm, cap.cvvis, cap.ss,    cap.smcup, cap.rmcup, cap.smkx,  cap.rmkx,
        cap.rmam,  cap.smam,  cap.ich1,  cap.bel})
    if (c != nullptr && has_padding(c)) padding = true;
  output_start(fd, padding);
  formats_start();
  moves_start();
  rows_start();
  pens_start();
  // Both colours must be settable: a terminal with 256 colours but no setab drops to -1 here,
  // fails both tests below and is driven as monochrome.
  if (cap.setaf == nullptr || cap.setab == nullptr) cap.colours = -1;

  screen.utf8 = utf8_locale();
  screen.adapter = Adapter::Mono;
  if (colour_wanted && cap.colours >= 16)
    screen.adapter = Adapter::Colour16;
  else if (colour_wanted && cap.colours >= 8)
    screen.adapter = Adapter::Colour8;
  // For example sgr0 "ESC ( B ESC [ m" contains rmacs "ESC ( B", so resetting the attributes also
  // leaves the alternate set.
  screen.sgr0_ends_alternate =
      cap.sgr0 != nullptr && cap.rmacs != nullptr && std::strstr(cap.sgr0, cap.rmacs) != nullptr;
  make_glyphs();
  make_looks();
  screen.rows_to_weigh = ~uint32_t{0};  // weighed with the glyphs and looks of before
  make_leave_bytes();
  screen.rows = rows;
  screen.columns = columns;
  place();
  return screen.adapter;
}

}  // namespace pc::terminal
