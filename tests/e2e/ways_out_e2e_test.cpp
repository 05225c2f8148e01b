// Every way out of the program in a pseudo-terminal, alone or under an
// interactive shell with job control: each leaves the terminal as the
// normal exit does, with and without an alternate screen, and puts the
// user's cursor style back; a signal that comes while the program is
// stopped acts as soon as it runs again; Ctrl-C and Ctrl-Z act at once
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

// How the program is left: Esc and Y, the normal exit; Ctrl-C typed; or a
// signal sent.
struct Way {
  const char* name;
  int signal_number;  // 0: Esc and Y; SIGINT: Ctrl-C typed
};
constexpr Way ways[] = {
    {"Esc and Y", 0},   {"Ctrl-C", SIGINT},   {"SIGTERM", SIGTERM},
    {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT},
};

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

  static void leave(PtyTerminal& term, const Way& way) {
    if (way.signal_number == 0) {
      term.press(Key::Esc);
      ASSERT_TRUE(term.wait_for_screen_text("Quit without saving?", step_ms)) << term.dump();
      term.type("y");
    } else if (way.signal_number == SIGINT) {
      term.press_ctrl('c');
    } else {
      term.send_signal(way.signal_number);
    }
    ASSERT_TRUE(term.wait_exit(step_ms)) << term.dump();
    const e2e::ExitStatus status = *term.exit_status();
    if (way.signal_number == 0) {
      EXPECT_TRUE(status.exited && status.code == 0);
    } else {
      EXPECT_TRUE(status.signalled);
      EXPECT_EQ(status.signal, way.signal_number);
    }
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

// On terminals with and without an alternate screen, in colour and
// without: every way out leaves a clear screen in the terminal's own
// colours with the cursor at the top left, for the shell to write on, as
// the normal exit does. (A last picture drawn from video memory after the
// backend is gone would even read the colour page of a monochrome display.)
TEST_F(WaysOut, EveryWayOutLeavesTheScreenAsTheNormalExitDoes) {
  const struct {
    const char* term;
    const char* variable;
  } terminals[] = {
      {"linux", nullptr}, {"ansi", nullptr},       {"vt100", nullptr},
      {"vt220", nullptr}, {"linux", "NO_COLOR=1"}, {"xterm-256color", nullptr},
  };
  for (const auto& t : terminals) {
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(t.term) + (t.variable ? std::string(" ") + t.variable : "") + ", " +
                   way.name);
      PtyOptions o = options();
      o.term = t.term;
      if (t.variable != nullptr) o.environment.push_back(t.variable);
      PtyTerminal term;
      ASSERT_TRUE(term.start(o)) << term.error();
      ASSERT_NO_FATAL_FAILURE(go_to_first_page(term));
      ASSERT_NO_FATAL_FAILURE(leave(term, way));
      for (int row = 0; row < 25; ++row) {
        ASSERT_EQ(term.row_text(row), std::string(80, ' ')) << term.dump();
        for (int column = 0; column < 80; ++column) {
          const e2e::Cell cell = term.cell(row, column);
          ASSERT_EQ(cell.background, e2e::default_colour) << row << "," << column;
          ASSERT_FALSE(cell.reverse) << row << "," << column;
        }
      }
      EXPECT_EQ(term.cursor().row, 0);
      EXPECT_EQ(term.cursor().column, 0);
      EXPECT_TRUE(term.cursor().visible);
      EXPECT_FALSE(term.screen().alternate_screen());
    }
  }
}

// Ctrl-Z on a terminal without an alternate screen: the shell gets a clear
// screen, not the page with its cursor in the midst, and `fg` brings the
// picture back.
TEST_F(WaysOut, CtrlZWithoutAnAlternateScreenLeavesItClearUntilFg) {
  for (const char* type : {"linux", "vt220"}) {
    SCOPED_TRACE(type);
    PtyOptions o = in_shell(options());
    o.term = type;
    PtyTerminal term;
    ASSERT_TRUE(term.start(o)) << term.error();
    ASSERT_NO_FATAL_FAILURE(run_from_shell(term, e2e::ov5setup_path));
    term.press(Key::Enter);
    ASSERT_TRUE(term.wait_for_screen_text("General Defaults", step_ms)) << term.dump();
    ASSERT_NO_FATAL_FAILURE(suspend(term));
    EXPECT_FALSE(term.screen().contains("General Defaults")) << term.dump();
    EXPECT_FALSE(term.screen().contains("<F10>")) << term.dump();
    EXPECT_EQ(term.cell(term.cursor().row, 0).background, e2e::default_colour);

    term.send("fg\r");
    ASSERT_TRUE(term.wait_for_screen_text("General Defaults", step_ms)) << term.dump();
    ASSERT_TRUE(term.wait_for_screen_text("<F10>", step_ms)) << term.dump();
    EXPECT_FALSE(term.screen().contains("Stopped")) << "the whole picture again";
    term.press(Key::Esc);
    ASSERT_TRUE(term.wait_for_screen_text("Quit without saving?", step_ms)) << term.dump();
    term.type("y");
    ASSERT_NO_FATAL_FAILURE(expect_exit_status(term, 0));
    ASSERT_NO_FATAL_FAILURE(end_shell(term));
  }
}

// Ctrl-Z, then a signal to end from the shell, then `fg` (or the SIGCONT
// that bash sends with SIGTERM and SIGHUP to a stopped job): the program
// ends by that signal as soon as it runs again, instead of taking keys.
TEST_F(WaysOut, ASignalThatCameWhileStoppedActsWhenTheProgramRunsAgain) {
  const struct {
    const char* command;
    int status;  // of the last command, as the shell reports it
  } cases[] = {
      {"kill -TERM $(jobs -p); fg", 128 + SIGTERM},
      {"kill -HUP $(jobs -p); fg", 128 + SIGHUP},
      {"kill -INT $(jobs -p); fg", 128 + SIGINT},
      {"kill -QUIT $(jobs -p); fg", 128 + SIGQUIT},
      // Continued in the background, where it would stop again for its
      // terminal (SIGTTOU) if it took it back: `wait` then says 128 + 22.
      // bash's own SIGCONT leaves the job marked stopped until it hears of
      // it, and `wait` would answer for a stopped job at once; a SIGCONT
      // sent by `kill` marks it running there and then.
      {"kill -TERM %1; kill -CONT %1; wait %1", 128 + SIGTERM},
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
    ASSERT_NO_FATAL_FAILURE(expect_exit_status(term, c.status));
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

// A user whose cursor is a blinking bar (DECSCUSR 5) gets it back on every
// way out: the program asks the terminal for the style at start and puts
// that one back, not a fixed shape of its own.
TEST_F(WaysOut, TheUsersCursorStyleComesBackOnEveryWayOut) {
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    PtyOptions o = options();
    o.program = "/bin/sh";
    o.arguments = {"-c", "printf '\\033[5 q'; exec \"$0\"", e2e::ov5setup_path};
    PtyTerminal term;
    ASSERT_TRUE(term.start(o)) << term.error();
    ASSERT_NO_FATAL_FAILURE(go_to_first_page(term));
    EXPECT_NE(term.screen().cursor_style(), 5) << "the program's own shape meanwhile";
    ASSERT_NO_FATAL_FAILURE(leave(term, way));
    EXPECT_EQ(term.screen().cursor_style(), 5);
  }

  // Stopped, the shell has the user's cursor; at fg the program's again.
  PtyTerminal term;
  ASSERT_TRUE(term.start(in_shell(options()))) << term.error();
  ASSERT_NO_FATAL_FAILURE(
      run_from_shell(term, "printf '\\033[3 q'; " + std::string(e2e::ov5setup_path)));
  EXPECT_EQ(term.screen().cursor_style(), 4) << "the title's underline, steady";
  ASSERT_NO_FATAL_FAILURE(suspend(term));
  EXPECT_EQ(term.screen().cursor_style(), 3);
  term.send("fg\r");
  ASSERT_TRUE(term.wait_until([&] { return term.screen().cursor_style() == 4; }, step_ms));
  term.press(Key::Esc);
  ASSERT_NO_FATAL_FAILURE(expect_exit_status(term, 0));
  EXPECT_EQ(term.screen().cursor_style(), 3);
  ASSERT_NO_FATAL_FAILURE(end_shell(term));
}

// A terminal that does not answer the question: the first frame comes all
// the same, and the exit asks for the terminal's own configured style
// (DECSCUSR 0), never terminfo's fixed steady block.
TEST_F(WaysOut, WithoutAnAnswerTheTerminalsOwnCursorStyleComesBack) {
  PtyOptions o = options();
  o.answer_queries = false;
  PtyTerminal term;
  ASSERT_TRUE(term.start(o)) << term.error();
  ASSERT_NO_FATAL_FAILURE(go_to_first_page(term));
  ASSERT_NO_FATAL_FAILURE(leave(term, ways[0]));
  const std::string& out = term.output();
  const std::string after = out.substr(out.rfind(e2e::alternate_off));
  EXPECT_NE(after.find("\x1b[0 q"), std::string::npos) << testing::PrintToString(after);
  EXPECT_EQ(after.find("\x1b[2 q"), std::string::npos) << testing::PrintToString(after);

  // A terminal without cursor styles is asked nothing.
  PtyTerminal linux_console;
  o.term = "linux";
  ASSERT_TRUE(linux_console.start(o)) << linux_console.error();
  ASSERT_NO_FATAL_FAILURE(go_to_first_page(linux_console));
  EXPECT_EQ(linux_console.output().find("\x1bP"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(leave(linux_console, ways[0]));
}

}  // namespace
