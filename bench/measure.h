// What the benchmark reads of a program in its pseudo-terminal: the kernel's
// per-task counters, the answer to a key timed to its last byte, and the
// fewest bytes that could have told the terminal what a key changed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "e2e/pty_terminal.h"

namespace bench {

using Clock = std::chrono::steady_clock;

double milliseconds_between(Clock::time_point from, Clock::time_point to);

// Summed over every thread of the process.
struct TaskCounters {
  bool valid = false;
  uint64_t cpu_ns = 0;    // time on a processor (schedstat's first field)
  uint64_t switches = 0;  // voluntary and involuntary context switches: wake-ups
};
TaskCounters task_counters(pid_t pid);

// VmHWM, the peak resident set so far, in KiB; -1 when it cannot be read.
long peak_resident_kib(pid_t pid);

// Moves the program's output into the screen until none has come for
// quiet_ms after the last byte. The arrival time of that byte, or nothing
// when no byte came within first_byte_ms.
std::optional<Clock::time_point> wait_answer(e2e::PtyTerminal& terminal, int quiet_ms,
                                             int first_byte_ms);

// The screen as the emulated terminal shows it at one moment.
struct Snapshot {
  int rows = 0;
  int columns = 0;
  std::vector<e2e::Cell> cells;  // row by row
  e2e::CursorPosition cursor;
  const e2e::Cell& at(int row, int column) const { return cells[row * columns + column]; }
};
Snapshot snapshot(const e2e::VtScreen& screen);

// The fewest bytes a terminal needs to go from `before` to `after`: for
// each run of changed cells on a row, the cheapest cursor move to its
// start, then its cells as UTF-8 with one SGR wherever the attributes
// change along the run; then the move to where the cursor is shown and
// any change of its visibility. The counting is set out in RESULTS.md.
size_t lower_bound_bytes(const Snapshot& before, const Snapshot& after);

}  // namespace bench
