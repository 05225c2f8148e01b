// The terminal's BIOS clock with the time handed in: the console's tones
// timed by it last what their ticks say, and a wait sleeps instead of
// reading the clock over and over.
#include "terminal/clock/terminal_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/tones.h"
#include "pc/backend.h"
#include "pc/pc.h"
#include "profile/profile.h"

namespace {

using namespace pc::terminal;

// 65536 / 1193180 of a second.
constexpr double tick_us = 65536.0 * 1000000.0 / pc::timer_clock_hz;
// What whole microseconds and the cost of readings add to a tick.
constexpr double one_tick = 1.0 + 10 / tick_us;

// The terminal backend's clock over a simulated time of day: a reading
// costs a little time, a sleep passes the time asked for.
class SimulatedClock final : public pc::Backend {
 public:
  static constexpr int64_t reading_cost_us = 3;

  explicit SimulatedClock(int64_t start_us) : now_us(start_us) { pc::set_backend(this); }
  ~SimulatedClock() override { pc::set_backend(nullptr); }

  uint8_t video_mode() override { return 3; }
  bool key_waiting() override { return false; }
  uint16_t read_key() override { return 0; }

  uint32_t read_clock(bool& midnight) override {
    now_us += reading_cost_us;
    for (int64_t sleep = clock_sleep_before_reading(readings, now_us); sleep > 0;
         sleep = clock_sleep_before_reading(readings, now_us)) {
      now_us += sleep;
      ++sleeps;
    }
    ++readings_taken;
    midnight = false;
    return ticks_of_time_of_day(now_us);
  }

  void speaker_changed(bool sounding, uint16_t /*divisor*/) override {
    changes.push_back({sounding, now_us});
  }

  struct Change {
    bool sounding;
    int64_t at_us;
  };
  int64_t now_us;
  ClockReadings readings;
  int readings_taken = 0;
  int sleeps = 0;
  std::vector<Change> changes;

  // The tones so far, each as how long it sounded, in ticks.
  std::vector<double> tone_ticks() const {
    std::vector<double> out;
    for (size_t i = 0; i + 1 < changes.size(); i += 2)
      out.push_back(static_cast<double>(changes[i + 1].at_us - changes[i].at_us) / tick_us);
    return out;
  }
};

// Where in its tick the first tone starts, in microseconds after the change.
const int64_t phases_us[] = {0, 1, 20, 27000, 54000, 54900, 54920};
int64_t start_at(int64_t phase_us) {
  constexpr int64_t some_time_us = 1000000;
  return some_time_us + microseconds_to_next_tick(some_time_us) +
         phase_us;  // a tick's first microsecond
}

class TerminalClockTones : public ::testing::Test {
 protected:
  void SetUp() override { profile = Profile{}; }
};

TEST_F(TerminalClockTones, EachToneLastsItsTicks) {
  for (const int64_t phase : phases_us) {
    SimulatedClock clock(start_at(phase));
    error_beep();
    blip();
    const std::vector<double> ticks = clock.tone_ticks();
    ASSERT_EQ(ticks.size(), 3u);
    // The first tone ends at the first change of the count; the second,
    // begun right after that change, lasts very nearly one tick; the blip,
    // begun there too, ends at the next change.
    EXPECT_LE(ticks[0], one_tick) << "phase " << phase;
    EXPECT_GT(ticks[1], 0.99) << "phase " << phase;
    EXPECT_LE(ticks[1], one_tick) << "phase " << phase;
    EXPECT_GT(ticks[2], 0.99) << "phase " << phase;
    EXPECT_LE(ticks[2], one_tick) << "phase " << phase;
  }
}

TEST_F(TerminalClockTones, TenRefusedKeysTakeTwentyTicksWithoutSpinning) {
  for (const int64_t phase : phases_us) {
    SimulatedClock clock(start_at(phase));
    const int64_t start = clock.now_us;
    for (int i = 0; i < 10; ++i) error_beep();
    const double total_ticks = static_cast<double>(clock.now_us - start) / tick_us;
    EXPECT_LE(total_ticks, 20 * one_tick) << "phase " << phase;
    EXPECT_GT(total_ticks, 19.0) << "phase " << phase;
    // A tone reads the clock at most three times a tick, sleeping through
    // the rest of it.
    EXPECT_LE(clock.readings_taken, 3 * 20) << "phase " << phase;
    EXPECT_LE(clock.sleeps, 20) << "phase " << phase;
  }
}

TEST_F(TerminalClockTones, BackToBackBlipsEndATickApart) {
  SimulatedClock clock(start_at(27000));
  for (int i = 0; i < 5; ++i) blip();
  ASSERT_EQ(clock.changes.size(), 10u);
  // The first ends at the first change of the count, each after it a tick
  // later.
  for (size_t i = 3; i < clock.changes.size(); i += 2) {
    const double apart =
        static_cast<double>(clock.changes[i].at_us - clock.changes[i - 2].at_us) / tick_us;
    EXPECT_GT(apart, 0.99) << i / 2;
    EXPECT_LE(apart, one_tick) << i / 2;
  }
}

// The readings as the backend takes them: two of a tick at once, then a
// sleep to the next tick; a new tick starts the count again.
TEST(TerminalClock, ThirdReadingOfATickSleepsToTheNext) {
  ClockReadings readings;
  const int64_t at = 1000000;  // 18 ticks and a part
  const int64_t to_next = microseconds_to_next_tick(at);
  EXPECT_EQ(clock_sleep_before_reading(readings, at), 0);
  EXPECT_EQ(clock_sleep_before_reading(readings, at + 1), 0);
  EXPECT_EQ(clock_sleep_before_reading(readings, at + 2), to_next - 2);
  EXPECT_EQ(clock_sleep_before_reading(readings, at + 3), to_next - 3);  // a sleep cut short
  EXPECT_EQ(clock_sleep_before_reading(readings, at + to_next), 0);
  EXPECT_EQ(clock_sleep_before_reading(readings, at + to_next + 5), 0);
  EXPECT_GT(clock_sleep_before_reading(readings, at + to_next + 6), 0);
  // A clock set back, or the next day, is a new tick.
  EXPECT_EQ(clock_sleep_before_reading(readings, 0), 0);
}

}  // namespace
