// ov5setup crashed at every system call of a session in turn (SIGSEGV
// delivered by strace at that call): whenever the crash comes, from the
// first look at the terminal to the last undo at the exit, the terminal is
// left with the modes it had, on its normal screen, the cursor shown and
// the cursor keys in their normal mode.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "pty_terminal.h"
#include "support/strace_calls.h"

namespace {

using e2e::Key;
using e2e::PtyOptions;
using e2e::PtyTerminal;
using e2e::start_ms;
using e2e::step_ms;
constexpr char strace_path[] = "/usr/bin/strace";

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The last of the title screen's rows is on the terminal.
bool title_shown(const PtyTerminal& term) {
  return term.screen().contains(e2e::title_last_row);
}

// Esc at the title screen: the shortest whole session, start-up and exit.
void run_session(PtyTerminal& term) {
  term.wait_until([&] { return !term.running() || title_shown(term); }, start_ms);
  if (term.running() && title_shown(term)) {
    term.wait_quiet(30, step_ms);
    term.press(Key::Esc);
  }
  term.wait_exit(step_ms);
}

class CrashWalk : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    // No core file for each crash.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
  }

  PtyOptions under_strace(std::vector<std::string> strace_arguments) const {
    PtyOptions o = options();
    o.program = strace_path;
    strace_arguments.insert(strace_arguments.begin(), "-qq");
    strace_arguments.push_back(e2e::ov5setup_path);
    o.arguments = strace_arguments;
    // The sanitizers' leak check cannot run under a tracer, and their report
    // of each crash would only slow the walk.
    o.environment.push_back("ASAN_OPTIONS=detect_leaks=0:handle_segv=0");
    return o;
  }
};

TEST_F(CrashWalk, ACrashAtAnySystemCallOfASessionLeavesTheTerminalAsItWas) {
  if (access(strace_path, X_OK) != 0) GTEST_SKIP() << "strace is not installed";

  // The modes of a fresh terminal, as a program that changes nothing
  // leaves them.
  termios fresh{};
  {
    PtyTerminal term;
    PtyOptions o;
    o.program = "/bin/true";
    ASSERT_TRUE(term.start(o)) << term.error();
    ASSERT_TRUE(term.wait_exit(step_ms));
    ASSERT_TRUE(term.modes(fresh));
  }

  // Every call from the first look at the terminal to the end.
  const std::string log = directory() + "/trace.log";
  {
    PtyTerminal term;
    ASSERT_TRUE(term.start(under_strace({"-o", log}))) << term.error();
    run_session(term);
    ASSERT_TRUE(term.exit_status().has_value()) << term.dump();
    ASSERT_EQ(term.exit_status()->code, 0) << term.output();
  }
  const std::vector<SystemCall> calls = system_calls_in_log(log, "TCGETS");
  std::filesystem::remove(log);
  ASSERT_GT(calls.size(), 50u);

  int crashed = 0, broken = 0;
  for (const SystemCall& call : calls) {
    SCOPED_TRACE(call.name + " call " + std::to_string(call.nth));
    PtyTerminal term;
    std::vector<std::string> inject = {"-o", "/dev/null"};
    for (std::string& argument : strace_inject(call, "SIGSEGV")) inject.push_back(argument);
    ASSERT_TRUE(term.start(under_strace(inject))) << term.error();
    run_session(term);
    ASSERT_TRUE(term.exit_status().has_value()) << "still running\n" << term.dump();
    const e2e::ExitStatus status = *term.exit_status();
    if (status.signalled || status.code != 0) ++crashed;

    termios left{};
    ASSERT_TRUE(term.modes(left));
    const std::string& out = term.output();
    const size_t keypad_on = out.rfind("\x1b[?1h");
    const size_t keypad_off = out.rfind("\x1b[?1l");
    const bool keypad_normal = keypad_on == std::string::npos ||
                               (keypad_off != std::string::npos && keypad_off > keypad_on);
    const bool restored = same_modes(left, fresh) && !term.screen().alternate_screen() &&
                          term.cursor().visible && keypad_normal;
    if (!restored) ++broken;
    EXPECT_TRUE(same_modes(left, fresh)) << "the terminal's modes";
    EXPECT_FALSE(term.screen().alternate_screen());
    EXPECT_TRUE(term.cursor().visible);
    EXPECT_TRUE(keypad_normal) << "the cursor keys left in application mode";
  }
  std::printf("crash walk: %zu system calls, %d runs crashed, %d left the terminal broken\n",
              calls.size(), crashed, broken);
}

}  // namespace
