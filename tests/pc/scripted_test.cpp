// The scripted PC itself: keys as BIOS entries, the input status check, the
// simulated clock, the call log, the drain, and the loud end of a run that
// runs out of keys.
#include "scripted/scripted.h"

#include <gtest/gtest.h>

#include "pc/pc.h"

namespace {

namespace ps = pc::scripted;

// Plays the user's part for the BIOS calls: tests queue keys and set the clock through ps, then
// make the interrupt calls a program would make and compare the registers that come back. The key
// queue, clock and call log are shared state, started afresh before a test. Tests where the run
// itself ends start the PC again inside a child process and check its exit code and last words.
class ScriptedTest : public ::testing::Test {
 protected:
  void SetUp() override { ps::start(); }
};

// The result has the scan code in the high byte and the character in the low one. With the queue
// empty and no drain set, the call does not return: it ends the process with code 3.
uint16_t bios_read() {
  pc::Registers r;
  r.a.set_h(0x00);
  pc::int16(r);
  return r.a.x;
}

// 0xFF means a key is waiting and 0 that none is. Asking leaves a key in the queue but uses up a
// no-key entry.
uint8_t input_status() {
  pc::Registers r;
  r.a.set_h(0x0B);
  pc::int21(r);
  return r.a.l();
}

// CX holds the high word of the tick count and DX the low one. Reading is not neutral: it counts
// towards the next tick and clears the midnight flag it reports.
uint32_t clock_read(bool& midnight) {
  pc::Registers r;
  r.a.set_h(0x00);
  pc::int1a(r);
  midnight = r.a.l() != 0;
  return static_cast<uint32_t>(r.c.x) << 16 | r.d.x;
}

TEST_F(ScriptedTest, KeyCodesBecomeBiosEntries) {
  struct Case {
    int code;
    uint16_t entry;  // AH:AL
  };
  // Codes from 256 up are keys without a character: 324 - 256 = 68 gives 0x44 in AH and 0 in AL.
  // The shifted '!' keeps the scan code of '1', making 0x0221, while 0xE9 has no key of its own
  // and gets scan code 0.
  const Case cases[] = {
      {'a', 0x1E61}, {'A', 0x1E41}, {'1', 0x0231}, {'!', 0x0231 - 0x31 + '!'},
      {13, 0x1C0D},  {27, 0x011B},  {8, 0x0E08},   {9, 0x0F09},
      {' ', 0x3920}, {17, 0x1011},  {'~', 0x297E}, {0xE9, 0x00E9},
      {':', 0x273A}, {';', 0x273B}, {'"', 0x2822}, {127, 0x0E7F},
      {324, 0x4400}, {271, 0x0F00}, {375, 0x7700}, {373, 0x7500},
      {3, 0x0000},  // Ctrl-Break's empty entry
  };
  for (const Case& c : cases) ps::push_key(c.code);
  ps::push_bios_key(0x2E, 0x03);
  EXPECT_EQ(ps::keys_left(), std::size(cases) + 1);
  for (const Case& c : cases) EXPECT_EQ(bios_read(), c.entry) << "code " << c.code;
  // The first argument comes back in AL and the second in AH.
  EXPECT_EQ(bios_read(), 0x032E);
  EXPECT_EQ(ps::keys_left(), 0u);
}

TEST_F(ScriptedTest, TextAndKeyListsQueueInOrder) {
  ps::push_text("Hi");
  ps::push_keys({336, 13});
  EXPECT_EQ(bios_read() & 0xFF, 'H');
  EXPECT_EQ(bios_read() & 0xFF, 'i');
  EXPECT_EQ(bios_read(), 0x5000);
  EXPECT_EQ(bios_read() & 0xFF, 13);
}

TEST_F(ScriptedTest, InputStatusAndNoKeyEntries) {
  ps::push_no_key();
  ps::push_key('x');
  ps::push_no_key();
  ps::push_key('y');
  // The no-key entries are not counted as keys.
  EXPECT_EQ(ps::keys_left(), 2u);
  // This answer uses up the first no-key entry, so the next call finds the 'x'.
  EXPECT_EQ(input_status(), 0x00);
  EXPECT_EQ(input_status(), 0xFF);
  EXPECT_EQ(input_status(), 0xFF);  // asking does not take the key
  EXPECT_EQ(bios_read() & 0xFF, 'x');
  EXPECT_EQ(bios_read() & 0xFF, 'y');  // a read passes over the no-key entry
}

TEST_F(ScriptedTest, ClockAdvancesWhileRead) {
  ps::set_clock(1000);
  ps::set_reads_per_tick(3);
  bool midnight = true;
  uint32_t seen[7];
  for (uint32_t& t : seen) t = clock_read(midnight);
  EXPECT_FALSE(midnight);
  // With three reads to a tick, reads 0 to 2 give 1000, reads 3 to 5 give 1001 and read 6 gives
  // 1002.
  EXPECT_EQ(seen[0], 1000u);
  EXPECT_EQ(seen[2], 1000u);
  EXPECT_EQ(seen[3], 1001u);
  EXPECT_EQ(seen[6], 1002u);
  EXPECT_EQ(ps::clock_reads(), 7u);
  EXPECT_EQ(ps::clock_ticks(), 1002u);
}

TEST_F(ScriptedTest, MidnightFlagIsRaisedOnceAndAtTheEndOfTheDay) {
  ps::set_reads_per_tick(1);
  ps::set_clock(5, true);
  bool midnight = false;
  EXPECT_EQ(clock_read(midnight), 5u);
  EXPECT_TRUE(midnight);
  clock_read(midnight);
  EXPECT_FALSE(midnight);

  ps::set_clock(pc::ticks_per_day - 1);
  EXPECT_EQ(clock_read(midnight), pc::ticks_per_day - 1);
  EXPECT_FALSE(midnight);
  // The day's last tick is followed by 0, and the read that gets the 0 also gets the flag.
  EXPECT_EQ(clock_read(midnight), 0u);
  EXPECT_TRUE(midnight);
  EXPECT_EQ(clock_read(midnight), 1u);
  EXPECT_FALSE(midnight);
}

TEST_F(ScriptedTest, ClockCanBeSetAtALaterRead) {
  // Ten reads to a tick keep the clock from moving on its own during the four reads below.
  ps::set_reads_per_tick(10);
  ps::set_clock(500);
  ps::set_clock_at_read(2, 20, true);
  bool midnight = false;
  EXPECT_EQ(clock_read(midnight), 500u);
  EXPECT_EQ(clock_read(midnight), 500u);
  EXPECT_FALSE(midnight);
  EXPECT_EQ(clock_read(midnight), 20u);  // the third read sees the new time
  EXPECT_TRUE(midnight);
  EXPECT_EQ(clock_read(midnight), 20u);
  EXPECT_FALSE(midnight);
}

TEST_F(ScriptedTest, CallsAreLoggedWithTheirRegisters) {
  pc::Registers r;
  r.a.set_h(0x02);
  r.d.x = 0x0A14;
  pc::int10(r);
  r.a.set_h(0x0F);
  pc::int10(r);
  ps::push_key('q');
  bios_read();
  ASSERT_EQ(ps::calls().size(), 3u);
  EXPECT_EQ(ps::calls()[0].number, 0x10);
  EXPECT_EQ(ps::calls()[2].number, 0x16);
  const auto set_pos = ps::calls_of(0x10, 0x02);
  ASSERT_EQ(set_pos.size(), 1u);
  // The log keeps the registers as they went in, so the later change of AH in the same variable
  // does not show here.
  EXPECT_EQ(set_pos[0].in.d.x, 0x0A14);
  EXPECT_TRUE(ps::calls_of(0x10, 0x06).empty());
  ps::clear_log();
  EXPECT_TRUE(ps::calls().empty());
}

TEST_F(ScriptedTest, ScreenTextAndDump) {
  const char* text = "\xC9\xCD\xBB ok";  // ╔═╗ ok
  // The text is in the PC's own one-byte characters, one per cell; the dump below turns them into
  // UTF-8 for the terminal.
  for (int i = 0; text[i] != 0; ++i)
    pc::poke(pc::segment::color, static_cast<uint16_t>((3 * 80 + 10 + i) * 2),
             static_cast<uint8_t>(text[i]));
  EXPECT_EQ(ps::text_at(3, 10, 6), text);
  EXPECT_EQ(ps::row_text(3).size(), 80u);
  EXPECT_EQ(ps::row_text(3).substr(10, 6), text);
  EXPECT_EQ(ps::text_at(24, 78, 10).size(), 2u);  // ends at the end of the screen
  const std::string dump = ps::screen_dump();
  EXPECT_NE(dump.find(" 3|          ╔═╗ ok   "), std::string::npos) << dump;
  EXPECT_NE(dump.find("cursor at row 0, column 0, lines 6-7"), std::string::npos) << dump;
  EXPECT_NE(dump.find("24|"), std::string::npos);
}

TEST_F(ScriptedTest, DrainHandsOutEscAndYesInTurn) {
  ps::set_drain_when_empty(true);
  ps::push_key('k');
  EXPECT_EQ(bios_read() & 0xFF, 'k');
  EXPECT_FALSE(ps::drained());
  // The queue is empty now, yet the drain reports a key as waiting.
  EXPECT_EQ(input_status(), 0xFF);
  EXPECT_EQ(bios_read(), 0x011B);
  EXPECT_TRUE(ps::drained());
  // The drain alternates between Esc and a capital Y (0x59).
  EXPECT_EQ(bios_read(), 0x1559);
  EXPECT_EQ(bios_read(), 0x011B);
}

using ScriptedDeathTest = ScriptedTest;

// The pattern expects the complaint first and the screen dump after it, with the Z at the start of
// row 0; the group with the newline lets the match run across lines.
TEST_F(ScriptedDeathTest, ReadingPastTheLastKeyEndsTheRunWithTheScreen) {
  EXPECT_EXIT(
      {
        ps::start();
        pc::poke(pc::segment::color, 0, 'Z');
        bios_read();
      },
      ::testing::ExitedWithCode(3), "none left(.|\n)*0\\|Z ");
}

// The no-key entry answers the first poll; the second finds nothing queued and must end the run,
// or the loop would spin forever.
TEST_F(ScriptedDeathTest, PollingAnEmptyQueueEndsTheRun) {
  EXPECT_EXIT(
      {
        ps::start();
        ps::push_no_key();
        while (input_status() == 0) {
        }
      },
      ::testing::ExitedWithCode(3), "none left");
}

// The loop has no way out of its own, so it ends through the drain's limit.
TEST_F(ScriptedDeathTest, TheDrainStopsAfterAThousandKeys) {
  EXPECT_EXIT(
      {
        ps::start();
        ps::set_drain_when_empty(true);
        for (;;) bios_read();
      },
      ::testing::ExitedWithCode(3), "1000");
}

// The backend is removed inside the child process, so the tests in the parent keep theirs.
TEST(NoBackendDeathTest, AskingForAKeyWithoutABackendEndsTheRun) {
  EXPECT_EXIT(
      {
        pc::set_backend(nullptr);
        bios_read();
      },
      ::testing::ExitedWithCode(3), "no backend");
}

}  // namespace
