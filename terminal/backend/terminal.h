// The real PC: a terminal driven through terminfo. The program's main() is
// the only user; nothing else in the program knows it exists.
#pragma once

namespace pc::terminal {

// Checks that standard input and output are a terminal, takes it over (full
// screen, raw keys, signal handling) and installs the terminal backend.
// Returns 0 when the program can go on; otherwise an exit status, with the
// reason already written to standard error.
int start();

// Gives the terminal back as it was and replays what the program wrote on
// standard output and standard error while it was full screen. Safe to call
// more than once.
void stop();

}  // namespace pc::terminal
