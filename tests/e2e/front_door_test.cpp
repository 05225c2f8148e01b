// The README's first command, as a new user types it: `make run` in the
// source tree, in a terminal, shows the title screen, and Esc ends it with
// status 0. The release tree is the one `make test` has just built, so make
// finds everything in place and goes straight to the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "e2e_fixture.h"
#include "pty_terminal.h"

namespace {

// The first `name` on PATH that may be run, as a shell would find it.
std::string on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= directories.size();) {
    size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    const std::string candidate = directories.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

TEST(FrontDoor, MakeRunShowsTheTitleScreenAndEscLeavesWithStatusZero) {
  const std::string make = on_path("make");
  ASSERT_FALSE(make.empty()) << "make is not on PATH";

  e2e::PtyOptions options;
  options.program = make;
  options.arguments = {"--no-print-directory", "-C", OV5_SOURCE_DIR, "run",
                       "BUILD=" OV5_RELEASE_TREE};
  // The make that runs the tests must not hand its job server to this one.
  options.environment = {"MAKEFLAGS", "MFLAGS", "MAKELEVEL"};
  e2e::PtyTerminal term;
  ASSERT_TRUE(term.start(options)) << term.error();

  ASSERT_TRUE(e2e::wait_for_title(term, 60000)) << term.output() << "\n" << term.dump();
  ASSERT_TRUE(term.wait_quiet(50, e2e::step_ms));
  term.press(e2e::Key::Esc);
  ASSERT_TRUE(term.wait_exit(20000)) << term.dump();
  const auto status = term.exit_status();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->exited) << "signal " << status->signal;
  EXPECT_EQ(status->code, 0) << term.output();
}

}  // namespace
