// The end-to-end tests' own terminal: its end is known only once all the
// program wrote has been read, however the program ends and whatever it
// left behind on the terminal.
#include "pty_terminal.h"

#include <gtest/gtest.h>

#include <string>

#include "e2e_fixture.h"

namespace {

using e2e::PtyOptions;
using e2e::PtyTerminal;
using e2e::step_ms;

// A program that writes `count` bytes (NUL, which the screen ignores) on
// the terminal and ends at once, perhaps with a process started before it
// still holding the terminal.
PtyOptions writer(int count, bool leaves_a_process) {
  PtyOptions o;
  o.program = "/bin/sh";
  o.arguments = {"-c", std::string(leaves_a_process ? "sleep 600 & " : "") + "exec head -c " +
                           std::to_string(count) + " /dev/zero"};
  return o;
}

TEST(PtyTerminal, TheExitIsKnownOnlyWithEverythingWrittenRead) {
  for (const bool leaves_a_process : {false, true}) {
    SCOPED_TRACE(leaves_a_process ? "a process left holding the terminal" : "alone");
    for (int run = 0; run < 20; ++run) {
      PtyTerminal term;
      ASSERT_TRUE(term.start(writer(100000, leaves_a_process))) << term.error();
      ASSERT_TRUE(term.wait_exit(step_ms)) << "run " << run;
      ASSERT_TRUE(term.exit_status()->exited);
      EXPECT_EQ(term.exit_status()->code, 0);
      ASSERT_EQ(term.output().size(), 100000u) << "run " << run;
    }
  }
}

}  // namespace
