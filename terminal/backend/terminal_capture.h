// What the program writes on standard output and standard error while the
// terminal is full screen: kept aside in the program's own memory and
// written out, each to its own stream, once the terminal shows its normal
// screen.
#pragma once

namespace pc::terminal {

// Points descriptors 1 and 2 at pipes of the program's own. False when they
// could not be made; the streams are then left as they were.
bool capture_start();

// Points 1 and 2 back and writes out what was captured. Safe to call twice.
void capture_stop();

// capture_stop for a crash handler: no stdio, no allocation,
// async-signal-safe.
void capture_emergency_stop();

// The pipes' ends to read, for a wait to watch: -1 each while nothing is
// captured. When one is ready, capture_drain moves what it holds into
// memory, so that the program's writes never fill it.
constexpr int captured_streams = 2;
void capture_descriptors(int (&fds)[captured_streams]);
void capture_drain();

}  // namespace pc::terminal
