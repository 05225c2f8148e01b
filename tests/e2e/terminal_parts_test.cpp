// The terminal backend's parts on their own: the key table through ncurses'
// real decoding of xterm's sequences, the escape swallower, colours and
// monochrome renditions, glyphs with and without UTF-8, the BIOS clock
// arithmetic, and the screen refresh of the scripted PC's video memory on an
// ncurses screen that writes to a file, read back through an emulated xterm.
#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "output_check.h"
#include "pc/pc.h"
#include "pc/scripted.h"
#include "pc/terminal_clock.h"
#include "pc/terminal_keys.h"
#include "pc/terminal_screen.h"
#include "pc/terminal_style.h"
#include "text/cp437.h"
#include "vt_screen.h"

namespace {

using namespace pc::terminal;

// Folds a BIOS key word into one number: the character in the low byte if there is one, otherwise
// 256 plus the scan code in the high byte. So 0x1E61 gives 97 and 0x0F00 gives 256 + 15 = 271, and
// keys without a character can't collide with characters.
int key_code(uint16_t bios) {
  const int al = bios & 0xFF;
  const int ah = bios >> 8;
  return al != 0 ? al : 256 + ah;
}

// An ncurses screen of xterm-256color, 80 x 25, that reads its keys from a
// pipe and writes its output to a file the test reads back.
class CursesScreen {
 public:
  // The locale has to be set before newterm, because ncurses takes its character encoding from it.
  // LINES and COLUMNS give the size, since neither the pipe nor the file can be asked for one;
  // both stay set in the process until the next screen overwrites them.
  explicit CursesScreen(const char* locale, int rows = 25, int columns = 80) {
    std::setlocale(LC_ALL, locale);
    setenv("LINES", std::to_string(rows).c_str(), 1);
    setenv("COLUMNS", std::to_string(columns).c_str(), 1);
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    key_writer_ = fds[1];
    in_ = fdopen(fds[0], "r");
    // A file, unlike a pipe, never fills up and blocks the writer, and new_output can seek back in
    // it.
    out_ = std::tmpfile();
    screen_ = newterm("xterm-256color", out_, in_);
    if (screen_ == nullptr) std::abort();
    set_term(screen_);
    raw();
    noecho();
    // Without this ncurses turns a carriage return into a newline on input, and the "\r" case
    // would read 10 instead of 13.
    nonl();
    // Makes ncurses join an escape sequence into one KEY_ code; otherwise its bytes would arrive
    // as separate characters.
    keypad(stdscr, TRUE);
    // With no input waiting, get_wch returns ERR at once. The loop in read_keys ends on that ERR
    // and would block forever without it.
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    // Stops ncurses from looking for waiting keys during a refresh and putting off the rest of the
    // output, so an update is written whole.
    typeahead(-1);
    taken_ = 0;
  }
  // endwin still writes to the output file, so the screen goes before the streams. Closing in_
  // also closes the pipe's read end, which fdopen took over; the write end is a bare descriptor
  // and needs its own close.
  ~CursesScreen() {
    endwin();
    delscreen(screen_);
    std::fclose(out_);
    std::fclose(in_);
    close(key_writer_);
  }

  // What ncurses wrote since the last call.
  std::string new_output() {
    // The flush puts buffered bytes into the file and is also required before the same stream
    // changes from writing to reading.
    std::fflush(out_);
    const long end = std::ftell(out_);
    std::string bytes(static_cast<size_t>(end - taken_), '\0');
    std::fseek(out_, taken_, SEEK_SET);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), out_);
    bytes.resize(got);
    // Back to the end, so that the next output is appended and doesn't overwrite what was just
    // read. If 500 bytes were there on the first call, taken_ becomes 500 and the next call starts
    // at that offset.
    std::fseek(out_, 0, SEEK_END);
    taken_ = end;
    return bytes;
  }

  // Every get_wch result for the bytes, as the terminal would send them.
  struct Read {
    // Needed beside the value because the two ranges overlap: 259 is KEY_UP as a function key but
    // U+0103 as a character.
    bool function_key;
    uint32_t value;
  };
  std::vector<Read> read_keys(const std::string& bytes) {
    // The whole sequence is in the pipe before the first read, so ncurses finds the bytes after an
    // ESC already waiting. The bytes must fit in the pipe, as nothing drains it during the write.
    if (write(key_writer_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      std::abort();
    std::vector<Read> reads;
    wint_t value = 0;
    for (int result = get_wch(&value); result != ERR; result = get_wch(&value))
      reads.push_back({result == KEY_CODE_YES, static_cast<uint32_t>(value)});
    return reads;
  }

 private:
  SCREEN* screen_ = nullptr;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  int key_writer_ = -1;
  // Offset in the output file up to which new_output has already handed out bytes.
  long taken_ = 0;
};

// --- Keys -----------------------------------------------------------------

TEST(TerminalKeys, XtermSequencesGiveThePcKeyCodes) {
  // The UTF-8 locale lets get_wch join "\xc2\xa3" into the single character U+00A3, which
  // decode_key then turns into 156 (0x9C), its code page 437 byte.
  CursesScreen curses("C.UTF-8");
  KeyMap map;
  resolve_keys(map);
  // Codes from 256 up are scan codes without a character: F1 is 256 + 59 = 315, cursor up 256 + 72
  // = 328.
  const struct {
    const char* bytes;
    int key_code;
  } cases[] = {
      {"\x1bOP", 315},
      {"\x1bOQ", 316},
      {"\x1bOR", 317},
      {"\x1bOS", 318},
      {"\x1b[15~", 319},
      {"\x1b[17~", 320},
      {"\x1b[18~", 321},
      {"\x1b[19~", 322},
      {"\x1b[20~", 323},
      {"\x1b[21~", 324},
      {"\x1bOA", 328},
      {"\x1bOB", 336},
      {"\x1bOD", 331},
      {"\x1bOC", 333},
      {"\x1bOH", 327},
      {"\x1bOF", 335},
      {"\x1b[5~", 329},
      {"\x1b[6~", 337},
      {"\x1b[2~", 338},
      {"\x1b[3~", 339},
      {"\x1b[1;5H", 375},
      {"\x1b[1;5F", 373},
      {"\x1b[Z", 271},
      {"\x7f", 8},
      {"\x08", 8},
      {"\r", 13},
      {"\t", 9},
      {"\x11", 17},
      {"\x13", 19},
      {"\x17", 23},
      {"\x01", 1},
      {"a", 97},
      {"Z", 90},
      {"~", 126},
      {"\xc2\xa3", 156},
      {"\xc3\xa9", 130},
      // The cursor keys of a terminal that ignores the keypad mode.
      {"\x1b[A", 328},
      {"\x1b[B", 336},
      {"\x1b[D", 331},
      {"\x1b[C", 333},
      {"\x1b[H", 327},
      {"\x1b[F", 335},
      {"\x1b[1~", 327},
      {"\x1b[4~", 335},
  };
  for (const auto& c : cases) {
    const auto reads = curses.read_keys(c.bytes);
    // A sequence ncurses doesn't recognise comes back as several reads beginning with a bare ESC.
    // The assertion catches that, and also keeps reads[0] from being used on an empty vector.
    ASSERT_EQ(reads.size(), 1u) << "bytes " << testing::PrintToString(std::string(c.bytes));
    const DecodedKey key = decode_key(map, reads[0].function_key, reads[0].value);
    EXPECT_EQ(key.action, KeyAction::Bios) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(key_code(key.bios), c.key_code) << testing::PrintToString(std::string(c.bytes));
  }
}

// Compares the whole word, whereas key_code drops the scan code of any key that has a character.
// 'a', 'A' and Ctrl-A share scan code 0x1E, 8 and 127 give the same entry, and the characters
// beyond ASCII carry scan code 0 with their code page 437 byte.
TEST(TerminalKeys, BiosEntriesCarryThePcScanCodes) {
  KeyMap map;  // no function keys needed
  const struct {
    uint32_t character;
    uint16_t bios;
  } cases[] = {
      {'\r', 0x1C0D}, {'\t', 0x0F09}, {8, 0x0E08},    {127, 0x0E08},  {'a', 0x1E61},
      {'A', 0x1E41},  {'1', 0x0231},  {' ', 0x3920},  {1, 0x1E01},    {17, 0x1011},
      {23, 0x1117},   {0, 0x0300},    {0xE9, 0x0082}, {0xA3, 0x009C},
  };
  for (const auto& c : cases) {
    const DecodedKey key = decode_key(map, false, c.character);
    EXPECT_EQ(key.action, KeyAction::Bios) << c.character;
    EXPECT_EQ(key.bios, c.bios) << c.character;
  }
}

// These control characters become actions of their own and not BIOS entries, unlike 17 or 19 in
// the table above. 27 is one of them because only the input after it tells the Esc key from a
// sequence, which escape_feed decides.
TEST(TerminalKeys, ControlKeysOfTheTerminalAndUnknownKeys) {
  CursesScreen curses("C.UTF-8");
  KeyMap map;
  resolve_keys(map);
  EXPECT_EQ(decode_key(map, false, 3).action, KeyAction::Interrupt);
  EXPECT_EQ(decode_key(map, false, 12).action, KeyAction::Redraw);
  EXPECT_EQ(decode_key(map, false, 26).action, KeyAction::Suspend);
  EXPECT_EQ(decode_key(map, false, 27).action, KeyAction::Escape);
  EXPECT_EQ(decode_key(map, true, KEY_RESIZE).action, KeyAction::Resize);
  EXPECT_EQ(decode_key(map, true, KEY_MOUSE).action, KeyAction::Ignore);
  EXPECT_EQ(decode_key(map, false, U'€').action, KeyAction::Ignore);  // not in code page 437
  EXPECT_EQ(decode_key(map, false, U'字').action, KeyAction::Ignore);
}

// The same scan code as Tab (0x0F09) with a zero character byte, which key_code turns into 271.
TEST(TerminalKeys, ShiftTabIsTheBiosEntryWithoutACharacter) {
  CursesScreen curses("C.UTF-8");
  KeyMap map;
  resolve_keys(map);
  const DecodedKey key = decode_key(map, true, KEY_BTAB);
  EXPECT_EQ(key.bios, 0x0F00);
}

TEST(TerminalKeys, UnknownEscapeSequencesAreSwallowedWhole) {
  const struct {
    const char* after_esc;
    EscapeStep last;
    // The deciding byte counts too: in "[99~" the bracket and both digits give More and '~' gives
    // Done, hence 4. In "]0;t\x07" the ']' already decides for a lone Esc, hence 1.
    size_t steps;  // results read until the swallower decides
  } cases[] = {
      {"[99~", EscapeStep::Done, 4},
      {"[1;2;3x", EscapeStep::Done, 7},
      {"[[A", EscapeStep::Done, 3},
      {"O5P", EscapeStep::Done, 3},
      {"[200~", EscapeStep::Done, 5},
      {"[12\r", EscapeStep::Abort, 4},
      // The Esc key typed ahead of another key: both count.
      {"\x1b", EscapeStep::LoneEsc, 1},
      {"\r", EscapeStep::LoneEsc, 1},
      {"y", EscapeStep::LoneEsc, 1},
      {"]0;t\x07", EscapeStep::LoneEsc, 1},
  };
  for (const auto& c : cases) {
    // A fresh sequence for each case, since it carries the state from one escape_feed call to the
    // next.
    EscapeSequence sequence;
    const std::string bytes = c.after_esc;
    EscapeStep step = EscapeStep::More;
    size_t steps = 0;
    // Stops at the first decision, so bytes after it are not fed. If the bytes run out first, the
    // step is still More and the comparison below fails.
    while (steps < bytes.size() && step == EscapeStep::More)
      step = escape_feed(sequence, false, static_cast<unsigned char>(bytes[steps++]));
    EXPECT_EQ(step, c.last) << testing::PrintToString(bytes);
    EXPECT_EQ(steps, c.steps) << testing::PrintToString(bytes);
  }
  // Esc typed ahead of a function key gives both; a key inside a CSI ends it.
  EscapeSequence before_key;
  EXPECT_EQ(escape_feed(before_key, true, KEY_UP), EscapeStep::LoneEsc);
  EscapeSequence cut;
  EXPECT_EQ(escape_feed(cut, false, '['), EscapeStep::More);
  EXPECT_EQ(escape_feed(cut, true, KEY_UP), EscapeStep::Abort);
}

TEST(TerminalKeys, AnEndlessSequenceIsCutOff) {
  EscapeSequence sequence;
  EscapeStep step = escape_feed(sequence, false, '[');
  int count = 1;
  // '1' is a parameter and can't end a CSI sequence, so only a length limit can. The bound of 1000
  // keeps the test finite if there is none.
  while (step == EscapeStep::More && count < 1000) {
    step = escape_feed(sequence, false, '1');
    ++count;
  }
  EXPECT_EQ(step, EscapeStep::Done);
  EXPECT_LT(count, 100);
}

// --- Colours and renditions -----------------------------------------------

TEST(TerminalStyle, DosColoursInTheTerminalsOrder) {
  // black blue green cyan red magenta brown grey, then the bright eight
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // The two orders differ in bits 0 and 2, blue and red, which change places; green and the bright
  // bit stay. So 3 (011) becomes 6 (110) and 12 (1100) becomes 9 (1001).
  for (int dos = 0; dos < 16; ++dos) EXPECT_EQ(ansi_colour(dos), expected[dos]) << dos;
}

TEST(TerminalStyle, ColourAttributes) {
  const CellStyle blue_on_black = cell_style(0x01, Adapter::Colour16);
  EXPECT_EQ(blue_on_black.foreground, 4);  // the terminal's blue
  EXPECT_EQ(blue_on_black.background, 0);
  const CellStyle white_on_blue = cell_style(0x1F, Adapter::Colour16);
  EXPECT_EQ(white_on_blue.foreground, 15);
  EXPECT_EQ(white_on_blue.background, 4);
  EXPECT_FALSE(white_on_blue.bold);
  // Bits 4 to 6 alone make the background: (0x9F >> 4) & 7 is 1, blue, which is the terminal's 4.
  const CellStyle blinking = cell_style(0x9F, Adapter::Colour16);  // bit 7 is no colour
  EXPECT_EQ(blinking.background, 4);
  // With eight colours the low three bits pick the colour and bit 3 becomes bold: 0x0E is colour
  // 6, the terminal's 3, in bold.
  const CellStyle bright8 = cell_style(0x0E, Adapter::Colour8);  // yellow: bold brown
  EXPECT_EQ(bright8.foreground, 3);
  EXPECT_TRUE(bright8.bold);
  // Red on red hides its text and is blank; 0x4C is bright red on red, which sixteen colours can
  // still tell apart.
  EXPECT_TRUE(cell_style(0x44, Adapter::Colour16).blank);
  EXPECT_FALSE(cell_style(0x4C, Adapter::Colour16).blank);
  // Every attribute has a pair of the right colours within the pairs set up.
  for (const Adapter adapter : {Adapter::Colour8, Adapter::Colour16}) {
    for (int attribute = 0; attribute < 256; ++attribute) {
      const CellStyle style = cell_style(static_cast<uint8_t>(attribute), adapter);
      // Pair 0 is the terminal's default colours in curses, so an attribute with colours must not
      // land on it.
      EXPECT_GE(style.pair, 1);
      EXPECT_LE(style.pair, colour_pairs_needed(adapter));
      EXPECT_EQ(style.background, ansi_colour((attribute >> 4) & 7)) << attribute;
      // The foreground is left unchecked for hidden text and, with eight colours, for grey or
      // bright white on grey (0x7F, for one). The background has been checked for these as well.
      if (style.blank || (adapter == Adapter::Colour8 && (attribute & 0x77) == 0x77)) continue;
      EXPECT_EQ(style.foreground, adapter == Adapter::Colour16 ? ansi_colour(attribute & 15)
                                                               : ansi_colour(attribute & 7))
          << attribute;
    }
  }
}

// Bit 3 gives bold, a low colour of 1 gives underline, and 0x70 and 0x78 give reverse. Black on
// black stays blank with bit 3 or bit 7 set, as 0x08 and 0x88 show.
TEST(TerminalStyle, MonochromeRenditions) {
  const struct {
    uint8_t attribute;
    bool blank, reverse, bold, underline;
  } cases[] = {
      {0x07, false, false, false, false}, {0x0F, false, false, true, false},
      {0x70, false, true, false, false},  {0x78, false, true, true, false},
      {0x01, false, false, false, true},  {0x09, false, false, true, true},
      {0x00, true, false, false, false},  {0x08, true, false, false, false},
      {0x88, true, false, false, false},  {0x02, false, false, false, false},
  };
  for (const auto& c : cases) {
    const CellStyle style = cell_style(c.attribute, Adapter::Mono);
    EXPECT_EQ(style.blank, c.blank) << int{c.attribute};
    EXPECT_EQ(style.reverse, c.reverse) << int{c.attribute};
    EXPECT_EQ(style.bold, c.bold) << int{c.attribute};
    EXPECT_EQ(style.underline, c.underline) << int{c.attribute};
    EXPECT_EQ(style.pair, 0);
  }
}

// --- Glyphs ---------------------------------------------------------------

TEST(TerminalStyle, NoGlyphIsAControlCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = unicode_glyph(static_cast<uint8_t>(byte));
    EXPECT_FALSE(is_control_character(glyph)) << byte;
    const AsciiGlyph ascii = ascii_glyph(static_cast<uint8_t>(byte));
    EXPECT_GE(ascii.ascii, 0x20) << byte;
    EXPECT_LT(ascii.ascii, 0x7F) << byte;
  }
  // Bytes below 0x20 in video memory are pictures: 0x1B is an arrow there and must never go out as
  // an ESC.
  EXPECT_EQ(unicode_glyph(0x1B), U'←');
  EXPECT_EQ(unicode_glyph(0x07), U'•');
  EXPECT_EQ(unicode_glyph(0xC9), U'╔');
  // 0x85 and 0x9B belong to the C1 controls, U+0080 to U+009F. 0x9B alone can open a control
  // sequence like ESC [, so it counts as a control although the code page 437 byte of that number
  // is a glyph.
  for (const uint32_t c : {0u, 0x1Bu, 0x7Fu, 0x9Bu, 0x85u})
    EXPECT_TRUE(is_control_character(c)) << c;
  for (const uint32_t c : {0x20u, 0xA0u, 0x2554u}) EXPECT_FALSE(is_control_character(c)) << c;
}

TEST(TerminalStyle, FallbackForALocaleWithoutUtf8) {
  const struct {
    uint8_t byte;
    char acs, ascii;
  } cases[] = {
      {0xC9, 'l', '+'}, {0xBB, 'k', '+'}, {0xC8, 'm', '+'}, {0xBC, 'j', '+'}, {0xCD, 'q', '='},
      {0xBA, 'x', '|'}, {0xC4, 'q', '-'}, {0xB3, 'x', '|'}, {0xCE, 'n', '+'}, {0xB1, 'a', '#'},
      {0xDB, '0', '#'}, {0x9C, '}', 'L'}, {0xF8, 'f', 'o'}, {0x82, 0, 'e'},   {0x80, 0, 'C'},
      {0x41, 0, 'A'},   {0x01, 0, '@'},   {0x1B, ',', '<'}, {0x00, 0, ' '},   {0xFF, 0, ' '},
  };
  for (const auto& c : cases) {
    const AsciiGlyph glyph = ascii_glyph(c.byte);
    EXPECT_EQ(glyph.acs, c.acs) << int{c.byte};
    EXPECT_EQ(glyph.ascii, c.ascii) << int{c.byte};
  }
  for (int byte = 0x20; byte < 0x7F; ++byte)
    EXPECT_EQ(ascii_glyph(static_cast<uint8_t>(byte)).ascii, byte);
}

// --- Clock ----------------------------------------------------------------

TEST(TerminalClock, TicksOfTheTimeOfDay) {
  EXPECT_EQ(ticks_of_time_of_day(0), 0u);
  EXPECT_EQ(ticks_of_time_of_day(1000000), 18u);
  EXPECT_EQ(ticks_of_time_of_day(int64_t{3600} * 1000000), 65543u);
  // Half a day gives half of the 1573040 ticks the BIOS counts in a day.
  EXPECT_EQ(ticks_of_time_of_day(int64_t{12} * 3600 * 1000000), 786520u);
  EXPECT_EQ(ticks_of_time_of_day(int64_t{86400} * 1000000 - 1), pc::ticks_per_day - 1);
  EXPECT_EQ(ticks_of_time_of_day(int64_t{86401} * 1000000), pc::ticks_per_day - 1);  // leap second
  // A tick lasts about 54925.5 microseconds, so 54925 is the last whole microsecond of tick 0 and
  // 54926 the first of tick 1. The latest sample is a full second before midnight, where the count
  // can still rise by one.
  for (const int64_t t : {int64_t{0}, int64_t{54925}, int64_t{54926}, int64_t{1234567},
                          int64_t{3600} * 1000000 + 17, int64_t{86399} * 1000000}) {
    const int64_t to_next = microseconds_to_next_tick(t);
    EXPECT_GT(to_next, 0);
    // The wait ends exactly on the first microsecond of the next tick: from 0 it is 54926, and one
    // microsecond less is still tick 0.
    EXPECT_EQ(ticks_of_time_of_day(t + to_next), ticks_of_time_of_day(t) + 1) << t;
    EXPECT_EQ(ticks_of_time_of_day(t + to_next - 1), ticks_of_time_of_day(t)) << t;
  }
}

TEST(TerminalClock, MidnightIsReportedOnceADay) {
  // The first call only records the day, so a program's start is not taken for a midnight. After
  // that a new day is reported by the first call that sees it, and not again.
  ClockDays days;
  EXPECT_FALSE(midnight_passed(days, 100));
  EXPECT_FALSE(midnight_passed(days, 100));
  EXPECT_TRUE(midnight_passed(days, 101));
  EXPECT_FALSE(midnight_passed(days, 101));
  EXPECT_TRUE(midnight_passed(days, 102));
}

// --- Screen refresh -------------------------------------------------------

void fill_every_byte(uint16_t segment) {
  // 2000 cells are 80 x 25, each a character at the even offset and its attribute at the odd one.
  // The attribute rises by one every 256 cells, from 0x07 to 0x0E, always on black, so no cell is
  // hidden.
  for (int i = 0; i < 2000; ++i) {
    pc::poke(segment, static_cast<uint16_t>(i * 2), static_cast<uint8_t>(i & 0xFF));
    pc::poke(segment, static_cast<uint16_t>(i * 2 + 1), static_cast<uint8_t>(0x07 + (i >> 8)));
  }
}

TEST(TerminalScreen, EveryByteShowsAsItsGlyphAndNoControlReachesTheTerminal) {
  // The scripted PC comes first and the ncurses screen second, because screen_start needs both the
  // video mode and a current screen to draw on.
  pc::scripted::start(3);
  CursesScreen curses("C.UTF-8");
  ASSERT_EQ(screen_start(true), Adapter::Colour16);
  fill_every_byte(pc::segment::color);
  screen_update();
  const std::string output = curses.new_output();
  EXPECT_EQ(e2e::find_stray_control(output), "");
  e2e::VtScreen vt(25, 80);
  vt.feed(output);
  for (int i = 0; i < 2000; ++i) {
    const int row = i / 80, column = i % 80;
    const uint8_t attribute = static_cast<uint8_t>(0x07 + (i >> 8));
    const bool blank = (attribute & 0x0F) == ((attribute >> 4) & 7);
    const char32_t glyph = blank ? U' ' : text::cp437_glyphs[i & 0xFF];
    ASSERT_EQ(vt.cell(row, column).text, e2e::utf8_of(glyph)) << "byte " << (i & 0xFF);
  }
}

TEST(TerminalScreen, ColoursComeBackAsTheDosColours) {
  pc::scripted::start(3);
  CursesScreen curses("C.UTF-8");
  ASSERT_EQ(screen_start(true), Adapter::Colour16);
  // Cell n gets attribute n, filling rows 0 to 3. The attribute is the high byte of the word, so
  // it lands after the character in memory.
  for (int attribute = 0; attribute < 256; ++attribute)
    pc::poke16(pc::segment::color, static_cast<uint16_t>(attribute * 2),
               static_cast<uint16_t>(attribute << 8 | 'X'));
  screen_update();
  e2e::VtScreen vt(25, 80);
  vt.feed(curses.new_output());
  for (int attribute = 0; attribute < 256; ++attribute) {
    const e2e::Cell cell = vt.cell(attribute / 80, attribute % 80);
    EXPECT_EQ(cell.background, (attribute >> 4) & 7) << attribute;
    // Where foreground and background are equal, as in 0x44, the cell is blank and its foreground
    // means nothing; the background still counts.
    if ((attribute & 0x0F) != ((attribute >> 4) & 7)) {
      EXPECT_EQ(cell.foreground, attribute & 0x0F) << attribute;
      EXPECT_EQ(cell.text, "X");
    }
  }
  // Blue stays blue: the foreground's index is the terminal's blue, 4.
  EXPECT_EQ(vt.cell(0, 1).terminal_foreground, 4);
}

TEST(TerminalScreen, MonochromeShowsRenditionsWithoutColour) {
  pc::scripted::start(7);
  CursesScreen curses("C.UTF-8");
  ASSERT_EQ(screen_start(false), Adapter::Mono);
  const uint8_t attributes[] = {0x07, 0x70, 0x0F, 0x01, 0x00};
  for (int i = 0; i < 5; ++i)
    pc::poke16(pc::segment::mono, static_cast<uint16_t>(i * 2),
               static_cast<uint16_t>(attributes[i] << 8 | 'M'));
  screen_update();
  const std::string output = curses.new_output();
  e2e::VtScreen vt(25, 80);
  vt.feed(output);
  EXPECT_FALSE(vt.cell(0, 0).reverse);
  EXPECT_TRUE(vt.cell(0, 1).reverse);
  EXPECT_TRUE(vt.cell(0, 2).bold);
  EXPECT_TRUE(vt.cell(0, 3).underline);
  // Black on black goes out as a space although video memory holds an 'M'.
  EXPECT_EQ(vt.cell(0, 4).text, " ");
  for (int column = 0; column < 80; ++column) {  // no colour is ever set
    EXPECT_EQ(vt.cell(0, column).foreground, e2e::default_colour);
    EXPECT_EQ(vt.cell(0, column).background, e2e::default_colour);
  }
}

TEST(TerminalScreen, WithoutUtf8LinesGoThroughTheAlternateCharacterSet) {
  pc::scripted::start(3);
  CursesScreen curses("C");
  screen_start(true);
  const uint8_t bytes[] = {0xC9, 0xCD, 0xBB, 0xBA, 0x82, 0x1B, 0x07, 0x9B};
  for (int i = 0; i < 8; ++i)
    pc::poke16(pc::segment::color, static_cast<uint16_t>(i * 2),
               static_cast<uint16_t>(0x0700 | bytes[i]));
  screen_update();
  const std::string output = curses.new_output();
  EXPECT_EQ(e2e::find_stray_control(output), "");
  for (const char c : output) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "ASCII only";
  e2e::VtScreen vt(25, 80);
  vt.feed(output);
  EXPECT_EQ(vt.text(0, 0, 8), "┌─┐│e<·c");  // • through the bullet of the set
}

TEST(TerminalScreen, AnUpdateSendsOnlyWhatChanged) {
  pc::scripted::start(3);
  CursesScreen curses("C.UTF-8");
  screen_start(true);
  screen_update();
  // Takes the first full paint out of the way, so that the next new_output holds the second update
  // alone.
  const std::string first = curses.new_output();
  EXPECT_FALSE(first.empty());

  screen_update();
  EXPECT_EQ(curses.new_output(), "") << "nothing changed, nothing sent";

  // Byte offset (10 * 80 + 40) * 2 = 1680; the word is attribute 07h over 'A'.
  pc::poke16(pc::segment::color, (10 * 80 + 40) * 2, 0x0741);  // an "A" in the middle
  screen_update();
  const std::string one_cell = curses.new_output();
  EXPECT_NE(one_cell.find('A'), std::string::npos);
  // The move there, the colours, the character, the move back to the
  // cursor, and the return to normal rendition that ends every update.
  EXPECT_LE(one_cell.size(), 40u) << testing::PrintToString(one_cell);
}

TEST(TerminalScreen, TheCursorStandsWhereTheBiosHasIt) {
  pc::scripted::start(3);
  CursesScreen curses("C.UTF-8");
  screen_start(true);
  e2e::VtScreen vt(25, 80);

  pc::Registers r;
  // int10 takes the function in AH and here the row in DH and the column in DL. It changes only
  // the scripted PC's state; the terminal follows at the next screen_update.
  r.a.x = 0x0200;  // set position: row 20, column 39
  r.d.x = 20 << 8 | 39;
  pc::int10(r);
  r.a.x = 0x0100;  // shape: lines 6-7
  r.c.x = 0x0607;
  pc::int10(r);
  screen_update();
  vt.feed(curses.new_output());
  EXPECT_EQ(vt.cursor().row, 20);
  EXPECT_EQ(vt.cursor().column, 39);
  EXPECT_TRUE(vt.cursor().visible);

  r.a.x = 0x0100;  // hidden: CH bit 5
  // CH is 0x2F, which has bit 5 (0x20) set.
  r.c.x = 0x2F0F;
  pc::int10(r);
  r.a.x = 0x0200;
  r.d.x = 3 << 8 | 5;
  pc::int10(r);
  screen_update();
  // Fed to the same emulator as before, since an update sends only differences from what the
  // terminal already shows.
  vt.feed(curses.new_output());
  EXPECT_FALSE(vt.cursor().visible);
  EXPECT_EQ(vt.cursor().row, 3) << "a hidden cursor still moves";
  EXPECT_EQ(vt.cursor().column, 5);
}

TEST(TerminalScreen, ASmallTerminalShowsANotice) {
  pc::scripted::start(3);
  CursesScreen curses("C.UTF-8", 20, 70);
  screen_start(true);
  pc::poke16(pc::segment::color, 0, 0x0741);
  screen_update();
  // The emulator must have the size ncurses was given, or the notice would be placed and wrapped
  // for another screen.
  e2e::VtScreen vt(20, 70);
  vt.feed(curses.new_output());
  EXPECT_TRUE(vt.contains("80 x 25")) << vt.dump();
  EXPECT_FALSE(vt.cursor().visible);
}

// --- The output checker of the end-to-end tests ------------------------------

TEST(OutputCheck, CleanOutputPasses) {
  // "\x1b" and the "7" after it are separate literals because a hex escape takes every hex digit
  // that follows: "\x1b7" would be one character.
  for (const char* clean :
       {"", "plain text\r\n", "\x1b[?1049h\x1b[1;1H\x1b[37m\x1b[40mA\x1b[m", "\x1b(0lqk\x1b(B",
        "\x1b=\x1b>\x1b"
        "7\x1b"
        "8\a\b",
        "\xe2\x95\x94\xe2\x95\x90 \xc2\xa3"})
    EXPECT_EQ(e2e::find_stray_control(clean), "") << testing::PrintToString(std::string(clean));
}

TEST(OutputCheck, StrayControlsAreFound) {
  // Besides plain controls these are title and device strings, U+009B both as UTF-8 and as a bare
  // byte, a byte that is never valid UTF-8, and sequences cut off by the end or by another
  // control.
  for (const char* stray : {"\x01", "a\x7f", "\x0e", "\x1b]0;title\x07", "\x1bP1$r\x1b\\",
                            "\xc2\x9b"
                            "2J",
                            "\x9b", "\xff", "\x1b[12", "\x1b", "x\x1b\x01"})
    EXPECT_NE(e2e::find_stray_control(stray), "") << testing::PrintToString(std::string(stray));
}

}  // namespace
