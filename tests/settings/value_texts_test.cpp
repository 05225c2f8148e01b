// The texts that stand for the stored values, and the two choosers, on the
// scripted PC: keys in, the text and the value out, the option on screen.
#include "settings/value_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pages/choosers.h"
#include "profile/profile.h"
#include "scripted/scripted.h"
#include "settings/catalogue.h"
#include "support/power_on.h"
#include "text/cp437.h"

namespace {

namespace scripted = pc::scripted;

// The tests write straight into the shared profile and catalogue and put nothing back, so each one
// relies on power_on() here for its starting state. SetUp does not build the texts: a test that
// needs them calls build_value_texts() itself, and some tests count on finding the blanks that are
// there before the first build.
class ValueTexts : public ::testing::Test {
 protected:
  void SetUp() override { power_on(); }
};

// Returns a copy, so the comparison is by content up to the zero byte and a later rebuild cannot
// change a result already taken.
std::string text_of(int16_t n) {
  return catalogue[n].value_text;
}

// Fills with spaces on the right, and would also cut a longer text down to the width. "WHITE ON
// BLUE" has 13 characters, so a width of 21 adds 8 spaces.
std::string padded(const char* text, size_t width) {
  std::string s = text;
  s.resize(width, ' ');
  return s;
}

// Each of these characters is one byte in code page 437 but three in UTF-8, so the expected text
// is taken from the converted bytes and not from the literal.
constexpr text::Cp437Text block_border{u8"▐▀▀▌"};

TEST_F(ValueTexts, BuiltInDefaultsShowTheirTexts) {
  const struct {
    int16_t setting;
    // An owning string, because padded() returns a temporary that a plain pointer would outlive.
    std::string text;
  } cases[] = {
      {0, "ON "},
      {1, "FAST"},
      {2, "NO "},
      {3, block_border.bytes},
      {4, "NO "},
      {5, "_"},
      {6, "MM-DD-YY"},
      {7, "$"},
      {8, "<CTRL-ENTER>"},
      {9, "STARTS WITH"},
      {10, "NO "},
      {11, "NO "},
      {12, "NO "},
      {13, "COM1"},
      {14, "YES"},
      {15, ""},
      {16, "ATDT"},
      {17, "ATH0"},
      {18, "COLOR"},
      {19, padded("WHITE ON BLUE", 21)},
      {20, padded("YELLOW ON BLUE", 21)},
      {21, padded("RED ON WHITE", 21)},
      {22, padded("BLACK ON WHITE", 21)},
      {23, padded("RED ON BLACK", 21)},
      {24, padded("WHITE ON BLACK", 21)},
      {25, padded("YELLOW ON BLACK", 21)},
      {26, padded("YELLOW ON BLUE", 21)},
      {27, padded("WHITE ON RED", 21)},
      {28, padded("WHITE ON BLACK", 21)},
      {29, padded("WHITE ON BLACK", 21)},
      {30, padded("RED ON CYAN", 21)},
      {31, padded("BLACK ON CYAN", 21)},
      {32, padded("WHITE ON BLUE", 21)},
      {33, padded("GRAY ON BLACK", 21)},
      {34, " "},
      {35, std::string(64, ' ')},
      {36, std::string(8, ' ')},
      {37, "5"},
      {38, "YES"},
      {39, "1"},
      {40, "6  "},
      {41, "5  "},
      {42, "36 "},
      {43, "34 "},
      {44, "1 "},
      {45, "1  "},
      {46, "YES"},
      {47, "NO "},
      {48, "YES"},
      {49, "NO "},
      {50, "74 "},
      {51, "5 "},
      {52, "66 "},
      {53, "58 "},
      {54, "0 "},
      {55, "YES"},
      {56, "NO "},
      {57, "()"},
      {58, "YES"},
      {59, "ALL  "},
      {60, "ALL  "},
      {61, "ALL  "},
      {62, "YES"},
      {63, "NO "},
      {64, "SCREEN "},
      {65, "70"},
      {66, "66 "},
      {67, "58"},
      {68, "0 "},
      {69, "5 "},
      {70, "NO "},
      {71, "NO "},
      {72, "SCREEN "},
  };
  // A setting added to the catalogue stops this test from compiling until the table has grown with
  // it.
  static_assert(std::size(cases) == setting_count);
  build_value_texts();
  for (const auto& c : cases) EXPECT_EQ(text_of(c.setting), c.text) << c.setting;
}

// The low four bits are the foreground and the next four the background: 27 is 0x1B, foreground 11
// on background 1. 279 is 0x117 and -233 is 0xFF17 as a 16-bit value, so both come down to 0x17,
// white on blue.
TEST(ColorText, NamesForegroundOnBackgroundInTwentyOneCharacters) {
  const struct {
    int16_t value;
    const char* text;
  } cases[] = {
      {27, "LT CYAN ON BLUE      "},
      {143, "LT WHITE ON BLACK    "},  // a background above 7 counts as black
      {93, "LT MAGENTA ON MAGENTA"},
      {279, "WHITE ON BLUE        "},  // the high byte is not looked at
      {-233, "WHITE ON BLUE        "},
      {0, "BLACK ON BLACK       "},
      {127, "LT WHITE ON WHITE    "},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(color_text(c.value), c.text) << c.value;
    EXPECT_EQ(std::strlen(color_text(c.value)), 21u);
    // Written into a caller's buffer over a longer text: the whole of it
    // replaced, and nothing past its zero touched.
    char buffer[24];
    // The filler makes stray or absent writes visible. The text takes indexes 0 to 20 and its zero
    // index 21, so index 22 must still hold the filler afterwards.
    std::memset(buffer, 'x', sizeof buffer);
    write_color_text(c.value, buffer);
    EXPECT_STREQ(buffer, c.text) << c.value;
    EXPECT_EQ(buffer[22], 'x') << c.value;
  }
}

// Adds nothing to the fixture; it only gives the tests of unusual profile values a group name of
// their own.
class OddValues : public ValueTexts {};

TEST_F(OddValues, DriveShowsItsFirstCharacterOnly) {
  const struct {
    const char* drive;
    const char* text;
  } cases[] = {{"  ", " "}, {"C:", "C"}, {"", ""}};
  // The empty drive comes after "C:", so its case also shows that the earlier "C" is cleared and
  // not left standing.
  for (const auto& c : cases) {
    std::strcpy(profile.data_drive, c.drive);
    build_value_texts();
    EXPECT_EQ(text_of(34), c.text) << '"' << c.drive << '"';
  }
}

TEST_F(OddValues, BracketsFollowTheOpeningHalfAlone) {
  for (int16_t closing : {int16_t{'>'}, int16_t{')'}, int16_t{']'}, int16_t{0}, int16_t{'x'}}) {
    profile.negative_brackets = {'<', closing};
    build_value_texts();
    EXPECT_EQ(text_of(57), "<>") << closing;
  }
  // '[' + 256 does not equal '[' as a whole number, yet the pair is still found, unlike the money
  // sign, which is compared by its whole field.
  profile.negative_brackets = {'[' + 256, ']'};  // the low byte decides
  build_value_texts();
  EXPECT_EQ(text_of(57), "[]");

  // Without this reset the text would still be "[]" from the build above; blanks show that the
  // unknown pair wrote nothing.
  reset_value_texts();
  profile.negative_brackets = {'{', '}'};
  build_value_texts();
  EXPECT_EQ(text_of(57), "  ") << "a pair outside the list leaves the text";
}

// 156 + 256 has the low byte 156 but still gives "$", which is what shows that the high byte
// counts here. Values other than 156 and 157 in the table all end as "$".
TEST_F(OddValues, MoneySignByTheWholeField) {
  const struct {
    int16_t sign;
    const char* text;
  } cases[] = {{36, "$"}, {156, "\x9C"}, {157, "\x9D"}, {65, "$"}, {156 + 256, "$"}, {0, "$"}};
  for (const auto& c : cases) {
    profile.money_sign = c.sign;
    build_value_texts();
    EXPECT_EQ(text_of(7), c.text) << c.sign;
  }
}

TEST_F(OddValues, SpaceCharacterIsTheLowByte) {
  profile.pad_char = 254;
  build_value_texts();
  EXPECT_EQ(text_of(5), "\xFE");
  // 0x100 + 176 is 0x1B0, whose low byte 0xB0 is the character expected.
  profile.pad_char = 0x100 + 176;
  build_value_texts();
  EXPECT_EQ(text_of(5), "\xB0");
}

TEST_F(OddValues, DateFormatOutOfRangeFallsBackToTheFirst) {
  const struct {
    int16_t format;
    const char* text;
    int16_t stored;
  } cases[] = {{1, "MM-DD-YYYY", 1}, {2, "DD-MM-YY", 2},  {3, "DD-MM-YYYY", 3},
               {4, "MM-DD-YY", 0},   {-1, "MM-DD-YY", 0}, {1000, "MM-DD-YY", 0}};
  for (const auto& c : cases) {
    profile.date_format = c.format;
    build_value_texts();
    EXPECT_EQ(text_of(6), c.text) << c.format;
    // Building the texts is not read-only for this setting: a format outside 0 to 3 is also
    // replaced by 0 in the profile, so 4 and -1 both end as 0.
    EXPECT_EQ(profile.date_format, c.stored) << c.format;
  }
}

// The expected blanks are the texts as SetUp left them. Had the texts been built once before these
// values were set, the earlier texts would stand instead, such as "ON " for setting 0.
TEST_F(OddValues, ListValueOutsideItsListLeavesTheText) {
  profile.sound = 2;
  profile.modem_port = -1;
  profile.footer_position = 4;
  profile.snow_check = 7;
  build_value_texts();
  EXPECT_EQ(text_of(0), "   ");
  EXPECT_EQ(text_of(13), "     ");
  EXPECT_EQ(text_of(61), "     ");
  EXPECT_EQ(text_of(2), "   ");
}

TEST_F(OddValues, StoredTextsStayWithinTheirWidth) {
  // Full-length texts, and arrays without a zero byte in them at all.
  std::memset(profile.modem_init, 'A', sizeof profile.modem_init);
  std::memset(profile.modem_predial, 'B', 60);
  // With no zero in the array, the copy has to stop at the setting's width: 64 letters here, 60
  // for setting 15 and 8 for setting 36.
  std::memset(profile.data_path, 'P', sizeof profile.data_path);
  std::memset(profile.startup_database, 'D', sizeof profile.startup_database);
  std::strcpy(profile.modem_hangup, "ATH");
  build_value_texts();
  EXPECT_EQ(text_of(15), std::string(60, 'A'));
  EXPECT_EQ(text_of(16), std::string(60, 'B'));
  EXPECT_EQ(text_of(17), "ATH");
  EXPECT_EQ(text_of(35), std::string(64, 'P'));
  EXPECT_EQ(text_of(36), std::string(8, 'D'));
}

// The length of the text already in place is the width: shorter numbers are filled with spaces and
// longer ones lose their last digits. Three places turn 1234 into "123", and two turn -32768 into
// "-3".
TEST_F(ValueTexts, NumberTextTakesItsWidthFromTheTextThere) {
  const struct {
    int16_t setting;
    int16_t value;
    const char* text;
  } cases[] = {
      {50, 999, "999"},  {50, 0, "0  "},     {51, -5, "-5"},     {37, 9, "9"},
      {50, 1234, "123"}, {44, -32768, "-3"}, {40, 32767, "327"},
  };
  for (const auto& c : cases) {
    set_number_text(c.value, c.setting);
    EXPECT_EQ(text_of(c.setting), c.text) << c.setting << " " << c.value;
  }
  // Shortening the text by hand from three blanks to two makes the next number come out as "7 ",
  // so the width is read from the text at the time of the call.
  std::strcpy(catalogue[40].value_text, "  ");
  set_number_text(7, 40);
  EXPECT_EQ(text_of(40), "7 ");
}

TEST_F(ValueTexts, YesNoTextOnlyForZeroAndOne) {
  set_yes_no_text(1, 38);
  EXPECT_EQ(text_of(38), "YES");
  // The order matters: 2 follows YES and -1 follows NO, so each refused value is seen to keep a
  // different text.
  set_yes_no_text(2, 38);
  EXPECT_EQ(text_of(38), "YES");
  set_yes_no_text(0, 38);
  EXPECT_EQ(text_of(38), "NO ");
  set_yes_no_text(-1, 38);
  EXPECT_EQ(text_of(38), "NO ");
}

TEST(YesNoOptions, TwoSlotsAndAnEnd) {
  OptionSlot list[3];
  // Filled first so that the zero that ends the list must have been written by the call.
  std::memset(list, 'x', sizeof list);
  yes_no_options(list);
  EXPECT_STREQ(list[0], "NO ");
  EXPECT_STREQ(list[1], "YES");
  EXPECT_EQ(list[2][0], 0);
}

// The keys that end a choice, closed by a 0. The chooser returns the one that was pressed.
const KeyCode enter_only[] = {KeyEnter, 0};
const KeyCode page_like_keys[] = {KeyEsc, KeyUp, KeyDown, KeyEnter, KeyPgDn, KeyF10, 0};

class Choosers : public ValueTexts {
 protected:
  OptionSlot yes_no[3];
  void SetUp() override {
    // This override replaces the base SetUp, so it must call it, or the test would run without
    // power_on().
    ValueTexts::SetUp();
    yes_no_options(yes_no);
  }
};

TEST_F(Choosers, SpaceStepsAndWrapsEnterStores) {
  int16_t position = 1;
  // Keys are queued before the call, because the chooser does not return until it reads an ending
  // key.
  scripted::push_keys({KeySpace, KeySpace, KeySpace, KeyEnter});
  EXPECT_EQ(choose_option(38, position, yes_no, 3, 43, 112, enter_only), KeyEnter);
  EXPECT_EQ(position, 0);  // YES, NO, YES, NO
  EXPECT_EQ(text_of(38), "NO ");
  EXPECT_EQ(scripted::text_at(3, 43, 3), "NO ");
  EXPECT_EQ(scripted::attr_at(3, 43), 112);
  EXPECT_EQ(scripted::keys_left(), 0u);
}

TEST_F(Choosers, LeftAndRightStepBothWays) {
  const struct {
    int16_t start;
    std::initializer_list<int> keys;
    int16_t chosen;
    const char* text;
  } cases[] = {
      {0, {KeyLeft}, 3, "LAST "},  // Left at the first option goes to the last
      {3, {KeyRight}, 0, "NONE "},
      {3, {KeySpace}, 0, "NONE "},
      {1, {KeyLeft, KeyLeft, KeyLeft}, 2, "ALL  "},
      {2, {}, 2, "ALL  "},
  };
  for (const auto& c : cases) {
    int16_t position = c.start;
    scripted::push_keys(c.keys);
    // KeyDown is in the ending list, so it closes each case and stores the option, even in the
    // case with no step at all.
    scripted::push_key(KeyDown);
    EXPECT_EQ(choose_option(61, position, catalogue[61].options, 5, 43, 112, page_like_keys),
              KeyDown);
    EXPECT_EQ(position, c.chosen) << c.start;
    EXPECT_EQ(text_of(61), c.text) << c.start;
    EXPECT_EQ(scripted::text_at(5, 43, 5), c.text);
  }
}

TEST_F(Choosers, OtherKeysBlipAndChangeNothing) {
  int16_t position = 1;
  scripted::push_keys({KeyF1, 'a', KeyEnter});
  // Drops whatever was logged so far, so the two tones counted are those for F1 and 'a'; Enter
  // makes none.
  scripted::clear_log();
  EXPECT_EQ(choose_option(38, position, yes_no, 3, 43, 112, enter_only), KeyEnter);
  EXPECT_EQ(scripted::tones().size(), 2u);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(text_of(38), "YES");
  EXPECT_EQ(scripted::text_at(3, 43, 3), "YES");
}

// Space is in the ending list here, yet it must step from 0 to 1 and leave Enter to end the
// choice.
TEST_F(Choosers, SpaceStepsEvenWhenItIsAnEndingKey) {
  const KeyCode keys[] = {KeySpace, KeyRight, KeyLeft, KeyEnter, 0};
  int16_t position = 0;
  scripted::push_keys({KeySpace, KeyEnter});
  EXPECT_EQ(choose_option(0, position, catalogue[0].options, 1, 43, 112, keys), KeyEnter);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(text_of(0), "ON ");
}

TEST_F(Choosers, OptionWithoutEndingKeyIsNotStored) {
  // The run ends when the keys run out, before any ending key: neither the
  // position nor the text may have been written by then.
  EXPECT_EXIT(
      {
        int16_t position = 1;
        scripted::push_keys({KeySpace});
        std::atexit([] {
          // Runs in the child process as it exits. If the text is no longer the three blanks from
          // SetUp, status 10 takes the place of the expected 3 and the test fails.
          if (std::string(catalogue[38].value_text) != "   ") std::_Exit(10);
        });
        choose_option(38, position, yes_no, 3, 43, 112, enter_only);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST_F(Choosers, StartOutsideTheListShowsTheFirstOption) {
  int16_t position = 7;
  scripted::push_key(KeyEnter);
  EXPECT_EQ(choose_option(38, position, yes_no, 3, 43, 112, enter_only), KeyEnter);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(text_of(38), "NO ");
}

// F adds one to the low four bits and B to the next four, each wrapping to 0 without touching the
// other. From 0, two B and three F give 0x23, which is 35; 279 first loses its high byte to become
// 0x17, then F makes it 0x18, which is 24.
TEST_F(Choosers, ColourStepsForegroundAndBackground) {
  const struct {
    int16_t start;
    std::initializer_list<int> keys;
    int16_t stored;
  } cases[] = {
      {31, {'F'}, 16},                     // light white on blue: black on blue
      {112, {'B'}, 0},                     // black on white: black on black
      {31, {'f'}, 16},                     // small letters count as capitals
      {0, {'b', 'b', 'f', 'f', 'f'}, 35},  // cyan on red
      {279, {'F'}, 24},                    // the high byte goes
      {143, {'B'}, 15},                    // background 8 is above 7: back to 0
      {5, {}, 5},
  };
  for (const auto& c : cases) {
    int16_t field = c.start;
    // Room for the 21 characters and the zero.
    char buffer[22] = {};
    scripted::push_keys(c.keys);
    scripted::push_key(KeyEsc);
    EXPECT_EQ(choose_color(field, buffer, 2, 43, page_like_keys), KeyEsc);
    EXPECT_EQ(field, c.stored) << c.start;
    EXPECT_STREQ(buffer, color_text(c.stored)) << c.start;
    EXPECT_EQ(scripted::text_at(2, 43, 21), color_text(c.stored));
    EXPECT_EQ(scripted::attr_at(2, 43), c.stored & 0xFF) << "drawn in the colours it names";
  }
}

// Only the drawing changes on a monochrome monitor: F still takes 0x47 to 0x48 and the text still
// names gray on red, while all 21 columns from 43 to 63 are drawn with attribute 15.
TEST_F(Choosers, MonochromeShowsEveryColourInWhite) {
  profile.monitor_type = 1;
  int16_t field = 0x47;
  scripted::push_keys({'F', KeyF10});
  EXPECT_EQ(choose_color(field, catalogue[27].value_text, 2, 43, page_like_keys), KeyF10);
  EXPECT_EQ(field, 0x48);
  EXPECT_EQ(text_of(27), padded("GRAY ON RED", 21));
  for (int c = 43; c < 64; ++c) EXPECT_EQ(scripted::attr_at(2, c), 15) << c;
}

TEST_F(Choosers, ColourOtherKeysBlip) {
  int16_t field = 0x17;
  char buffer[22] = {};
  // Space steps an option list but not a colour, so it blips along with X and F1, which makes
  // three tones.
  scripted::push_keys({'X', KeyF1, KeySpace, KeyEnter});
  scripted::clear_log();
  EXPECT_EQ(choose_color(field, buffer, 2, 43, page_like_keys), KeyEnter);
  EXPECT_EQ(scripted::tones().size(), 3u);
  EXPECT_EQ(field, 0x17);
}

TEST_F(Choosers, BlipIsSilentWithSoundOff) {
  profile.sound = 0;
  int16_t field = 0x17;
  char buffer[22] = {};
  scripted::push_keys({'X', KeyEnter});
  scripted::clear_log();
  choose_color(field, buffer, 2, 43, page_like_keys);
  EXPECT_TRUE(scripted::tones().empty());
}

}  // namespace
