// The real PC: the backend that drives a terminal through ncursesw. Taking
// the terminal over records an undo for every change, and every way out runs
// them in reverse; keys are read without spending the processor, and the
// screen is brought up to date whenever the program waits.
#include "pc/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc/backend.h"
#include "pc/terminal_capture.h"
#include "pc/terminal_clock.h"
#include "pc/terminal_keys.h"
#include "pc/terminal_screen.h"
#include "pc/terminal_signals.h"

#if defined(__SANITIZE_ADDRESS__)
#define OV5_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define OV5_SANITIZED 1
#endif
#endif
#if defined(OV5_SANITIZED)
#include <sanitizer/common_interface_defs.h>
#endif

namespace pc::terminal {
namespace {

constexpr int default_escape_delay_ms = 25;
constexpr uint16_t esc_key = 0x011B;  // scan code 01h, character 27

// The undo of every change made to the terminal and the process, last first.
using Undo = void (*)();
constexpr int max_undos = 16;
Undo undos[max_undos];
int undo_count = 0;

void push_undo(Undo undo) {
  if (undo_count < max_undos) undos[undo_count++] = undo;
}

void run_undos() {
  while (undo_count > 0) undos[--undo_count]();
}

struct Terminal {
  SCREEN* screen = nullptr;
  std::FILE* in = nullptr;  // ncurses' own copies of the terminal
  std::FILE* out = nullptr;
  int in_fd = -1;
  int out_fd = -1;
  bool have_modes = false;
  termios modes{};  // as the terminal was before the program took it
  KeyMap keys;
  Adapter adapter = Adapter::Mono;
  int escape_delay_ms = default_escape_delay_ms;

  // Keystrokes read ahead, as the BIOS keeps them; more stay in the terminal.
  static constexpr int queue_capacity = 64;
  uint16_t queue[queue_capacity] = {};
  int queue_head = 0;
  int queue_count = 0;

  ClockDays days;
  bool clock_read = false;
  uint32_t last_ticks = 0;
};
Terminal term;

void push_key(uint16_t bios) {
  if (term.queue_count == Terminal::queue_capacity) return;
  term.queue[(term.queue_head + term.queue_count) % Terminal::queue_capacity] = bios;
  ++term.queue_count;
}

uint16_t pop_key() {
  const uint16_t bios = term.queue[term.queue_head];
  term.queue_head = (term.queue_head + 1) % Terminal::queue_capacity;
  --term.queue_count;
  return bios;
}

// The ways out that are not the program's own end: the terminal is given
// back first, then the process ends as the signal ends it.
[[noreturn]] void end_by(int signal_number) {
  stop();
  end_by_signal(signal_number);
}

// Ctrl-Z: the shell gets the terminal back until the program is resumed.
void suspend() {
  endwin();
  stop_self();
  winsize size{};
  if (ioctl(term.out_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resize_term(size.ws_row, size.ws_col);
    screen_resized();
  }
  screen_redraw();  // ncurses takes the terminal back with its first update
}

void handle_signals() {
  for (int signal_number = signals_take(); signal_number != 0; signal_number = signals_take()) {
    switch (signal_number) {
      case SIGTSTP:
        suspend();
        break;
      case SIGCONT:  // continued after a stop it did not ask for
        reset_prog_mode();
        screen_redraw();
        break;
      default:  // SIGINT, SIGTERM, SIGHUP, SIGQUIT
        end_by(signal_number);
    }
  }
}

void wait_for_event(int64_t timeout_microseconds) {
  switch (wait_for_input(term.in_fd, timeout_microseconds)) {
    case WaitResult::Signal:
      handle_signals();
      break;
    case WaitResult::Gone:
      end_by(SIGHUP);
    case WaitResult::Input:
    case WaitResult::Timeout:
      break;
  }
}

// After an ESC that ncurses did not make a key of: the Esc key alone when
// nothing follows, else an escape sequence that is swallowed whole. True
// when a character that did not belong to it must be read as a key.
bool read_escape(bool& function_key, uint32_t& value) {
  EscapeSequence sequence;
  for (;;) {
    wint_t next = 0;
    int result = get_wch(&next);
    if (result == ERR && sequence.state != EscapeSequence::State::Start &&
        wait_for_input(term.in_fd, int64_t{term.escape_delay_ms} * 1000) == WaitResult::Input)
      result = get_wch(&next);
    if (result == ERR) {
      // ncurses waited its escape delay for a key's sequence already.
      if (sequence.state == EscapeSequence::State::Start) push_key(esc_key);
      return false;
    }
    const bool next_is_function_key = result == KEY_CODE_YES;
    switch (escape_feed(sequence, next_is_function_key, static_cast<uint32_t>(next))) {
      case EscapeStep::More:
        continue;
      case EscapeStep::Done:
        return false;
      case EscapeStep::LoneEsc:
        push_key(esc_key);
        [[fallthrough]];
      case EscapeStep::Abort:
        function_key = next_is_function_key;
        value = static_cast<uint32_t>(next);
        return true;
    }
  }
}

void dispatch(bool function_key, uint32_t value) {
  for (;;) {
    const DecodedKey key = decode_key(term.keys, function_key, value);
    switch (key.action) {
      case KeyAction::Bios:
        push_key(key.bios);
        return;
      case KeyAction::Interrupt:
        end_by(SIGINT);
      case KeyAction::Suspend:
        suspend();
        return;
      case KeyAction::Redraw:
        screen_redraw();
        return;
      case KeyAction::Resize:
        screen_resized();
        return;
      case KeyAction::Ignore:
        return;
      case KeyAction::Escape:
        if (!read_escape(function_key, value)) return;
        break;  // read the character after the sequence as a key
    }
  }
}

// Reads what the terminal has sent, without waiting, while there is room.
void read_input() {
  while (term.queue_count < Terminal::queue_capacity) {
    wint_t value = 0;
    const int result = get_wch(&value);
    if (result == ERR) return;
    dispatch(result == KEY_CODE_YES, static_cast<uint32_t>(value));
  }
}

struct TimeOfDay {
  int64_t day;
  int64_t microseconds;
};

TimeOfDay local_time_of_day() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const int64_t seconds = (int64_t{local.tm_hour} * 60 + local.tm_min) * 60 + local.tm_sec;
  return {int64_t{local.tm_year} * 400 + local.tm_yday, seconds * 1000000 + now.tv_nsec / 1000};
}

class TerminalBackend final : public Backend {
 public:
  uint8_t video_mode() override {
    return term.adapter == Adapter::Mono ? pc::mono_video_mode : color_text_mode;
  }

  // Asked again and again while the program waits for a key: the screen is
  // brought up to date once, then the process sleeps until the terminal or
  // a signal has something.
  bool key_waiting() override {
    read_input();
    if (term.queue_count > 0) return true;
    screen_update();
    wait_for_event(-1);
    read_input();
    return term.queue_count > 0;
  }

  uint16_t read_key() override {
    while (term.queue_count == 0) key_waiting();
    return pop_key();
  }

  uint32_t read_clock(bool& midnight) override {
    TimeOfDay now = local_time_of_day();
    uint32_t ticks = ticks_of_time_of_day(now.microseconds);
    bool passed = midnight_passed(term.days, now.day);
    // Reading the clock again within the same tick is waiting for it to
    // change: the processor rests until it has.
    if (!passed && term.clock_read && ticks == term.last_ticks) {
      wait_for_event_without_input(microseconds_to_next_tick(now.microseconds));
      now = local_time_of_day();
      ticks = ticks_of_time_of_day(now.microseconds);
      passed = midnight_passed(term.days, now.day);
    }
    term.clock_read = true;
    term.last_ticks = ticks;
    midnight = passed;
    return ticks;
  }

  // A PC speaker tone reaches the terminal as its bell, with the screen as
  // it is at that moment.
  void speaker_changed(bool sounding, uint16_t /*divisor*/) override {
    if (!sounding) return;
    screen_update();
    beep();
  }

 private:
  static constexpr uint8_t color_text_mode = 3;  // 80 x 25 colour text

  static void wait_for_event_without_input(int64_t microseconds) {
    if (wait_for_input(-1, microseconds) == WaitResult::Signal) handle_signals();
  }
};
TerminalBackend backend_instance;

// Undos, in the order start() records them.

void undo_modes() {
  if (term.have_modes) tcsetattr(term.in_fd >= 0 ? term.in_fd : STDIN_FILENO, TCSANOW, &term.modes);
}

void undo_curses() {
  curs_set(1);
  endwin();
  // The full screen is undone and ncurses' copy of the terminal goes: a
  // crash from here on only puts the modes back.
  crash_restore_set(STDIN_FILENO, nullptr, term.have_modes ? &term.modes : nullptr);
  delscreen(term.screen);
  term.screen = nullptr;
  std::fclose(term.out);
  std::fclose(term.in);
  term.out = term.in = nullptr;
  term.in_fd = term.out_fd = -1;
}

void undo_backend() {
  set_backend(nullptr);
}

void at_exit() {
  stop();
}

#if defined(OV5_SANITIZED)
void on_sanitizer_death() {
  crash_restore();
}
#endif

// terminfo's string, or an empty one.
const char* capability(const char* name) {
  const char* value = tigetstr(name);
  return value == nullptr || value == reinterpret_cast<char*>(-1) ? "" : value;
}

// What undoes the full screen, for a crash handler that cannot ask ncurses.
void arm_crash_restore() {
  static char reset[256];
  // The normal screen first: leaving the alternate one restores the cursor
  // saved on entering it, and one never saved may be a hidden one.
  std::snprintf(reset, sizeof reset, "%s%s%s%s", capability("rmcup"), capability("sgr0"),
                capability("cnorm"), capability("rmkx"));
  crash_restore_set(term.out_fd, reset, term.have_modes ? &term.modes : nullptr);
}

bool colour_wanted() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color == nullptr || no_color[0] == 0;
}

}  // namespace

int start() {
  if (undo_count > 0) return 0;
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    std::fputs("ov5setup: standard input and output must be a terminal\n", stderr);
    return 2;
  }
  // The character set decides how glyphs are sent and the messages how a
  // failure reads; nothing else the program does depends on the locale, and
  // the other categories would cost the start-up a file each.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");

  if (!signals_install()) {
    std::fputs("ov5setup: cannot handle the signals of the terminal\n", stderr);
    return 2;
  }
  push_undo(signals_restore);

  if (tcgetattr(STDIN_FILENO, &term.modes) == 0) term.have_modes = true;
  // The crash handlers are in place before the first change to the terminal
  // (newterm already sets modes) and go only after its last undo: until the
  // full screen's strings are known they put back the modes alone.
  crash_restore_set(STDIN_FILENO, nullptr, term.have_modes ? &term.modes : nullptr);
  crash_handlers_install();
  push_undo(crash_handlers_restore);
  static bool exit_hooks = false;
  if (!exit_hooks) {
    exit_hooks = true;
    std::atexit(at_exit);
#if defined(OV5_SANITIZED)
    __sanitizer_set_death_callback(on_sanitizer_death);
#endif
  }
  if (term.have_modes) push_undo(undo_modes);

  // ncurses writes to a copy of the terminal of its own, so that standard
  // output and standard error can be captured meanwhile.
  term.in_fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  term.out_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  term.in = term.in_fd >= 0 ? fdopen(term.in_fd, "r") : nullptr;
  term.out = term.out_fd >= 0 ? fdopen(term.out_fd, "w") : nullptr;
  if (term.in == nullptr || term.out == nullptr) {
    std::fprintf(stderr, "ov5setup: cannot open the terminal: %s\n", std::strerror(errno));
    if (term.in != nullptr)
      std::fclose(term.in);
    else if (term.in_fd >= 0)
      close(term.in_fd);
    if (term.out != nullptr)
      std::fclose(term.out);
    else if (term.out_fd >= 0)
      close(term.out_fd);
    term = Terminal{};
    run_undos();
    return 2;
  }

  if (capture_start()) push_undo(capture_stop);

  term.screen = newterm(nullptr, term.out, term.in);
  if (term.screen == nullptr) {
    std::fclose(term.out);
    std::fclose(term.in);
    term = Terminal{};
    run_undos();
    const char* type = std::getenv("TERM");
    std::fprintf(stderr, "ov5setup: cannot work with the terminal type \"%s\"\n",
                 type != nullptr ? type : "");
    return 2;
  }
  set_term(term.screen);
  arm_crash_restore();  // before ncurses writes its first byte
  push_undo(undo_curses);

  raw();  // Ctrl-C, Ctrl-Z, Ctrl-Q and Ctrl-S arrive as keys
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  typeahead(-1);  // an update is finished even while keys are coming in
  const char* escape_delay = std::getenv("ESCDELAY");
  if (escape_delay == nullptr || escape_delay[0] == 0) set_escdelay(default_escape_delay_ms);
  term.escape_delay_ms = get_escdelay();
  resolve_keys(term.keys);
  // Until the screen has once been given back and taken again, ncurses
  // flushes at every cursor move (it cannot tell the program from one that
  // only moves the cursor), and an update leaves in dozens of small writes.
  // Given back and taken again at once, before anything is drawn and before
  // the colours are started (so that taking it again resets no palette),
  // every update is one write.
  endwin();
  doupdate();
  term.adapter = screen_start(colour_wanted());

  set_backend(&backend_instance);
  push_undo(undo_backend);
  return 0;
}

void stop() {
  run_undos();
}

}  // namespace pc::terminal
