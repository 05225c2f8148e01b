// The console's keyboard on the scripted PC: BIOS entries as KeyCodes,
// polling, waiting, folding to capitals, and the yes/no prompt.
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/video.h"
#include "pc/pc.h"
#include "profile/profile.h"
#include "scripted/scripted.h"
#include "support/power_on.h"

namespace {

namespace ps = pc::scripted;

// Queues keys on the scripted PC, calls the console's keyboard functions, and compares the
// KeyCodes they return and the calls the machine logged with fixed values. Keys come back in the
// order they were pushed, so a test can queue a whole table and read it in a second loop over the
// same table. In the log, 21h/0Bh asks DOS whether a key is waiting and 16h/00h takes one from the
// BIOS.
class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { power_on(); }
};

TEST_F(KeyboardTest, BiosEntriesBecomeKeyCodes) {
  struct Case {
    uint8_t al, ah;
    KeyCode code;
  };
  // A nonzero AL is the code by itself, whatever AH holds; with AL 0 the code comes from AH. So
  // {0, 0x48} is KeyUp, but {0xE0, 0x48} is 224.
  const Case cases[] = {
      {0, 0, KeyCtrlBreak},  {0, 0x44, KeyF10}, {0, 0x0F, KeyShiftTab}, {0, 0x77, KeyCtrlHome},
      {0, 0x75, KeyCtrlEnd}, {0, 0x48, KeyUp},  {'a', 0x1E, 97},        {13, 0x1C, KeyEnter},
      {27, 0x01, KeyEsc},    {0xE9, 0x00, 233}, {0xFF, 0x00, 255},      {3, 0x2E, 3},
      {0xE0, 0x48, 224},  // an enhanced keyboard's grey arrow as the BIOS returns it
  };
  for (const Case& c : cases) ps::push_bios_key(c.al, c.ah);
  for (const Case& c : cases)
    EXPECT_EQ(read_key(), c.code) << "AL " << int{c.al} << " AH " << int{c.ah};
}

TEST_F(KeyboardTest, PushedKeyCodesReadBackUnchanged) {
  const std::vector<KeyCode> codes = {KeyCtrlA, KeyCtrlBreak, KeyTab, KeyCtrlQ, KeyTilde,
                                      KeyPgDn,  KeyIns,       KeyDel, KeyF1,    128};
  for (KeyCode k : codes) ps::push_key(k);
  for (KeyCode k : codes) EXPECT_EQ(wait_key(), k);
}

TEST_F(KeyboardTest, PollKeyAnswersAtOnce) {
  ps::push_no_key();
  ps::push_key('q');
  EXPECT_EQ(poll_key(), 0);
  EXPECT_TRUE(ps::calls_of(0x16, 0x00).empty());  // no read without a key
  EXPECT_EQ(poll_key(), 'q');
  EXPECT_EQ(ps::calls_of(0x21, 0x0B).size(), 2u);
}

TEST_F(KeyboardTest, WaitKeyPollsUntilAKeyComes) {
  ps::push_no_key();
  ps::push_no_key();
  ps::push_no_key();
  ps::push_key(KeyDown);
  EXPECT_EQ(wait_key(), KeyDown);
  const std::vector<ps::Call> checks = ps::calls_of(0x21, 0x0B);
  // Three checks find nothing and the fourth finds KeyDown; the single read counted below belongs
  // to that one.
  EXPECT_EQ(checks.size(), 4u);
  // Each check as the first: nothing an answer left in the registers.
  for (const ps::Call& check : checks) {
    EXPECT_EQ(check.in.a.x, 0x0B00);
    EXPECT_EQ(check.in.b.x | check.in.c.x | check.in.d.x, 0);
  }
  EXPECT_EQ(ps::calls_of(0x16, 0x00).size(), 1u);
}

TEST_F(KeyboardTest, WaitKeyUpperFoldsOnlyAToZ) {
  struct Case {
    KeyCode in, out;
  };
  // 96 and 123 are the neighbours of 'a' (97) and 'z' (122), so they catch a range one too wide.
  // 0x84 and 0xE4 lie above ASCII and must stay as they are.
  const Case cases[] = {{'a', 'A'}, {'z', 'Z'},   {'y', 'Y'},   {'A', 'A'},       {96, 96},
                        {123, 123}, {0x84, 0x84}, {0xE4, 0xE4}, {KeyF10, KeyF10}, {'5', '5'}};
  for (const Case& c : cases) ps::push_key(c.in);
  for (const Case& c : cases) EXPECT_EQ(wait_key_upper(), c.out) << "key " << c.in;
  ps::push_key('a');
  EXPECT_EQ(wait_key(), 97);
}

struct AskCase {
  const char* name;
  // 1 is yes and -1 is no default; the other values tried, 0 and 7, both mean no.
  int16_t default_answer;
  int16_t esc_allowed;
  std::vector<int> keys;
  KeyCode result;
  int refused;  // keys answered with the error tone
  // The default's letter, not the answer's: with default 1 and the key 'n' the cell still holds
  // 'Y' after KeyN is returned.
  char marker;  // 0: none
};

TEST_F(KeyboardTest, AskYesNo) {
  const AskCase cases[] = {
      {"default yes, Enter", 1, 0, {KeyEnter}, KeyY, 0, 'Y'},
      {"default no, Enter", 0, 0, {KeyEnter}, KeyN, 0, 'N'},
      {"any other default is no", 7, 0, {KeyEnter}, KeyN, 0, 'N'},
      {"no default: Enter refused", -1, 0, {KeyEnter, 'y'}, KeyY, 1, 0},
      {"lower case n", 1, 0, {'n'}, KeyN, 0, 'Y'},
      {"Esc refused", 1, 0, {KeyEsc, 'N'}, KeyN, 1, 'Y'},
      {"Esc allowed", 1, 1, {KeyEsc}, KeyEsc, 0, 'Y'},
      {"Esc allowed only by 1", 0, 2, {KeyEsc, 'Y'}, KeyY, 1, 'N'},
      {"other keys refused", 1, 0, {'x', KeyCtrlBreak, KeyF10, ' ', 'y'}, KeyY, 4, 'Y'},
  };
  for (const AskCase& c : cases) {
    // Each case needs a fresh screen: the one without a default expects a blank in 0x07 at the
    // very cell where earlier cases put a letter.
    ps::start();
    profile.color_input = 0x4E;
    set_cursor_pos(24, 50);
    ps::clear_log();
    for (int k : c.keys) ps::push_key(k);

    EXPECT_EQ(ask_yes_no(c.default_answer, c.esc_allowed), c.result) << c.name;
    // An empty queue shows that the refused keys were consumed and that the last key ended the
    // prompt.
    EXPECT_EQ(ps::keys_left(), 0u) << c.name;
    EXPECT_EQ(ps::tones().size(), 2u * c.refused) << c.name;  // two tones per error beep
    if (c.marker != 0) {
      EXPECT_EQ(ps::char_at(24, 50), c.marker) << c.name;
      EXPECT_EQ(ps::attr_at(24, 50), 0x4E) << c.name;
    } else {
      EXPECT_EQ(ps::char_at(24, 50), ' ') << c.name;
      EXPECT_EQ(ps::attr_at(24, 50), 0x07) << c.name;
    }
    EXPECT_EQ(ps::char_at(24, 51), ' ') << c.name;
    // The cursor sits on the marker, Underline while waiting, Hidden after.
    EXPECT_EQ(pc::cursor().row, 24);
    EXPECT_EQ(pc::cursor().column, 50);
    const auto shapes = ps::calls_of(0x10, 0x01);
    ASSERT_EQ(shapes.size(), 2u) << c.name;
    EXPECT_EQ(shapes[0].in.c.x, 0x0607) << c.name;
    EXPECT_EQ(shapes[1].in.c.x, 0x2F0F) << c.name;
  }
}

TEST_F(KeyboardTest, AskYesNoRefusesSilentlyWithSoundOff) {
  profile.sound = 0;
  profile.monitor_type = 1;
  // Esc and 'q' are still refused, only without a tone, and Enter then takes the default.
  ps::push_keys({KeyEsc, 'q', KeyEnter});
  EXPECT_EQ(ask_yes_no(1, 0), KeyY);
  EXPECT_TRUE(ps::tones().empty());
  EXPECT_TRUE(ps::port_writes().empty());
  EXPECT_EQ(ps::calls_of(0x10, 0x01)[0].in.c.x, 0x0B0D);  // the monochrome Underline
}

}  // namespace
