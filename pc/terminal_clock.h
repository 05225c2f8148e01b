// The BIOS tick count of the real PC, worked out from the local time of day:
// 1193180 / 65536 ticks a second since midnight, and the midnight flag once
// for each change of day. The caller reads the clock and passes the time in.
#pragma once

#include <cstdint>

namespace pc::terminal {

// The ticks of a time of day given in microseconds since local midnight;
// never more than the ticks of one day less one.
uint32_t ticks_of_time_of_day(int64_t microseconds);

// Microseconds from a time of day to the start of its next tick.
int64_t microseconds_to_next_tick(int64_t microseconds);

// The day of the previous reading, for the midnight flag.
struct ClockDays {
  bool read_before = false;
  int64_t day = 0;
};

// True once for a reading whose day differs from the previous reading's.
bool midnight_passed(ClockDays& days, int64_t day);

}  // namespace pc::terminal
