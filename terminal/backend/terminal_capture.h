// What the program writes on standard output and standard error while the
// terminal is full screen: kept aside in two files of its own and written
// out, each to its own stream, once the terminal shows its normal screen.
#pragma once

namespace pc::terminal {

// Points descriptors 1 and 2 at capture files. False when they could not
// be made; the streams are then left as they were.
bool capture_start();

// Points 1 and 2 back and writes out what was captured. Safe to call twice.
void capture_stop();

// capture_stop for a crash handler: no stdio, async-signal-safe.
void capture_emergency_stop();

}  // namespace pc::terminal
