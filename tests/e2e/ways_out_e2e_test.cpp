// Ways out of the program in a pseudo-terminal, alone or under an
// interactive shell with job control: a signal that comes while the program
// is stopped acts as soon as it runs again; Ctrl-C and Ctrl-Z act at once
// however many keys the terminal holds ahead of them.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "pty_terminal.h"

namespace {

using e2e::Key;
using e2e::PtyOptions;
using e2e::PtyTerminal;
using e2e::start_ms;
using e2e::step_ms;

constexpr char prompt[] = "shell> ";

class WaysOut : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    // No core file for SIGQUIT.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
  }

  // The program's first page, with its picture all over the screen and the
  // cursor on the first setting.
  static void go_to_first_page(PtyTerminal& term) {
    ASSERT_TRUE(e2e::wait_for_title(term)) << term.dump();
    term.press(Key::Enter);
    ASSERT_TRUE(term.wait_for_screen_text("General Defaults", step_ms)) << term.dump();
    ASSERT_TRUE(term.wait_quiet(50, step_ms));
  }

  // The program run from an interactive bash, which gives it a process
  // group and the terminal as a job-control shell does.
  PtyOptions in_shell(PtyOptions o) const {
    o.program = "/bin/bash";
    o.arguments = {"--norc", "--noprofile", "-i"};
    o.environment.push_back(std::string("PS1=") + prompt);
    return o;
  }
  static void run_from_shell(PtyTerminal& term, const std::string& command) {
    ASSERT_TRUE(term.wait_for_screen_text(prompt, start_ms)) << term.dump();
    term.send(command + "\r");
    ASSERT_TRUE(e2e::wait_for_title(term)) << term.dump();
    ASSERT_TRUE(term.wait_quiet(50, step_ms));
  }
  static void suspend(PtyTerminal& term) {
    term.press_ctrl('z');
    ASSERT_TRUE(term.wait_for_screen_text("Stopped", step_ms)) << term.dump();
    ASSERT_TRUE(term.wait_quiet(50, step_ms));
  }
  // The shell's answer to `echo status=$?` after `command`, typed in one
  // line so that nothing of it can reach the program.
  static void expect_status(PtyTerminal& term, const std::string& command, int status) {
    term.send((command.empty() ? "" : command + "; ") + "echo status=$?\r");
    ASSERT_TRUE(term.wait_for_screen_text("status=" + std::to_string(status), step_ms))
        << command << "\n"
        << term.dump();
  }
  // The same for the program that was in the foreground: once the shell
  // shows its prompt again, what is typed is the shell's.
  static void expect_exit_status(PtyTerminal& term, int status) {
    ASSERT_TRUE(term.wait_until(
        [&] {
          const e2e::CursorPosition c = term.cursor();
          return c.column == static_cast<int>(sizeof prompt - 1) &&
                 term.row_text(c.row).compare(0, sizeof prompt - 1, prompt) == 0;
        },
        step_ms))
        << term.dump();
    ASSERT_NO_FATAL_FAILURE(expect_status(term, "", status));
  }
  static void end_shell(PtyTerminal& term) {
    term.send("exit\r");
    ASSERT_TRUE(term.wait_exit(step_ms)) << term.dump();
  }
};

// Ctrl-Z, then a signal to end from the shell, then `fg` (or the SIGCONT
// that bash sends with SIGTERM and SIGHUP to a stopped job): the program
// ends by that signal as soon as it runs again, instead of taking keys.
TEST_F(WaysOut, ASignalThatCameWhileStoppedActsWhenTheProgramRunsAgain) {
  const struct {
    const char* command;
    int status;  // -1: bash reports the job Terminated
  } cases[] = {
      {"kill -TERM $(jobs -p); fg", 128 + SIGTERM},
      {"kill -HUP $(jobs -p); fg", 128 + SIGHUP},
      {"kill -INT $(jobs -p); fg", 128 + SIGINT},
      {"kill -QUIT $(jobs -p); fg", 128 + SIGQUIT},
      // Continued in the background, where it would stop again for its
      // terminal (SIGTTOU) if it took it back.
      {"kill -TERM %1; while jobs %1 2>/dev/null | grep -q Stopped; do sleep 0.01; done; jobs", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    PtyTerminal term;
    ASSERT_TRUE(term.start(in_shell(options()))) << term.error();
    ASSERT_NO_FATAL_FAILURE(run_from_shell(term, e2e::ov5setup_path));
    ASSERT_NO_FATAL_FAILURE(suspend(term));
    // A line of its own: bash drops the rest of a line whose job ends by
    // SIGINT.
    term.send(std::string(c.command) + "\r");
    if (c.status >= 0) {
      ASSERT_NO_FATAL_FAILURE(expect_exit_status(term, c.status));
    } else {
      ASSERT_TRUE(term.wait_for_screen_text("Terminated", step_ms)) << term.dump();
    }
    EXPECT_FALSE(term.screen().alternate_screen());
    ASSERT_NO_FATAL_FAILURE(end_shell(term));
  }
}

// Keys typed far ahead (refused ones, each with its two tones, or a long
// paste) and then Ctrl-C: the program reads what the terminal has sent,
// sees the Ctrl-C, and ends by it, without serving the keys ahead first.
TEST_F(WaysOut, CtrlCActsAtOnceBehindKeysTypedAhead) {
  const struct {
    const char* what;
    size_t keys;
  } cases[] = {{"1,000 refused keys", 1000}, {"a paste of 100 kB", 100 * 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtyTerminal term;
    ASSERT_TRUE(term.start(options())) << term.error();
    ASSERT_NO_FATAL_FAILURE(go_to_first_page(term));
    term.press(Key::Esc);  // the quit question: every x is refused with its tones
    ASSERT_TRUE(term.wait_for_screen_text("Quit without saving?", step_ms)) << term.dump();
    ASSERT_TRUE(term.send_within(std::string(c.keys, 'x') + "\x03", step_ms))
        << "the program does not read what the terminal sends";
    ASSERT_TRUE(term.wait_exit(step_ms)) << "the Ctrl-C waits behind the keys\n" << term.dump();
    EXPECT_TRUE(term.exit_status()->signalled);
    EXPECT_EQ(term.exit_status()->signal, SIGINT);
    EXPECT_FALSE(term.screen().alternate_screen());
  }
}

// Ctrl-Z behind keys typed ahead stops the program at once; after `fg` the
// keys ahead are still there to be served, and Ctrl-C still acts at once.
TEST_F(WaysOut, CtrlZActsAtOnceBehindKeysTypedAhead) {
  PtyTerminal term;
  ASSERT_TRUE(term.start(in_shell(options()))) << term.error();
  ASSERT_NO_FATAL_FAILURE(run_from_shell(term, e2e::ov5setup_path));
  term.press(Key::Enter);
  ASSERT_TRUE(term.wait_for_screen_text("General Defaults", step_ms)) << term.dump();
  term.press(Key::Esc);
  ASSERT_TRUE(term.wait_for_screen_text("Quit without saving?", step_ms)) << term.dump();
  ASSERT_TRUE(term.send_within(std::string(1000, 'x') + "\x1a", step_ms));
  ASSERT_TRUE(term.wait_for_screen_text("Stopped", step_ms)) << "the Ctrl-Z waits\n" << term.dump();
  term.send("fg\r");
  ASSERT_TRUE(term.wait_for_screen_text("Quit without saving?", step_ms)) << term.dump();
  const int bells = term.bells();
  ASSERT_TRUE(term.wait_until([&] { return term.bells() > bells; }, step_ms))
      << "the keys typed ahead are refused in their turn";
  term.press_ctrl('c');
  ASSERT_NO_FATAL_FAILURE(expect_exit_status(term, 128 + SIGINT));
  ASSERT_NO_FATAL_FAILURE(end_shell(term));
}

}  // namespace
