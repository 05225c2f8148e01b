// A program in an 80 x 25 pseudo-terminal, for end-to-end tests and
// benchmarks: start it with a chosen directory and environment, type keys
// as an xterm sends them, wait for the screen or for quiet, read every cell
// back through libvterm, resize, hang up, signal, and collect the exit
// status and every byte the program wrote. Waits are bounded, never bare
// sleeps: each one returns false when its time runs out.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vt_screen.h"

namespace e2e {

// The program of this build tree, or the one the environment's OV5SETUP
// names (the release program, which the tests run as well).
#ifndef OV5SETUP_PATH
#define OV5SETUP_PATH "ov5setup"
#endif
inline const char* const ov5setup_path =
    std::getenv("OV5SETUP") != nullptr ? std::getenv("OV5SETUP") : OV5SETUP_PATH;

struct PtyOptions {
  std::string program = ov5setup_path;
  std::vector<std::string> arguments;  // after argv[0]
  std::string directory;               // working directory; empty: the test's own
  int rows = 25;
  int columns = 80;
  std::string term = "xterm-256color";
  std::string locale = "C.UTF-8";  // LANG and LC_ALL
  // NAME=value to set, or NAME alone to remove, applied last.
  std::vector<std::string> environment;
  bool stdin_not_terminal = false;   // standard input from /dev/null
  bool stdout_not_terminal = false;  // standard output to /dev/null
  // The emulated terminal answers what the program asks (the cursor style);
  // false: a terminal that answers nothing.
  bool answer_queries = true;
};

struct ExitStatus {
  bool exited = false;  // ended by exit(): `code` holds the status
  int code = 0;
  bool signalled = false;  // ended by a signal: `signal` holds its number
  int signal = 0;
};

// Keys by name, sent as the emulated xterm sends them in the modes the
// program set: F10 "\x1b[21~", Up "\x1bOA" after smkx ("\x1b[A" before),
// Home "\x1bOH", PgUp "\x1b[5~", Shift-Tab "\x1b[Z", Ctrl-Home "\x1b[1;5H",
// Backspace 127, Enter "\r", Esc alone 27.
enum class Key {
  Enter,
  Tab,
  ShiftTab,
  Backspace,
  Esc,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,
  CtrlHome,
  CtrlEnd,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

class PtyTerminal {
 public:
  PtyTerminal() = default;
  ~PtyTerminal();  // a program still running is killed
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Starts the program; false (with the reason in error()) when it cannot.
  bool start(const PtyOptions& options = {});
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }

  // Input.
  void send(std::string_view bytes);  // raw bytes
  // As send, but gives up when the program has not taken them all within
  // timeout_ms (a paste it does not read): false then.
  bool send_within(std::string_view bytes, int timeout_ms);
  void press(Key key);
  // A key of the numeric keypad ('0'-'9', '.', '+', '-', '*', '/'), as the
  // emulated terminal sends it in the keypad mode the program set.
  void press_keypad(char key);
  void press_ctrl(char letter);  // Ctrl-A ... Ctrl-Z
  void type(std::string_view utf8);
  std::string key_bytes(Key key);  // what press(key) would send now

  // Waiting. Each pumps the program's output into the screen meanwhile.
  bool wait_until(const std::function<bool()>& condition, int timeout_ms);
  bool wait_for_text(int row, int column, std::string_view utf8, int timeout_ms);
  bool wait_for_screen_text(std::string_view utf8, int timeout_ms);  // anywhere
  // No output for quiet_ms, and the program (and the terminal's foreground
  // processes) not running or waiting for a processor meanwhile.
  bool wait_quiet(int quiet_ms, int timeout_ms);
  // The program has ended and the terminal has been read to its end: every
  // byte the program wrote is on the screen before a test judges it.
  bool wait_exit(int timeout_ms);
  // Lets timeout_ms pass, reading the output meanwhile: a gap between keys
  // that the program must see as such, never a wait for the program.
  void pause(int timeout_ms);
  // The program has read every byte typed: none waits in the terminal.
  bool typed_all_read() const;

  // The screen and the output.
  const VtScreen& screen() const { return *screen_; }
  Cell cell(int row, int column) const { return screen_->cell(row, column); }
  std::string row_text(int row) const { return screen_->row_text(row); }
  std::string text(int row, int column, int count) const {
    return screen_->text(row, column, count);
  }
  CursorPosition cursor() const { return screen_->cursor(); }
  std::string dump() const { return screen_->dump(); }
  const std::string& output() const { return output_; }  // every byte, in order
  // When output was last read, before the screen took it in: its arrival,
  // for the benchmarks' timings.
  std::chrono::steady_clock::time_point last_output_time() const { return last_output_time_; }
  int bells() const { return screen_->bells(); }

  // Control.
  void resize(int rows, int columns);  // TIOCSWINSZ; the kernel sends SIGWINCH
  void hangup();                       // closes the terminal's master side
  void send_signal(int signal_number);
  // The terminal's modes (echo, canonical input, signals...) as the program
  // has them or left them: the pseudo-terminal's, read through its master.
  bool modes(termios& out) const;
  // The device of the terminal's other side (/dev/pts/N), for another
  // program to write on; empty once hung up.
  std::string device_name() const;
  // Known only once the terminal has been read to its end (see wait_exit).
  std::optional<ExitStatus> exit_status() const { return status_; }
  bool running() const { return pid_ > 0 && !status_; }

 private:
  // Reads what is there, waiting at most timeout_ms for the first bytes.
  // Returns the number of bytes read.
  size_t pump(int timeout_ms);
  void reap();
  void end_leftovers() const;
  bool program_busy() const;

  pid_t pid_ = -1;
  int master_ = -1;
  int pidfd_ = -1;
  std::unique_ptr<VtScreen> screen_ = std::make_unique<VtScreen>(25, 80);
  std::string output_;
  std::chrono::steady_clock::time_point last_output_time_{};
  std::string error_;
  std::optional<ExitStatus> child_status_;  // reaped, perhaps not all its output read yet
  bool ended_ = false;                      // the master read to its end (EIO)
  std::optional<ExitStatus> status_;        // the program has gone and all it wrote is read
  bool answer_queries_ = true;
};

}  // namespace e2e
