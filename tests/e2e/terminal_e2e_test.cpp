// The program as a user meets it: ov5setup of this build in an 80 x 25
// pseudo-terminal seen through an emulated xterm. The title screen, the ways
// out and what each leaves on the terminal, a terminal too small, a terminal
// that goes away, keys that only a raw terminal delivers, the keypad, keys
// the PC cannot type, the bell, the monochrome and ASCII terminals, and no
// byte of video memory ever acting as a control character on the user's
// terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "output_check.h"
#include "profile/profile.h"
#include "profile/writer.h"
#include "pty_terminal.h"

namespace {

using e2e::alternate_off;
using e2e::alternate_on;
using e2e::Key;
using e2e::PtyOptions;
using e2e::PtyTerminal;
using e2e::start_ms;
using e2e::step_ms;
using Clock = std::chrono::steady_clock;

// The whole title screen is on the terminal: its last row, then the cursor
// where the title puts it, and nothing more on the way.
bool title_shown(PtyTerminal& term) {
  return e2e::wait_for_title(term) &&
         term.wait_until([&] { return term.cursor().row == 20 && term.cursor().column == 39; },
                         step_ms) &&
         term.wait_quiet(50, step_ms);
}

constexpr char strace_path[] = "/usr/bin/strace";

// The program under strace, its calls logged as the arguments say.
PtyOptions under_strace(PtyOptions o, std::vector<std::string> strace_arguments) {
  o.program = strace_path;
  strace_arguments.insert(strace_arguments.begin(), "-qq");
  strace_arguments.push_back(e2e::ov5setup_path);
  o.arguments = strace_arguments;
  o.environment.push_back("ASAN_OPTIONS=detect_leaks=0");  // no leak check under a tracer
  return o;
}

// A wait of the program for its terminal (ppoll) as strace logs it.
struct Wait {
  long timeout_us;  // the time it asked for; -1: none
  bool timed_out;
  std::string line;
};

// The waits logged after the first line that starts with `from` ("": all).
std::vector<Wait> waits_after(const std::string& log_path, const std::string& from) {
  std::ifstream log(log_path);
  std::vector<Wait> waits;
  bool in = from.empty();
  for (std::string line; std::getline(log, line);) {
    if (!in) {
      in = line.rfind(from, 0) == 0;
      continue;
    }
    if (line.rfind("ppoll(", 0) != 0) continue;
    Wait wait{-1, line.find("= 0 (Timeout)") != std::string::npos, line};
    long seconds = 0, nanoseconds = 0;
    const size_t limit = line.find("{tv_sec=");
    if (limit != std::string::npos &&
        std::sscanf(line.c_str() + limit, "{tv_sec=%ld, tv_nsec=%ld}", &seconds, &nanoseconds) == 2)
      wait.timeout_us = seconds * 1000000 + nanoseconds / 1000;
    waits.push_back(wait);
  }
  return waits;
}

class Terminal : public e2e::ProgramTest {
 protected:
  // Starts the program and waits for the title screen.
  void start_at_title(PtyOptions o) {
    ASSERT_TRUE(term_.start(o)) << term_.error();
    ASSERT_TRUE(title_shown(term_)) << term_.dump();
  }
  void start_at_title() { start_at_title(options()); }

  // A program of its own, sent the signal once its title screen shows.
  void signal_at_title(PtyTerminal& term, int signal_number) const {
    ASSERT_TRUE(term.start(options()));
    ASSERT_TRUE(title_shown(term));
    term.send_signal(signal_number);
  }

  // Any key but Esc at the title leads to the first page.
  void go_to_first_page() {
    term_.press(Key::Enter);
    ASSERT_TRUE(term_.wait_for_screen_text("General Defaults", step_ms)) << term_.dump();
    ASSERT_TRUE(term_.wait_quiet(100, step_ms));
  }

  // Esc on the first page: the quit question on row 24.
  void go_to_quit_question() {
    ASSERT_NO_FATAL_FAILURE(start_at_title());
    ASSERT_NO_FATAL_FAILURE(go_to_first_page());
    term_.press(Key::Esc);
    ASSERT_TRUE(term_.wait_for_text(24, 19, "Do you want to Quit", step_ms)) << term_.dump();
  }

  bool file_exists(const char* name) const {
    return std::filesystem::exists(std::filesystem::path(directory()) / name);
  }

  // The full screen was left last: the alternate screen is off, as the
  // output says and as the emulated terminal shows, and the cursor shows.
  void expect_terminal_restored() const {
    const std::string& out = term_.output();
    const size_t on = out.rfind(alternate_on);
    const size_t off = out.rfind(alternate_off);
    ASSERT_NE(on, std::string::npos);
    ASSERT_NE(off, std::string::npos) << "the alternate screen is never left";
    EXPECT_GT(off, on);
    EXPECT_FALSE(term_.screen().alternate_screen());
    EXPECT_TRUE(term_.cursor().visible);
    const size_t keypad_off = out.rfind("\x1b[?1l");
    EXPECT_NE(keypad_off, std::string::npos);
    EXPECT_GT(keypad_off, out.rfind("\x1b[?1h")) << "the cursor keys are back in normal mode";
  }

  PtyOptions under_strace(std::vector<std::string> strace_arguments) const {
    return ::under_strace(options(), std::move(strace_arguments));
  }

  PtyTerminal term_;
};

// The state of a process as /proc shows it: R running, S sleeping, T
// stopped; 0 when it cannot be read.
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t end_of_name = line.rfind(')');
  return end_of_name == std::string::npos || end_of_name + 2 >= line.size() ? 0
                                                                            : line[end_of_name + 2];
}

// CPU time of a process so far, in clock ticks.
long cpu_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t end_of_name = line.rfind(')');
  if (end_of_name == std::string::npos) return -1;
  std::istringstream fields(line.substr(end_of_name + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

TEST_F(Terminal, TitleScreenAtColumnEightInLightGreyOnBlack) {
  start_at_title();
  EXPECT_EQ(term_.text(0, 0, 8), "        ");
  EXPECT_EQ(term_.text(0, 8, 62), "╔══╗ ╔══════════════════════════════════════════════════╗ ╔══╗");
  EXPECT_EQ(term_.text(5, 8, 62), "║                       O R V A N T A                        ║");
  EXPECT_EQ(term_.text(24, 8, 62),
            "╚══╝ ╚══════════════════════════════════════════════════╝ ╚══╝");
  for (const auto& [row, column] : {std::pair{0, 8}, std::pair{5, 40}, std::pair{24, 79}}) {
    const e2e::Cell cell = term_.cell(row, column);
    EXPECT_EQ(cell.foreground, 7) << row << "," << column;
    EXPECT_EQ(cell.background, 0) << row << "," << column;
    EXPECT_FALSE(cell.bold);
  }
  const e2e::CursorPosition cursor = term_.cursor();
  EXPECT_EQ(cursor.row, 20);
  EXPECT_EQ(cursor.column, 39);
  EXPECT_TRUE(cursor.visible);
  EXPECT_TRUE(term_.screen().alternate_screen());
}

TEST_F(Terminal, EscAtTheTitleEndsWithStatusZeroAndTheTerminalRestored) {
  start_at_title();
  term_.press(Key::Esc);
  ASSERT_TRUE(term_.wait_exit(step_ms)) << term_.dump();
  ASSERT_TRUE(term_.exit_status()->exited);
  EXPECT_EQ(term_.exit_status()->code, 0);
  expect_terminal_restored();
  EXPECT_FALSE(file_exists("OV5.PRO"));
}

// A lone Esc is the key once the escape delay has passed on the program's
// own clock: the waits it asks the kernel for after reading the Esc, as
// strace shows them, are no longer than the delay (ncurses would wait a
// whole second for the rest of a sequence), and the one that runs out ends
// the program. ESCDELAY sets a longer delay.
TEST_F(Terminal, ALoneEscIsRecognisedAtOnceUnlessTheUserSetsTheDelay) {
  if (access(strace_path, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const struct {
    const char* escdelay;  // nullptr: the default
    long longest_wait_us;
  } cases[] = {{nullptr, 25000}, {"600", 600000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.escdelay != nullptr ? c.escdelay : "default");
    const std::string log = directory() + "/waits.log";
    PtyOptions o = under_strace({"-e", "trace=read,ppoll", "-o", log});
    if (c.escdelay != nullptr) o.environment.push_back(std::string("ESCDELAY=") + c.escdelay);
    PtyTerminal term;
    ASSERT_TRUE(term.start(o)) << term.error();
    ASSERT_TRUE(title_shown(term)) << term.dump();
    const Clock::time_point sent = Clock::now();
    term.press(Key::Esc);
    ASSERT_TRUE(term.wait_exit(step_ms)) << term.dump();
    EXPECT_EQ(term.exit_status()->code, 0);
    if (c.escdelay != nullptr) {  // a wait never ends early, however busy the machine
      EXPECT_GE(Clock::now() - sent, std::chrono::microseconds(c.longest_wait_us - 50000));
    }

    const std::vector<Wait> after = waits_after(log, "read(0, \"\\33\", ");
    ASSERT_FALSE(after.empty()) << "no wait after the Esc was read";
    for (const Wait& wait : after) {
      EXPECT_GE(wait.timeout_us, 0) << wait.line;
      EXPECT_LE(wait.timeout_us, c.longest_wait_us) << wait.line;
    }
    EXPECT_TRUE(after.back().timed_out) << after.back().line;
  }
}

TEST_F(Terminal, CtrlCEndsByTheInterruptSignalWithoutSaving) {
  start_at_title();
  go_to_first_page();
  term_.send("\x03");
  ASSERT_TRUE(term_.wait_exit(step_ms)) << term_.dump();
  ASSERT_TRUE(term_.exit_status()->signalled);
  EXPECT_EQ(term_.exit_status()->signal, SIGINT);
  expect_terminal_restored();
  EXPECT_FALSE(file_exists("OV5.PRO"));
}

TEST_F(Terminal, TerminationSignalsRestoreTheTerminal) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    PtyTerminal term;
    ASSERT_NO_FATAL_FAILURE(signal_at_title(term, signal_number));
    ASSERT_TRUE(term.wait_exit(step_ms));
    ASSERT_TRUE(term.exit_status()->signalled);
    EXPECT_EQ(term.exit_status()->signal, signal_number);
    EXPECT_FALSE(term.screen().alternate_screen());
    EXPECT_TRUE(term.cursor().visible);
  }
}

// On vt100 the reset is padded ("$<2>" in its strings): the crash handler
// sends those delays as delays, never as text on the user's screen.
TEST_F(Terminal, ACrashRestoresTheTerminal) {
  for (const char* type : {"xterm-256color", "vt100"}) {
    for (const int signal_number : {SIGSEGV, SIGABRT}) {
      SCOPED_TRACE(std::string(type) + " " + std::to_string(signal_number));
      PtyTerminal term;
      PtyOptions o = options();
      o.term = type;
      ASSERT_TRUE(term.start(o));
      ASSERT_TRUE(title_shown(term)) << term.dump();
      term.send_signal(signal_number);
      ASSERT_TRUE(term.wait_exit(start_ms));
      // Ended by the signal, or by a sanitizer's report of it.
      const e2e::ExitStatus status = *term.exit_status();
      EXPECT_TRUE(status.signalled || status.code != 0);
      EXPECT_FALSE(term.screen().alternate_screen());
      EXPECT_TRUE(term.cursor().visible);
      EXPECT_EQ(term.output().find("$<"), std::string::npos) << "padding sent as text";
    }
  }
}

TEST_F(Terminal, ASmallTerminalShowsANoticeUntilItIsLargeEnough) {
  PtyOptions o = options();
  o.rows = 20;
  o.columns = 70;
  ASSERT_TRUE(term_.start(o)) << term_.error();
  ASSERT_TRUE(term_.wait_for_screen_text("80 x 24", start_ms)) << term_.dump();
  EXPECT_TRUE(term_.screen().contains("Ctrl-C")) << "it says how to leave";
  EXPECT_FALSE(term_.screen().contains("╔══╗"));

  term_.resize(25, 80);
  ASSERT_TRUE(term_.wait_for_text(0, 8, "╔══╗", step_ms)) << term_.dump();
  ASSERT_TRUE(term_.wait_for_text(24, 8, "╚══╝", step_ms)) << term_.dump();
  EXPECT_FALSE(term_.screen().contains("80 x 24"));

  term_.resize(23, 80);  // one row short of the smallest
  ASSERT_TRUE(term_.wait_for_screen_text("80 x 24", step_ms)) << term_.dump();
  term_.resize(31, 100);  // larger: the screen centred, the rest blank
  ASSERT_TRUE(term_.wait_for_text(3, 18, "╔══╗", step_ms)) << term_.dump();
  ASSERT_TRUE(term_.wait_quiet(100, step_ms));
  EXPECT_EQ(term_.text(3, 0, 18), std::string(18, ' '));
  EXPECT_EQ(term_.text(3, 80, 20), std::string(20, ' '));
  EXPECT_EQ(term_.text(2, 0, 100), std::string(100, ' '));
  EXPECT_EQ(term_.text(28, 0, 100), std::string(100, ' '));
  EXPECT_EQ(term_.cell(3, 0).background, e2e::default_colour);
}

// Behind the notice no key reaches the program: each rings the bell, and
// nothing the user cannot see is changed or saved.
TEST_F(Terminal, KeysBehindTheNoticeAreRefusedWithTheBell) {
  PtyOptions o = options();
  o.rows = 20;
  o.columns = 70;
  ASSERT_TRUE(term_.start(o)) << term_.error();
  ASSERT_TRUE(term_.wait_for_screen_text("80 x 24", start_ms)) << term_.dump();
  const int bells = term_.bells();
  for (const char* key : {"x", " ", "\x1b[21~", "y", "\r"}) {
    term_.send(key);
    ASSERT_TRUE(term_.wait_quiet(60, step_ms));
  }
  ASSERT_TRUE(term_.wait_until([&] { return term_.bells() >= bells + 5; }, step_ms))
      << term_.bells() - bells << " bells";
  EXPECT_TRUE(term_.running());
  term_.resize(25, 80);
  ASSERT_TRUE(term_.wait_for_text(0, 8, "╔══╗", step_ms)) << "still at the title\n" << term_.dump();
  EXPECT_FALSE(file_exists("OV5.PRO"));
  term_.send("\x03");  // Ctrl-C still leaves
  ASSERT_TRUE(term_.wait_exit(step_ms));
}

// A hang-up ends the program by SIGHUP without saving, and it is acted on
// as it comes: the wait it wakes from has no time limit (so no periodic look
// found it), and that wait is the program's last.
TEST_F(Terminal, AHangupEndsTheProgramAsItComes) {
  start_at_title();
  go_to_first_page();
  term_.hangup();
  ASSERT_TRUE(term_.wait_exit(step_ms));
  EXPECT_TRUE(term_.exit_status()->signalled);
  EXPECT_EQ(term_.exit_status()->signal, SIGHUP);
  EXPECT_FALSE(file_exists("OV5.PRO"));

  if (access(strace_path, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const std::string log = directory() + "/waits.log";
  PtyTerminal traced;
  ASSERT_TRUE(traced.start(under_strace({"-e", "trace=read,ppoll", "-o", log})));
  ASSERT_TRUE(title_shown(traced)) << traced.dump();
  traced.hangup();
  ASSERT_TRUE(traced.wait_exit(step_ms));
  const std::vector<Wait> waits = waits_after(log, "");
  ASSERT_FALSE(waits.empty());
  const Wait& last = waits.back();
  EXPECT_EQ(last.timeout_us, -1) << last.line;
  EXPECT_NE(last.line.find("{fd=0, revents="), std::string::npos) << "woken by the terminal\n"
                                                                  << last.line;
  EXPECT_FALSE(file_exists("OV5.PRO"));
}

// Stopped and continued by another program (kill -STOP, kill -CONT), not by
// Ctrl-Z: whatever was written on the terminal meanwhile is painted over
// with the program's screen as soon as it runs again.
TEST_F(Terminal, AStopAndContinueFromOutsidePaintTheScreenAgain) {
  start_at_title();
  term_.send_signal(SIGSTOP);
  ASSERT_TRUE(term_.wait_until([&] { return process_state(term_.pid()) == 'T'; }, step_ms));
  {
    const int other = open(term_.device_name().c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(other, 0) << term_.device_name();
    const std::string message = "\x1b[H\x1b[2Janother program was here";
    ASSERT_EQ(write(other, message.data(), message.size()), static_cast<ssize_t>(message.size()));
    close(other);
  }
  ASSERT_TRUE(term_.wait_for_screen_text("another program was here", step_ms)) << term_.dump();
  term_.send_signal(SIGCONT);
  ASSERT_TRUE(e2e::wait_for_title(term_, step_ms)) << "not painted again\n" << term_.dump();
  ASSERT_TRUE(term_.wait_for_text(0, 8, "╔══╗", step_ms)) << term_.dump();
  EXPECT_FALSE(term_.screen().contains("another program")) << term_.dump();
  term_.press(Key::Esc);
  ASSERT_TRUE(term_.wait_exit(step_ms)) << term_.dump();
  EXPECT_EQ(term_.exit_status()->code, 0);
}

TEST_F(Terminal, StandardInputOrOutputNotATerminalIsRefused) {
  for (const bool input : {true, false}) {
    SCOPED_TRACE(input ? "standard input" : "standard output");
    PtyTerminal term;
    PtyOptions o = options();
    o.stdin_not_terminal = input;
    o.stdout_not_terminal = !input;
    ASSERT_TRUE(term.start(o));
    ASSERT_TRUE(term.wait_exit(start_ms));
    ASSERT_TRUE(term.exit_status()->exited);
    EXPECT_EQ(term.exit_status()->code, 2);
    EXPECT_NE(term.output().find("ov5setup: standard input and output must be a terminal"),
              std::string::npos)
        << testing::PrintToString(term.output());
    EXPECT_EQ(term.output().find(alternate_on), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(directory())) << "no file is opened";
  }
}

// A terminal that cannot be drawn on is refused before anything is sent:
// two lines of at most 80 columns, the cause and what to do, and status 2.
// TERM's value is shown with its control bytes escaped, and cut short where
// it would not fit.
TEST_F(Terminal, ATerminalThatCannotBeDrawnOnIsRefusedWithTheCauseAndTheFix) {
  const std::string fix =
      "set TERM to the terminal's type, e.g. TERM=xterm-256color; toe -a lists them";
  const std::string long_name(60, 'x');
  const struct {
    const char* name;
    std::string term;  // "-": TERM unset
    std::string cause;
  } cases[] = {
      {"unset", "-", "ov5setup: TERM is not set, so the type of the terminal is not known;"},
      {"empty", "", "ov5setup: TERM is not set, so the type of the terminal is not known;"},
      {"unknown", "xterm-nonexistent",
       "ov5setup: no terminfo entry for TERM=\"xterm-nonexistent\";"},
      {"escape bytes", "\x1b[2J\x1b]0;x\x07\\\"\xc2\x9b",
       "ov5setup: no terminfo entry for TERM=\"\\x1b[2J\\x1b]0;x\\x07\\x5c\\x22\\xc2\\x9b\";"},
      {"too long", long_name,
       "ov5setup: no terminfo entry for TERM=\"" + std::string(37, 'x') + "...\";"},
      {"dumb", "dumb", "ov5setup: TERM=\"dumb\" cannot place the cursor or clear the screen;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyTerminal term;
    PtyOptions o = options();
    if (c.term == "-")
      o.environment.push_back("TERM");
    else
      o.term = c.term;
    ASSERT_TRUE(term.start(o));
    ASSERT_TRUE(term.wait_exit(start_ms));
    ASSERT_TRUE(term.exit_status()->exited);
    EXPECT_EQ(term.exit_status()->code, 2);
    // The pseudo-terminal turns each newline into CR LF.
    EXPECT_EQ(term.output(), c.cause + "\r\n" + fix + "\r\n");
    for (size_t start = 0, end; (end = term.output().find("\r\n", start)) != std::string::npos;
         start = end + 2)
      EXPECT_LE(end - start, 80u) << "a line wider than the terminal";
  }
}

TEST_F(Terminal, WaitingForAKeyCostsNoProcessor) {
  start_at_title();
  ASSERT_TRUE(term_.wait_quiet(200, step_ms));
  const long before = cpu_ticks(term_.pid());
  ASSERT_GE(before, 0);
  term_.wait_quiet(1000, 2000);
  const long after = cpu_ticks(term_.pid());
  EXPECT_LE(after - before, 2) << "clock ticks of processor time in a second of waiting";
}

// A key typed alone costs the process three system calls: the wait that
// wakes for it, its read and the one write of the screen brought up to date.
TEST_F(Terminal, ATypedKeyCostsTheWaitItsReadAndOneWrite) {
  if (access(strace_path, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const std::string log = directory() + "/calls.log";
  ASSERT_NO_FATAL_FAILURE(start_at_title(under_strace({"-o", log})));
  ASSERT_NO_FATAL_FAILURE(go_to_first_page());
  constexpr int keys = 10;  // Down through the first page's settings
  for (int i = 0; i < keys; ++i) {
    // Each key alone: the next is typed once the program has written its
    // answer to this one.
    const size_t written = term_.output().size();
    term_.press(Key::Down);
    ASSERT_TRUE(term_.wait_until([&] { return term_.output().size() > written; }, step_ms));
  }
  term_.press(Key::Esc);
  ASSERT_TRUE(term_.wait_for_text(24, 19, "Do you want to Quit", step_ms)) << term_.dump();
  term_.send("y");
  ASSERT_TRUE(term_.wait_exit(step_ms));

  // From the read of the first Down to the read of the Esc: each key's
  // read and write, and the wait for the next.
  std::ifstream calls(log);
  std::vector<std::string> window;
  bool in = false;
  for (std::string line; std::getline(calls, line);) {
    if (line.rfind("read(0, \"\\33OB\"", 0) == 0) in = true;
    if (line.rfind("read(0, \"\\33\", ", 0) == 0) break;
    if (in) window.push_back(line);
  }
  const auto named = [&](const char* name) {
    return std::count_if(window.begin(), window.end(),
                         [&](const std::string& line) { return line.rfind(name, 0) == 0; });
  };
  std::string listed;
  for (const std::string& line : window) listed += line.substr(0, 60) + "\n";
  EXPECT_EQ(window.size(), 3u * keys) << listed;
  EXPECT_EQ(named("read("), keys) << listed;
  EXPECT_EQ(named("write("), keys) << listed;
  EXPECT_EQ(named("ppoll("), keys) << listed;
}

TEST_F(Terminal, CtrlSAndCtrlQReachTheProgram) {
  start_at_title();
  go_to_first_page();
  term_.send("\x13");  // Ctrl-S: would stop the output with flow control on
  term_.send("\x11");  // Ctrl-Q: the quit question
  ASSERT_TRUE(term_.wait_for_text(24, 19, "Do you want to Quit without saving? [Y/N] Y", step_ms))
      << term_.dump();
  term_.send("y");
  ASSERT_TRUE(term_.wait_exit(step_ms));
  EXPECT_EQ(term_.exit_status()->code, 0);
}

TEST_F(Terminal, UnknownEscapeSequencesAndCtrlLAreNoKeys) {
  start_at_title();
  term_.send("\x1b[99~");  // no key of any terminal: swallowed whole
  term_.send("\x1b[200~");
  ASSERT_TRUE(term_.wait_quiet(300, step_ms));
  const size_t before_redraw = term_.output().size();
  term_.send("\x0c");  // Ctrl-L paints the terminal again
  ASSERT_TRUE(term_.wait_quiet(300, step_ms));
  EXPECT_GT(term_.output().size(), before_redraw + 1000) << "the whole screen again";
  EXPECT_TRUE(term_.running());
  EXPECT_EQ(term_.text(0, 8, 4), "╔══╗") << "still at the title: no key arrived\n" << term_.dump();
  EXPECT_EQ(term_.text(20, 0, 80),
            std::string(8, ' ') + "║" + std::string(60, ' ') + "║" + std::string(10, ' '))
      << "and no character was typed anywhere";
}

TEST_F(Terminal, EveryToneRingsTheBell) {
  go_to_quit_question();
  const int bells = term_.bells();
  term_.send("x");  // refused: the two tones of the error beep
  ASSERT_TRUE(term_.wait_until([&] { return term_.bells() == bells + 2; }, step_ms))
      << term_.bells() - bells << " bells";
  term_.send("y");
  ASSERT_TRUE(term_.wait_exit(step_ms));
}

// Ten refused keys ring their twenty tones, all before the answer typed
// behind them is taken, each lasting its tick (18.2 a second): not one is
// dropped or cut short. That no tone lasts a tick more is for the PC's own
// clock to show (the tone tests on the scripted PC).
TEST_F(Terminal, TenRefusedKeysRingTheirTwentyTonesBeforeTheAnswer) {
  go_to_quit_question();
  ASSERT_TRUE(term_.wait_quiet(100, step_ms));
  const int bells = term_.bells();
  const size_t before = term_.output().size();
  const Clock::time_point sent = Clock::now();
  term_.send("xxxxxxxxxxn");  // ten refused, then the answer that stays
  ASSERT_TRUE(term_.wait_until(
      [&] { return term_.row_text(24).find("Do you want to Quit") == std::string::npos; },
      4 * step_ms))
      << term_.dump();
  const auto took = Clock::now() - sent;
  ASSERT_TRUE(term_.wait_quiet(100, step_ms));
  EXPECT_EQ(term_.bells() - bells, 20);
  // The screen as it stood at the twentieth bell: the question still there.
  const std::string& out = term_.output();
  size_t twentieth = before;
  for (int bell = 0; bell < 20 && twentieth != std::string::npos; ++bell)
    twentieth = out.find('\a', bell == 0 ? twentieth : twentieth + 1);
  ASSERT_NE(twentieth, std::string::npos);
  e2e::VtScreen then(25, 80);
  then.feed(std::string_view(out).substr(0, twentieth + 1));
  EXPECT_NE(then.row_text(24).find("Do you want to Quit"), std::string::npos)
      << "the answer was taken before the last tone\n"
      << then.dump();
  EXPECT_GE(took, std::chrono::milliseconds(19 * 1000 * 10 / 182))
      << "a tone cut short: twenty take nineteen ticks at least";
}

TEST_F(Terminal, AnEightColourTerminalShowsBrightForegroundsAsBold) {
  PtyOptions o = options();
  o.term = "xterm";  // eight colours, 64 pairs
  start_at_title(o);
  go_to_first_page();
  const e2e::Cell value = term_.cell(2, 43);  // "FAST": white on black
  EXPECT_EQ(value.text, "F");
  EXPECT_EQ(value.foreground, 7);
  EXPECT_TRUE(value.bold);
  const e2e::Cell help = term_.cell(20, 1);  // black on light grey
  EXPECT_EQ(help.foreground, 0);
  EXPECT_EQ(help.background, 7);
  EXPECT_FALSE(help.bold);
}

TEST_F(Terminal, NoColourGivesTheMonochromeScreen) {
  PtyOptions o = options();
  o.environment.push_back("NO_COLOR=1");
  start_at_title(o);
  const e2e::Cell title = term_.cell(0, 8);
  EXPECT_EQ(title.foreground, e2e::default_colour);
  EXPECT_EQ(title.background, e2e::default_colour);
  go_to_first_page();
  // The help box is black on light grey: reverse on a monochrome display.
  EXPECT_TRUE(term_.cell(20, 1).reverse) << term_.dump();
  for (int row = 0; row < 25; ++row) {  // no colour anywhere
    for (int column = 0; column < 80; ++column) {
      EXPECT_EQ(term_.cell(row, column).foreground, e2e::default_colour) << row << "," << column;
      EXPECT_EQ(term_.cell(row, column).background, e2e::default_colour) << row << "," << column;
    }
  }
}

// The title's double box in ASCII, so that it is not the single box that
// the line characters of the terminal's alternate set would make of it.
TEST_F(Terminal, WithoutUtf8TheDoubleBoxIsDrawnInAscii) {
  PtyOptions o = options();
  o.locale = "C";
  ASSERT_TRUE(term_.start(o));
  ASSERT_TRUE(term_.wait_for_text(0, 8, "+==+ +===", start_ms)) << term_.dump();
  ASSERT_TRUE(term_.wait_for_text(1, 8, "\"  \" \"", step_ms)) << term_.dump();
  ASSERT_TRUE(term_.wait_for_text(24, 8, "+==+ +===", step_ms)) << term_.dump();
  for (const char c : term_.output()) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
  EXPECT_EQ(e2e::find_stray_control(term_.output()), "");
}

TEST_F(Terminal, TheTitleAndTheFirstPageSendNoStrayControlCharacter) {
  start_at_title();
  go_to_first_page();
  term_.press(Key::PgDn);
  ASSERT_TRUE(term_.wait_for_screen_text("(Screen 2 of 6)", step_ms)) << term_.dump();
  term_.press(Key::PgUp);
  ASSERT_TRUE(term_.wait_for_screen_text("(Screen 1 of 6)", step_ms)) << term_.dump();
  EXPECT_EQ(e2e::find_stray_control(term_.output()), "");
}

// A terminal sends Alt and a key as ESC and the key in one burst: that is
// the PC's Alt key, which no page takes, and never Esc and then the key,
// which would ask the quit question and answer it. Esc, then a key after
// the escape delay, are both keys.
TEST_F(Terminal, AltKeysAreNoEscAndEscThenAKeyIsBoth) {
  start_at_title();
  term_.send("\x1bx");  // Alt-X at the title: a key like any other, not Esc
  ASSERT_TRUE(term_.wait_for_screen_text("General Defaults", step_ms)) << term_.dump();
  ASSERT_TRUE(term_.wait_quiet(100, step_ms));
  const int bells = term_.bells();
  for (const char* alt : {"\x1by", "\x1b\r", "\x1bn",
                          "\x1b"
                          "1"}) {
    term_.send(alt);
    ASSERT_TRUE(term_.wait_quiet(150, step_ms));
  }
  EXPECT_TRUE(term_.running());
  EXPECT_EQ(term_.row_text(24).find("Do you want to Quit"), std::string::npos) << term_.dump();
  EXPECT_EQ(term_.bells() - bells, 3)
      << "the chooser's blip for Alt-Y, Alt-N, Alt-1; Alt-Enter is none";
  EXPECT_FALSE(file_exists("OV5.PRO"));

  term_.send("\x1b");
  ASSERT_TRUE(term_.wait_for_text(24, 19, "Do you want to Quit", step_ms)) << term_.dump();
  term_.send("y");
  ASSERT_TRUE(term_.wait_exit(step_ms)) << term_.dump();
  EXPECT_EQ(term_.exit_status()->code, 0);
}

// A character the PC's keyboard cannot type (xterm's 8-bit Alt-x arrives as
// ø, which code page 437 lacks; a euro sign; Alt and a letter beyond ASCII)
// is refused with the bell in its turn, as a key the program refuses is,
// never dropped without a sound.
TEST_F(Terminal, ACharacterThePcHasNoCodeForIsRefusedWithTheBell) {
  start_at_title();
  go_to_first_page();
  for (const char* key : {"\xc3\xb8", "\xe2\x82\xac", "\x1b\xc3\xa9"}) {
    SCOPED_TRACE(testing::PrintToString(key));
    const int bells = term_.bells();
    term_.send(key);
    ASSERT_TRUE(term_.wait_until([&] { return term_.bells() > bells; }, step_ms)) << "no bell";
    ASSERT_TRUE(term_.wait_quiet(100, step_ms));
    EXPECT_EQ(term_.bells(), bells + 1);
  }
  EXPECT_EQ(term_.text(1, 43, 3), "ON ") << "nothing changed";
  EXPECT_TRUE(term_.running());
}

// The numeric keypad stays in its normal mode, as a PC's: with Num Lock on
// it types digits into a number field, never End, PgDn, Home or PgUp, which
// its application forms stood for in the terminfo entry.
TEST_F(Terminal, TheKeypadTypesDigitsAsAPcsDoes) {
  start_at_title();
  EXPECT_EQ(term_.output().find("\x1b="), std::string::npos)
      << "the keypad put in application mode";
  go_to_first_page();
  for (int page = 1; page <= 3; ++page) term_.press(Key::PgDn);
  ASSERT_TRUE(term_.wait_for_screen_text("Label Printing Defaults", step_ms)) << term_.dump();
  term_.press(Key::Down);
  ASSERT_TRUE(term_.wait_until([&] { return term_.cursor().row == 2; }, step_ms)) << term_.dump();
  ASSERT_NE(term_.row_text(2).find("Vertical Label Spacing"), std::string::npos) << term_.dump();
  for (const char key : {'1', '2', '3'}) term_.press_keypad(key);
  ASSERT_TRUE(term_.wait_for_text(2, 43, "123", step_ms)) << term_.dump();
  EXPECT_TRUE(term_.screen().contains("Label Printing Defaults")) << "still the same screen";
}

// Keys typed while a tone sounds are read as they come: Esc, a pause, and
// a key are Esc and the key, even if both were typed before the tone ended.
TEST_F(Terminal, EscAndAKeyTypedDuringAToneAreBoth) {
  go_to_quit_question();
  ASSERT_TRUE(term_.wait_quiet(100, step_ms));
  const int bells = term_.bells();
  term_.send("x");  // refused: two tones, about 110 ms
  ASSERT_TRUE(term_.wait_until([&] { return term_.bells() > bells; }, step_ms));
  term_.send("\x1b");  // refused in its turn: Esc is no answer here
  // Once the program has read the Esc, longer than the escape delay passes
  // before the next key can reach it, however late it read the Esc.
  ASSERT_TRUE(term_.wait_until([&] { return term_.typed_all_read(); }, step_ms));
  term_.pause(40);
  term_.send("y");
  ASSERT_TRUE(term_.wait_exit(step_ms)) << term_.dump();
  EXPECT_EQ(term_.exit_status()->code, 0);
  EXPECT_EQ(term_.bells() - bells, 4) << "x and Esc refused, each with its two tones";
}

// Keys typed far ahead (a paste) wait in the terminal for room in the
// keyboard buffer; none is lost.
TEST_F(Terminal, KeysTypedFarAheadAreNotLost) {
  Profile quiet;  // refused keys without their tones, so that this is quick
  quiet.sound = 0;
  profile = quiet;
  ASSERT_EQ(save_profile_file((directory() + "/OV5.PRO").c_str()), 0) << save_error();
  go_to_quit_question();
  term_.send(std::string(100, 'x') + "n");  // 100 refused, then the answer that stays
  ASSERT_TRUE(term_.wait_until(
      [&] { return term_.row_text(24).find("Do you want to Quit") == std::string::npos; }, step_ms))
      << "the answer after the paste was lost\n"
      << term_.dump();
  EXPECT_TRUE(term_.running());
}

// A profile whose modem string holds escape sequences: a text that would
// retitle the window, clear the screen and start a C1 sequence if it
// reached the terminal as bytes. It shows as the PC's glyphs instead.
TEST_F(Terminal, EscapeBytesInAProfileTextShowAsGlyphs) {
  Profile hostile;
  std::snprintf(hostile.modem_init, sizeof hostile.modem_init, "%s",
                "\x1b]0;PWNED\x07\x1b[2J\x9b"
                "5n\x0e");
  profile = hostile;
  ASSERT_EQ(save_profile_file((directory() + "/OV5.PRO").c_str()), 0) << save_error();
  start_at_title();
  go_to_first_page();
  ASSERT_TRUE(term_.wait_for_screen_text("←]0;PWNED•←[2J¢5n♫", step_ms)) << term_.dump();
  const std::string& out = term_.output();
  EXPECT_EQ(out.find("PWNED\x07"), std::string::npos);
  EXPECT_EQ(out.find("\x1b]"), std::string::npos);
  EXPECT_EQ(e2e::find_stray_control(out), "");
}

TEST_F(Terminal, WhatTheProgramPrintsAppearsAfterTheFullScreen) {
  // A directory where the profile should be: the save fails and the
  // program prints its message on standard output while full screen.
  ASSERT_TRUE(std::filesystem::create_directory(directory() + "/OV5.PRO"));
  start_at_title();
  term_.press(Key::Enter);
  ASSERT_TRUE(term_.wait_until(
      [&] {
        return term_.screen().contains("General Defaults") ||
               term_.screen().contains("Error reading");
      },
      step_ms));
  if (term_.screen().contains("Error reading")) term_.send(" ");
  ASSERT_TRUE(term_.wait_for_screen_text("General Defaults", step_ms)) << term_.dump();
  term_.press(Key::F10);
  ASSERT_TRUE(term_.wait_for_text(24, 18, "Do you want to save changes and Quit?", step_ms))
      << term_.dump();
  term_.send("y");
  ASSERT_TRUE(term_.wait_for_screen_text("error message: cannot save", step_ms)) << term_.dump();
  term_.send(" ");
  ASSERT_TRUE(term_.wait_for_screen_text("<F10> to save", step_ms)) << term_.dump();
  term_.press(Key::Esc);
  ASSERT_TRUE(term_.wait_for_screen_text("Quit without saving?", step_ms)) << term_.dump();
  term_.send("y");
  ASSERT_TRUE(term_.wait_exit(step_ms));
  const std::string& out = term_.output();
  const size_t message = out.rfind("error message\r\n");
  ASSERT_NE(message, std::string::npos);
  EXPECT_GT(message, out.rfind(alternate_off)) << "printed on the normal screen";
  EXPECT_TRUE(term_.screen().contains("error message")) << term_.dump();
}

// Under a job-control shell Ctrl-Z stops the program with the terminal given
// back, and "fg" brings the screen back as it was.
TEST_F(Terminal, CtrlZSuspendsAndTheScreenComesBackOnResume) {
  PtyOptions o = options();
  o.program = "/bin/bash";
  o.arguments = {"--norc", "--noprofile", "-i"};
  o.environment.push_back("PS1=shell> ");
  ASSERT_TRUE(term_.start(o));
  ASSERT_TRUE(term_.wait_for_screen_text("shell> ", start_ms)) << term_.dump();
  term_.send(std::string(e2e::ov5setup_path) + "\r");
  ASSERT_TRUE(title_shown(term_)) << term_.dump();

  term_.send("\x1a");
  ASSERT_TRUE(term_.wait_until([&] { return !term_.screen().alternate_screen(); }, step_ms));
  ASSERT_TRUE(term_.wait_for_screen_text("Stopped", step_ms)) << term_.dump();
  EXPECT_TRUE(term_.cursor().visible);

  term_.send("fg\r");
  ASSERT_TRUE(term_.wait_for_text(0, 8, "╔══╗", step_ms)) << term_.dump();
  ASSERT_TRUE(term_.wait_for_text(24, 8, "╚══╝", step_ms)) << term_.dump();
  EXPECT_TRUE(term_.screen().alternate_screen());

  term_.press(Key::Esc);
  ASSERT_TRUE(term_.wait_until([&] { return !term_.screen().alternate_screen(); }, step_ms));
  term_.send("echo status=$?\r");
  ASSERT_TRUE(term_.wait_for_screen_text("status=0", step_ms)) << term_.dump();
  term_.send("exit\r");
  ASSERT_TRUE(term_.wait_exit(step_ms));
}

}  // namespace
