// The terminal backend's parts on their own: colours and monochrome
// renditions, glyphs with and without UTF-8, the BIOS clock arithmetic.
#include <gtest/gtest.h>

#include <string>

#include "pc/pc.h"
#include "terminal/clock/terminal_clock.h"
#include "terminal/screen/terminal_style.h"
#include "text/cp437.h"
#include "text/unicode.h"

namespace {

using namespace pc::terminal;

// --- Colours and renditions -----------------------------------------------

TEST(TerminalStyle, DosColoursInTheTerminalsOrder) {
  // black blue green cyan red magenta brown grey, then the bright eight
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // The mapping swaps bit 0 with bit 2, blue with red, and leaves green (bit 1) and brightness
  // (bit 3) alone: 3, blue and green, becomes 6, and 9 becomes 12.
  for (int dos = 0; dos < 16; ++dos) EXPECT_EQ(ansi_colour(dos), expected[dos]) << dos;
}

// The low four bits of an attribute choose the foreground and bits 4 to 6 the background, each
// passed through ansi_colour: 0x1F splits into 15, which stays 15, and 1, which becomes 4.
TEST(TerminalStyle, ColourAttributes) {
  const CellStyle blue_on_black = cell_style(0x01, Adapter::Colour16);
  EXPECT_EQ(blue_on_black.foreground, 4);  // the terminal's blue
  EXPECT_EQ(blue_on_black.background, 0);
  const CellStyle white_on_blue = cell_style(0x1F, Adapter::Colour16);
  EXPECT_EQ(white_on_blue.foreground, 15);
  EXPECT_EQ(white_on_blue.background, 4);
  // With sixteen colours brightness is already in the colour number, so bold would say it twice.
  EXPECT_FALSE(white_on_blue.bold);
  const CellStyle blinking = cell_style(0x9F, Adapter::Colour16);  // bit 7 is no colour
  EXPECT_EQ(blinking.background, 4);
  // With eight colours the number keeps three bits and bit 3 turns into bold: 14 & 7 is 6, which
  // maps to 3.
  const CellStyle bright8 = cell_style(0x0E, Adapter::Colour8);  // yellow: bold brown
  EXPECT_EQ(bright8.foreground, 3);
  EXPECT_TRUE(bright8.bold);
  // Red on red is still its characters, in colours that hide them.
  const CellStyle red_on_red = cell_style(0x44, Adapter::Colour16);
  EXPECT_FALSE(red_on_red.blank);
  EXPECT_EQ(red_on_red.foreground, red_on_red.background);
  // Every attribute has the right colours.
  for (const Adapter adapter : {Adapter::Colour8, Adapter::Colour16}) {
    for (int attribute = 0; attribute < 256; ++attribute) {
      // The expected values come from ansi_colour itself, which the table test above pins on its
      // own. For 0x4C the background is 1 on both adapters, the foreground 9 with sixteen colours
      // and 1 with eight.
      const CellStyle style = cell_style(static_cast<uint8_t>(attribute), adapter);
      EXPECT_EQ(style.background, ansi_colour((attribute >> 4) & 7)) << attribute;
      EXPECT_FALSE(style.blank) << attribute;
      EXPECT_EQ(style.foreground, adapter == Adapter::Colour16 ? ansi_colour(attribute & 15)
                                                               : ansi_colour(attribute & 7))
          << attribute;
    }
  }
}

// On the monochrome adapter the attribute selects a rendition, not colours. 0x08 and 0x88 stay
// blank and not bold, so neither brightness nor bit 7 makes an empty cell visible; 0x02 is plain
// text, as 0x07 is.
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
    // The int makes a failure print the attribute as a number; a uint8_t would print as a
    // character.
    EXPECT_EQ(style.blank, c.blank) << int{c.attribute};
    EXPECT_EQ(style.reverse, c.reverse) << int{c.attribute};
    EXPECT_EQ(style.bold, c.bold) << int{c.attribute};
    EXPECT_EQ(style.underline, c.underline) << int{c.attribute};
    // No colour is -1, because 0 is already black.
    EXPECT_EQ(style.foreground, -1);
    EXPECT_EQ(style.background, -1);
  }
}

// --- Glyphs ---------------------------------------------------------------

TEST(TerminalStyle, NoGlyphIsAControlCharacter) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = unicode_glyph(static_cast<uint8_t>(byte));
    EXPECT_FALSE(text::is_control_character(glyph)) << byte;
    const AsciiGlyph ascii = ascii_glyph(static_cast<uint8_t>(byte));
    EXPECT_GE(ascii.ascii, 0x20) << byte;
    EXPECT_LT(ascii.ascii, 0x7F) << byte;
  }
  // Sent raw, 0x1B would start an escape sequence and 0x07 would ring the bell, so both need a
  // picture instead.
  EXPECT_EQ(unicode_glyph(0x1B), U'←');
  EXPECT_EQ(unicode_glyph(0x07), U'•');
  EXPECT_EQ(unicode_glyph(0xC9), U'╔');
}

TEST(TerminalStyle, FallbackForALocaleWithoutUtf8) {
  // The single box through the set and the double one in ASCII beside it;
  // the shades and the square apart, never through the set's "h".
  const struct {
    uint8_t byte;
    char acs, ascii;
  } cases[] = {
      {0xDA, 'l', '+'}, {0xBF, 'k', '+'}, {0xC0, 'm', '+'}, {0xD9, 'j', '+'}, {0xC4, 'q', '-'},
      {0xB3, 'x', '|'}, {0xC5, 'n', '+'}, {0xC9, 0, '+'},   {0xBB, 0, '+'},   {0xC8, 0, '+'},
      {0xBC, 0, '+'},   {0xCD, 0, '='},   {0xBA, 0, '"'},   {0xCE, 0, '+'},   {0xB0, 0, ':'},
      {0xB1, 'a', '%'}, {0xB2, 0, '#'},   {0xFE, 0, '@'},   {0xF9, 0, 'o'},   {0xDB, '0', '#'},
      {0x9C, '}', 'L'}, {0xF8, 'f', 'o'}, {0x82, 0, 'e'},   {0x80, 0, 'C'},   {0x41, 0, 'A'},
      {0x01, 0, '@'},   {0x1B, ',', '<'}, {0x00, 0, ' '},   {0xFF, 0, ' '},
  };
  for (const auto& c : cases) {
    const AsciiGlyph glyph = ascii_glyph(c.byte);
    // An acs of 0 means the set has no character for the byte and ascii stands alone; the '0' of
    // 0xDB is the digit, a real entry in the set.
    EXPECT_EQ(glyph.acs, c.acs) << int{c.byte};
    EXPECT_EQ(glyph.ascii, c.ascii) << int{c.byte};
  }
  // Printable ASCII must come through unchanged. 0x7F is left out, since it is a control character
  // and needs a substitute.
  for (int byte = 0x20; byte < 0x7F; ++byte)
    EXPECT_EQ(ascii_glyph(static_cast<uint8_t>(byte)).ascii, byte);
}

// --- Clock ----------------------------------------------------------------

TEST(TerminalClock, TicksOfTheTimeOfDay) {
  EXPECT_EQ(ticks_of_time_of_day(0), 0u);
  // Fractions of a tick are dropped: a second holds about 18.2 ticks and counts 18.
  EXPECT_EQ(ticks_of_time_of_day(1000000), 18u);
  EXPECT_EQ(ticks_of_time_of_day(int64_t{3600} * 1000000), 65543u);
  EXPECT_EQ(ticks_of_time_of_day(int64_t{12} * 3600 * 1000000), 786520u);
  EXPECT_EQ(ticks_of_time_of_day(int64_t{86400} * 1000000 - 1), pc::ticks_per_day - 1);
  // A time past the end of the day holds at the last tick, so the count never reaches
  // ticks_per_day.
  EXPECT_EQ(ticks_of_time_of_day(int64_t{86401} * 1000000), pc::ticks_per_day - 1);  // leap second
  // A tick lasts about 54925.5 microseconds, so 54925 is the last whole microsecond of tick 0 and
  // 54926 the first of tick 1. The latest time, a second before midnight, still has a next tick
  // within the day.
  for (const int64_t t : {int64_t{0}, int64_t{54925}, int64_t{54926}, int64_t{1234567},
                          int64_t{3600} * 1000000 + 17, int64_t{86399} * 1000000}) {
    const int64_t to_next = microseconds_to_next_tick(t);
    EXPECT_GT(to_next, 0);
    // Together these two checks make the wait exact: the count goes up by one at its end and not a
    // microsecond sooner. From 54925 the wait is 1.
    EXPECT_EQ(ticks_of_time_of_day(t + to_next), ticks_of_time_of_day(t) + 1) << t;
    EXPECT_EQ(ticks_of_time_of_day(t + to_next - 1), ticks_of_time_of_day(t)) << t;
  }
}

TEST(TerminalClock, MidnightIsReportedOnceADay) {
  ClockDays days;
  // The first call on a fresh ClockDays only records the day, so starting up does not count as a
  // midnight.
  EXPECT_FALSE(midnight_passed(days, 100));
  EXPECT_FALSE(midnight_passed(days, 100));
  EXPECT_TRUE(midnight_passed(days, 101));
  // The call before stored day 101, so asking again on that day reports nothing until the number
  // changes.
  EXPECT_FALSE(midnight_passed(days, 101));
  EXPECT_TRUE(midnight_passed(days, 102));
}

}  // namespace
