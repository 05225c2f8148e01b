// Signals of the terminal backend. The handlers only raise a flag; the
// signals stay blocked while the program runs and are let in only while it
// waits (ppoll), so that a signal always wakes the wait and the program acts
// on it outside any handler. Crashes restore the terminal as well as can be
// done inside a handler.
#pragma once

#include <cstdint>

#include "terminal/backend/terminal_capture.h"

struct termios;

namespace pc::terminal {

// Installs the handlers of SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP,
// SIGCONT and SIGWINCH and blocks those signals. signals_restore gives back
// the dispositions and the mask.
bool signals_install();
void signals_restore();

// The next signal that arrived and was not yet taken, or 0.
int signals_take();

// The next of the signals that end the program (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT) that arrived and was not yet taken, or 0.
int signals_take_ending();

enum class WaitResult : uint8_t {
  Input,     // the terminal has bytes to read, or its end
  Signal,    // a signal arrived (signals_take says which)
  Captured,  // the program wrote on a captured stream: capture_drain takes it
  Gone,      // the terminal hung up, ended or failed
  Timeout,   // the time ran out
};

// Waits for input on fd (-1: none), output on the captured streams' pipes
// (as capture_descriptors gives them), a signal, or the time (negative: no
// limit).
WaitResult wait_for_input(int fd, const int (&captured)[captured_streams],
                          int64_t timeout_microseconds);

// Stops the process as SIGTSTP does by default, and returns once it is
// continued.
void stop_self();

// Ends the process by the signal, with its default action.
[[noreturn]] void end_by_signal(int signal_number);

// What a crash handler can do for the terminal: write the bytes that undo
// the full-screen modes and put the saved terminal modes back. Set before
// the first change to the terminal with the modes alone (reset_bytes null),
// again with the bytes once they are known, and with the modes alone once
// the full screen is undone.
void crash_restore_set(int fd, const char* reset_bytes, const termios* modes);
void crash_handlers_install();
void crash_handlers_restore();

// The restore that the crash handlers do; async-signal-safe.
void crash_restore();

}  // namespace pc::terminal
