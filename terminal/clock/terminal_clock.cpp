// Tick arithmetic of the terminal backend's BIOS clock. Integer arithmetic
// on microseconds: a day of them times the timer's clock still fits 64 bits.
#include "terminal/clock/terminal_clock.h"

#include "pc/pc.h"

namespace pc::terminal {
namespace {

constexpr int64_t microseconds_per_second = 1000000;
constexpr int64_t timer_divisor = 65536;  // the BIOS clock's channel 0 counts 65536 cycles a tick

}  // namespace

uint32_t ticks_of_time_of_day(int64_t microseconds) {
  if (microseconds < 0) microseconds = 0;
  const int64_t ticks =
      microseconds * pc::timer_clock_hz / (timer_divisor * microseconds_per_second);
  if (ticks >= static_cast<int64_t>(pc::ticks_per_day)) return pc::ticks_per_day - 1;
  return static_cast<uint32_t>(ticks);
}

int64_t microseconds_to_next_tick(int64_t microseconds) {
  if (microseconds < 0) microseconds = 0;
  const int64_t next = ticks_of_time_of_day(microseconds) + int64_t{1};
  // The first microsecond at which the count reaches `next`, rounded up.
  const int64_t per_tick_numerator = timer_divisor * microseconds_per_second;
  const int64_t at = (next * per_tick_numerator + pc::timer_clock_hz - 1) / pc::timer_clock_hz;
  return at > microseconds ? at - microseconds : 1;
}

int64_t clock_sleep_before_reading(ClockReadings& readings, int64_t microseconds) {
  constexpr int readings_taken_at_once = 2;
  const uint32_t ticks = ticks_of_time_of_day(microseconds);
  if (readings.read_before && ticks == readings.ticks) {
    if (readings.readings_of_tick >= readings_taken_at_once)
      return microseconds_to_next_tick(microseconds);
    ++readings.readings_of_tick;
    return 0;
  }
  readings.read_before = true;
  readings.ticks = ticks;
  readings.readings_of_tick = 1;
  return 0;
}

bool midnight_passed(ClockDays& days, int64_t day) {
  const bool passed = days.read_before && day != days.day;
  days.read_before = true;
  days.day = day;
  return passed;
}

}  // namespace pc::terminal
