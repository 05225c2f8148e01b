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

// The readings of the tick count so far. A DOS program can only wait by
// reading the clock until it changes, so the backend sleeps through such a
// wait instead of spinning.
struct ClockReadings {
  bool read_before = false;
  uint32_t ticks = 0;
  int readings_of_tick = 0;
};

// How long to sleep before a reading of the clock at `microseconds` since
// midnight: 0 to take it at once, and then it is counted. The first two
// readings of a tick are taken at once: a wait's first reading comes right
// after the previous wait's last, in the tick that has just begun, and a
// tone must not lose that tick. A third reading of the same tick is the
// program waiting for the next one: sleep until then, read the time again
// and ask again.
int64_t clock_sleep_before_reading(ClockReadings& readings, int64_t microseconds);

// The day of the previous reading, for the midnight flag.
struct ClockDays {
  bool read_before = false;
  int64_t day = 0;
};

// True once for a reading whose day differs from the previous reading's.
bool midnight_passed(ClockDays& days, int64_t day);

}  // namespace pc::terminal
