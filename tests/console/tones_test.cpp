// The console's tones on the scripted PC: the divisors and the order of the
// tones, the speaker gate bits, silence with sound off, and how long a tone
// lasts on the BIOS clock, midnight and a clock set back included.
#include "console/tones.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/pc.h"
#include "profile/profile.h"
#include "scripted/scripted.h"
#include "support/power_on.h"

namespace {

namespace ps = pc::scripted;

class TonesTest : public ::testing::Test {
 protected:
  void SetUp() override { power_on(); }
};

std::vector<uint16_t> divisors() {
  std::vector<uint16_t> out;
  for (const ps::Tone& t : ps::tones()) out.push_back(t.divisor);
  return out;
}

uint64_t reads_sounding(const ps::Tone& t) {
  return t.end_read - t.start_read;
}

// Reads of the BIOS clock, as the tones make them, to move within a tick.
void read_bios_clock(int times) {
  for (int i = 0; i < times; ++i) {
    pc::Registers r;
    r.a.set_h(0x00);
    pc::int1a(r);
  }
}

TEST_F(TonesTest, BlipAndErrorBeepDivisors) {
  blip();
  EXPECT_EQ(divisors(), (std::vector<uint16_t>{1193180 / 500}));
  ps::clear_log();
  error_beep();
  EXPECT_EQ(divisors(), (std::vector<uint16_t>{1193180 / 700, 1193180 / 400}));
  EXPECT_EQ(divisors(), (std::vector<uint16_t>{1704, 2982}));  // the remainders dropped
  for (const ps::Tone& t : ps::tones()) EXPECT_FALSE(t.sounding);
}

TEST_F(TonesTest, ToneProgramsTheTimerThenGatesTheSpeaker) {
  ps::set_port61(0x30);
  tone(1000, 0.5);
  const auto& w = ps::port_writes();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[0].number, 0x43);
  EXPECT_EQ(w[0].value, 0xB6);
  EXPECT_EQ(w[1].number, 0x42);
  EXPECT_EQ(w[1].value, 1193 & 0xFF);
  EXPECT_EQ(w[2].number, 0x42);
  EXPECT_EQ(w[2].value, 1193 >> 8);
  EXPECT_EQ(w[3].number, 0x61);
  EXPECT_EQ(w[3].value, 0x33);
  EXPECT_EQ(w[4].number, 0x61);
  EXPECT_EQ(w[4].value, 0x30);
  EXPECT_EQ(pc::speaker().divisor, 1193);
  EXPECT_LT(w[3].tick, w[4].tick);
}

TEST_F(TonesTest, OtherBitsOfPort61Survive) {
  for (uint8_t before : {0x00, 0x30, 0xFC, 0x4C, 0x03, 0x21, 0xFF}) {
    ps::start();
    ps::set_port61(before);
    blip();
    const auto& w = ps::port_writes();
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[3].value, before | 0x03) << int{before};
    EXPECT_EQ(w[4].value, before & 0xFC) << int{before};
    EXPECT_EQ(pc::speaker().port61, before & 0xFC);
  }
}

TEST_F(TonesTest, SoundOffTouchesNeitherTimerNorSpeaker) {
  profile.sound = 0;
  blip();
  error_beep();
  EXPECT_TRUE(ps::port_writes().empty());
  EXPECT_TRUE(ps::tones().empty());
  EXPECT_TRUE(ps::calls().empty());  // nor the clock
  profile.sound = 2;                 // any value but 0 is on
  blip();
  EXPECT_EQ(ps::tones().size(), 1u);
}

TEST_F(TonesTest, FrequencyTooLowForTheCounterGivesItsLowestTone) {
  set_tone_frequency(0);
  EXPECT_EQ(pc::speaker().divisor, 0);
  set_tone_frequency(10);
  EXPECT_EQ(pc::speaker().divisor, 0);
  set_tone_frequency(19);
  EXPECT_EQ(pc::speaker().divisor, 1193180 / 19);
}

// The clock moves a tick every 100 reads, so where in a tick a tone starts
// shows in how many reads it lasts.
TEST_F(TonesTest, ToneStartedRightAfterATickChangeLastsNearlyATick) {
  ps::set_reads_per_tick(100);
  ps::set_clock(500);
  blip();
  ASSERT_EQ(ps::tones().size(), 1u);
  EXPECT_EQ(ps::tones()[0].start_tick, 500u);
  EXPECT_EQ(ps::tones()[0].end_tick, 501u);
  EXPECT_GE(reads_sounding(ps::tones()[0]), 99u);
  EXPECT_LE(reads_sounding(ps::tones()[0]), 101u);
}

TEST_F(TonesTest, ToneStartedJustBeforeATickChangeEndsAtOnce) {
  ps::set_reads_per_tick(100);
  ps::set_clock(500);
  read_bios_clock(99);
  blip();
  ASSERT_EQ(ps::tones().size(), 1u);
  EXPECT_LE(reads_sounding(ps::tones()[0]), 2u);
  EXPECT_EQ(ps::tones()[0].end_tick, 501u);
}

TEST_F(TonesTest, SecondToneOfTheErrorBeepLastsNearlyATick) {
  ps::set_reads_per_tick(100);
  ps::set_clock(500);
  read_bios_clock(60);
  error_beep();
  ASSERT_EQ(ps::tones().size(), 2u);
  EXPECT_LE(reads_sounding(ps::tones()[0]), 41u);
  EXPECT_GE(reads_sounding(ps::tones()[1]), 99u);
  EXPECT_LE(reads_sounding(ps::tones()[1]), 101u);
  EXPECT_EQ(ps::tones()[1].end_tick, 502u);
}

TEST_F(TonesTest, WaitLongerThanATick) {
  ps::set_reads_per_tick(10);
  ps::set_clock(100);
  wait_ticks(3.5);  // a whole-number clock: ends once 4 ticks have passed
  EXPECT_EQ(ps::clock_ticks(), 104u);
  const uint64_t before = ps::clock_reads();
  wait_ticks(0);
  EXPECT_EQ(ps::clock_reads(), before + 2);  // the start and one more reading
}

TEST_F(TonesTest, ToneWhoseFirstReadingCarriesTheMidnightFlagStillEnds) {
  ps::set_reads_per_tick(100);
  ps::set_clock(1000, true);
  blip();
  ASSERT_EQ(ps::tones().size(), 1u);
  EXPECT_EQ(ps::tones()[0].end_tick, 1001u);
  EXPECT_LE(reads_sounding(ps::tones()[0]), 101u);
}

TEST_F(TonesTest, ToneAcrossMidnightEndsAtTheTickChange) {
  ps::set_reads_per_tick(100);
  ps::set_clock(pc::ticks_per_day - 1);
  error_beep();
  ASSERT_EQ(ps::tones().size(), 2u);
  EXPECT_EQ(ps::tones()[0].end_tick, 0u);
  EXPECT_EQ(ps::tones()[1].end_tick, 1u);
  EXPECT_LE(reads_sounding(ps::tones()[1]), 101u);
}

TEST_F(TonesTest, ToneEndsWhenTheClockIsSetBack) {
  ps::set_reads_per_tick(100);
  ps::set_clock(50000);
  ps::set_clock_at_read(10, 20);  // someone sets the time back mid-tone
  blip();
  ASSERT_EQ(ps::tones().size(), 1u);
  EXPECT_EQ(ps::tones()[0].end_tick, 20u);
  EXPECT_LE(reads_sounding(ps::tones()[0]), 11u);
}

}  // namespace
