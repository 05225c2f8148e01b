// The real PC: the backend that drives a terminal through its terminfo
// description. Taking the terminal over records an undo for every change,
// and every way out runs them in reverse; keys are read without spending the
// processor, everything the terminal has sent is read and decoded before a
// key is served, so that Ctrl-C and Ctrl-Z act at once however many keys
// wait, and the screen is brought up to date whenever the program waits.
#include "terminal/backend/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>

#include "pc/backend.h"
#include "terminal/backend/terminal_capture.h"
#include "terminal/backend/terminal_signals.h"
#include "terminal/clock/terminal_clock.h"
#include "terminal/input/terminal_input.h"
#include "terminal/screen/terminal_screen.h"
#include "terminal/syscall/terminal_syscall.h"
#include "terminal/terminfo/terminal_terminfo.h"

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

// What a key needs, in the first line: the descriptors a wait watches, the
// queue's place, and the decoder's own state up to its table's strings.
struct alignas(64) Terminal {
  int in_fd = STDIN_FILENO;
  Adapter adapter = Adapter::Mono;

  // The keys read ahead (a paste, keys typed during a tone), in the order
  // typed, each the keyboard BIOS entry or a refused key.
  int queue_head = 0;
  int queue_count = 0;

  // The captured streams' pipes, as capture_descriptors gave them when the
  // capture last changed (it began, a stream ended, it stopped).
  int captured[captured_streams] = {-1, -1};

  KeyDecoder keys;

  int out_fd = -1;  // a copy of standard output of its own, which capture leaves alone
  bool have_modes = false;
  termios modes{};             // as the terminal was before the program took it
  bool program_modes = false;  // the terminal has the program's modes now
  ClockDays days;
  ClockReadings readings;
};
Terminal term;
constexpr size_t key_state_end =
    offsetof(Terminal, keys) + offsetof(KeyDecoder, table) + offsetof(KeyTable, entries);
static_assert(key_state_end <= 64,
              "what a key reads of the backend and the decoder fills one line");

// Room for a long paste: only beyond it do keys wait in the terminal, and a
// Ctrl-C behind them with them.
constexpr int queue_capacity = 1 << 20;
static_assert((queue_capacity & (queue_capacity - 1)) == 0, "a place in the queue is a mask away");
constexpr uint32_t refused_key = 0x10000;  // no BIOS entry: the bell in its turn
uint32_t queue[queue_capacity];

void push_key(uint32_t key) {
  if (term.queue_count == queue_capacity) return;
  queue[(term.queue_head + term.queue_count) & (queue_capacity - 1)] = key;
  ++term.queue_count;
}

uint32_t pop_key() {
  const uint32_t key = queue[term.queue_head];
  term.queue_head = (term.queue_head + 1) & (queue_capacity - 1);
  --term.queue_count;
  return key;
}

void watch_captured() {
  capture_descriptors(term.captured);
}

// What the program wrote meanwhile, kept aside; a stream it closed is
// watched no more.
[[gnu::cold]] void drain_captured() {
  capture_drain();
  watch_captured();
}

int64_t monotonic_microseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

// The terminal's size, from the terminal itself or else its description.
void terminal_size(int& rows, int& columns) {
  winsize size{};
  if (ioctl(term.out_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
    return;
  }
  rows = terminfo_number("lines") > 0 ? terminfo_number("lines") : pc::screen_rows;
  columns = terminfo_number("cols") > 0 ? terminfo_number("cols") : pc::screen_columns;
}

// Keys as they are typed, every byte as it comes, no signals from the
// keyboard (Ctrl-C, Ctrl-Z, Ctrl-Q and Ctrl-S arrive as keys), and output
// exactly as sent.
void set_program_modes() {
  if (!term.have_modes) return;
  term.program_modes = true;
  termios raw = term.modes;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IXON | IXOFF | BRKINT | PARMRK | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(term.in_fd, TCSADRAIN, &raw);
}

// Only when the program's are set: a program continued in the background
// that ends at once must not stop again for its terminal (SIGTTOU).
void set_shell_modes() {
  if (!term.program_modes) return;
  term.program_modes = false;
  tcsetattr(term.in_fd, TCSADRAIN, &term.modes);
}

// The rare work (a signal, Ctrl-Z, Ctrl-L, a stream that ended, a refused
// key) is cold: out of line, so that the lines a typed key runs hold only
// what it runs.

// The ways out that are not the program's own end: the terminal is given
// back first, then the process ends as the signal ends it.
[[noreturn, gnu::cold]] void end_by(int signal_number) {
  stop();
  end_by_signal(signal_number);
}

[[gnu::cold]] void resized() {
  int rows = 0, columns = 0;
  terminal_size(rows, columns);
  screen_resized(rows, columns);
}

// Ctrl-Z: the shell gets the terminal back until the program is resumed.
// A signal to end that came while it was stopped ends it as soon as it
// runs again, before it takes the terminal back.
[[gnu::cold]] void suspend() {
  screen_leave();
  set_shell_modes();
  stop_self();
  if (const int ending = signals_take_ending(); ending != 0) end_by(ending);
  set_program_modes();
  resized();
  screen_enter();
}

[[gnu::cold]] void handle_signals() {
  for (int signal_number = signals_take(); signal_number != 0; signal_number = signals_take()) {
    switch (signal_number) {
      case SIGTSTP:
        suspend();
        break;
      case SIGCONT:  // continued after a stop it did not ask for
        set_program_modes();
        screen_redraw();
        break;
      case SIGWINCH:
        resized();
        break;
      default:  // SIGINT, SIGTERM, SIGHUP, SIGQUIT
        end_by(signal_number);
    }
  }
}

// Behind the notice of a screen too small nothing may change unseen: the
// key is refused.
[[gnu::cold, gnu::noinline]] void refuse_behind_notice() {
  screen_bell();
}

// Ctrl-C, Ctrl-Z, Ctrl-L and the terminal's report of its cursor style.
[[gnu::cold]] void act_on_control(const DecodedKey& key) {
  switch (key.action) {
    case KeyAction::Interrupt:
      end_by(SIGINT);
    case KeyAction::Suspend:
      suspend();
      break;
    case KeyAction::Redraw:
      screen_redraw();
      break;
    case KeyAction::CursorStyle:
      screen_cursor_style_reported(key.style);
      crash_restore_set(term.out_fd, screen_leave_bytes(), term.have_modes ? &term.modes : nullptr);
      break;
    case KeyAction::Bios:
    case KeyAction::Refuse:
    case KeyAction::Ignore:
      break;
  }
}

// A key as it is decoded: Ctrl-C, Ctrl-Z and Ctrl-L act at once, ahead of
// the keys read before them; the others wait their turn. Inlined where the
// keys are read: a function of its own costs a typed key a line.
[[gnu::always_inline]] inline void act_on(const DecodedKey& key) {
  if (key.action != KeyAction::Bios && key.action != KeyAction::Refuse) [[unlikely]] {
    act_on_control(key);
    return;
  }
  if (screen_too_small()) [[unlikely]]
    refuse_behind_notice();
  else
    push_key(key.action == KeyAction::Bios ? key.bios : refused_key);
}

[[gnu::always_inline]] inline void act_on(const DecodedKeys& keys) {
  for (size_t i = 0; i < keys.count; ++i) act_on(keys.keys[i]);
}

// After a wait: whether the terminal may have more at hand. A read that
// filled its buffer may have left some; a read of less took all there was.
enum class AtHand : bool { taken, maybe_more };

// How long a wait may last: `longest_us` (negative: no limit), or less where
// a key that has begun stops waiting for its rest sooner. The clock is read
// only when one has.
int64_t wait_limit(int64_t longest_us, bool key_may_expire) {
  const int64_t deadline = key_may_expire ? key_decoder_deadline(term.keys) : no_key_deadline;
  if (deadline == no_key_deadline) [[likely]]
    return longest_us;
  return key_wait_limit(deadline, monotonic_microseconds(), longest_us);
}

// One read of the terminal, its keys decoded and acted on.
AtHand read_keys(DecodedKeys& keys) {
  // Not on the stack, whose lines below it the decoding would then reach:
  // a key's read fills a few bytes of one line here.
  static char bytes[key_read_size];
  const ssize_t got = sys::read(term.in_fd, bytes, sizeof bytes);
  if (got <= 0) [[unlikely]] {
    if (got == 0 || (got != -EINTR && got != -EAGAIN)) end_by(SIGHUP);
    return AtHand::taken;
  }
  // A key typed alone, nearly always one byte or a cursor key's three, goes
  // straight to the queue.
  if (DecodedKey key; got == 1 && key_decoder_feed_one(term.keys, bytes[0], key)) [[likely]] {
    act_on(key);
    return AtHand::taken;
  }
  if (DecodedKey key; got == 3 && key_decoder_feed_three(term.keys, bytes, key)) {
    act_on(key);
    return AtHand::taken;
  }
  key_decoder_feed_by_clock(term.keys, bytes, static_cast<size_t>(got), monotonic_microseconds,
                            keys);
  act_on(keys);
  return got == static_cast<ssize_t>(sizeof bytes) ? AtHand::maybe_more : AtHand::taken;
}

// Sleeps until the terminal sends something, a signal comes, a key that
// has begun stops waiting for its rest, or `longest_us` have passed
// (negative: no limit; 0: only what is at hand), and reads or handles what
// came.
AtHand wait_and_read_once(int64_t longest_us) {
  static DecodedKeys keys;
  // A read's bytes give at most one key each and one more that was waiting:
  // only while the queue has room for them all is the terminal read.
  const int room = queue_capacity - term.queue_count;
  int fd = term.in_fd;
  int64_t timeout = 0;
  if (room > static_cast<int>(key_read_size)) [[likely]] {
    timeout = wait_limit(longest_us, true);
  } else {
    fd = -1;
    timeout = wait_limit(longest_us, room >= 1);
    if (timeout < 0) return AtHand::taken;
  }
  switch (wait_for_input(fd, term.captured, timeout)) {
    case WaitResult::Signal:
      handle_signals();
      break;
    case WaitResult::Captured:
      drain_captured();
      break;
    case WaitResult::Gone:
      end_by(SIGHUP);
    case WaitResult::Timeout:
      if (room < 1) break;
      key_decoder_expire(term.keys, monotonic_microseconds(), keys);
      act_on(keys);
      break;
    case WaitResult::Input:
      [[likely]] return read_keys(keys);
  }
  return AtHand::taken;
}

// One wait, then whatever else the terminal has at hand, so that a Ctrl-C
// typed behind a paste is seen before the keys ahead of it are served. A
// terminal that never stops sending is read in bounded turns; a typed key,
// read whole, costs no look more.
void wait_and_read(int64_t longest_us = -1) {
  constexpr int reads_at_once = 512;  // 128 KiB
  if (wait_and_read_once(longest_us) == AtHand::taken) return;
  for (int reads = 1; reads < reads_at_once && wait_and_read_once(0) == AtHand::maybe_more;
       ++reads) {
  }
}

// Takes a refused key at the front as the program would take it, with
// the bell at that moment; true when a key remains for the program.
[[gnu::cold]] void ring_for_refused_keys() {
  while (term.queue_count > 0 && queue[term.queue_head] == refused_key) {
    pop_key();
    screen_bell();
  }
}

bool key_at_front() {
  if (term.queue_count > 0 && queue[term.queue_head] == refused_key) [[unlikely]]
    ring_for_refused_keys();
  return term.queue_count > 0;
}

// A byte typed at a terminal of an 8-bit character set, as its locale says.
char32_t locale_character(unsigned char byte) {
  const wint_t c = std::btowc(byte);
  return c == WEOF ? 0 : static_cast<char32_t>(c);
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

// Behind keys read ahead, what the terminal has sent since is read first;
// with no key for the program, the screen is brought up to date, then the
// process sleeps until the terminal, a signal or the escape delay has
// something. A key typed alone costs the sleep, its read and the update's
// write. True when a key is there for the program.
bool key_now_or_after_update_and_sleep() {
  if (term.queue_count > 0) wait_and_read(0);
  if (key_at_front()) return true;
  screen_update();
  wait_and_read();
  return key_at_front();
}

class TerminalBackend final : public Backend {
 public:
  uint8_t video_mode() override {
    return term.adapter == Adapter::Mono ? pc::mono_video_mode : color_text_mode;
  }

  // The DOS check for a key, which a program asks again and again while it
  // waits for one: the time between is the terminal's to catch up.
  bool key_waiting() override { return key_now_or_after_update_and_sleep(); }

  // A key that the check just before found is served as it stands: that
  // check has looked at the terminal already.
  uint16_t read_key() override {
    if (!key_at_front())
      while (!key_waiting()) {
      }
    return static_cast<uint16_t>(pop_key());
  }

  uint32_t read_clock(bool& midnight) override {
    TimeOfDay now = local_time_of_day();
    // Reading the clock again and again within one tick is waiting for it
    // to change: the processor rests until it has. Keys typed meanwhile are
    // read as they come, so that the escape delay is measured from when
    // each byte came, not from the end of a tone.
    for (int64_t sleep = clock_sleep_before_reading(term.readings, now.microseconds); sleep > 0;
         sleep = clock_sleep_before_reading(term.readings, now.microseconds)) {
      wait_and_read(sleep);
      now = local_time_of_day();
    }
    midnight = midnight_passed(term.days, now.day);
    return ticks_of_time_of_day(now.microseconds);
  }

  // A PC speaker tone reaches the terminal as its bell, with the screen as
  // it is at that moment.
  void speaker_changed(bool sounding, uint16_t /*divisor*/) override {
    if (sounding) screen_bell();
  }

 private:
  static constexpr uint8_t color_text_mode = 3;  // 80 x 25 colour text
};
TerminalBackend backend_instance;

// Undos, in the order start() records them.

void undo_terminfo() {
  terminfo_unload();
}

void undo_out_fd() {
  if (term.out_fd >= 0) close(term.out_fd);
  term.out_fd = -1;
}

void undo_capture() {
  capture_stop();
  watch_captured();
}

void undo_modes() {
  set_shell_modes();
}

void undo_screen() {
  screen_leave();
  // The full screen is undone: a crash from here on only puts the modes back.
  crash_restore_set(STDIN_FILENO, nullptr, term.have_modes ? &term.modes : nullptr);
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

bool colour_wanted() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color == nullptr || no_color[0] == 0;
}

// TERM's value as a refusal shows it, at most `width` characters: every byte
// outside printable ASCII, the backslash and the quote as \xHH, so that no
// escape sequence in it reaches the terminal, and a value too long for the
// line cut short with "...".
std::string shown_term(const char* type, size_t width) {
  std::string out;
  size_t fits = 0;  // how much of `out` leaves room for "..." after it
  for (const char* c = type; *c != 0; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    char piece[5] = {*c, 0};
    if (byte < 0x20 || byte >= 0x7F || byte == '\\' || byte == '"')
      std::snprintf(piece, sizeof piece, "\\x%02x", byte);
    out += piece;
    if (out.size() + 3 <= width) fits = out.size();
  }
  if (out.size() <= width) return out;
  out.resize(fits);
  return out + "...";
}

// What to do about a refused TERM, the second line of each refusal.
constexpr char term_fix[] =
    "set TERM to the terminal's type, e.g. TERM=xterm-256color; toe -a lists them\n";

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

  // A terminal that cannot be drawn on is refused before anything changes.
  // Each refusal is two lines of at most 80 columns: the cause, then the
  // fix (the widths given to shown_term keep the first line to 80).
  const char* type = std::getenv("TERM");
  if (type == nullptr || type[0] == 0) {
    std::fprintf(stderr, "ov5setup: TERM is not set, so the type of the terminal is not known;\n%s",
                 term_fix);
    return 2;
  }
  if (!terminfo_load(nullptr, STDOUT_FILENO)) {
    std::fprintf(stderr, "ov5setup: no terminfo entry for TERM=\"%s\";\n%s",
                 shown_term(type, 40).c_str(), term_fix);
    return 2;
  }
  push_undo(undo_terminfo);
  if (!screen_terminal_usable()) {
    run_undos();
    std::fprintf(stderr, "ov5setup: TERM=\"%s\" cannot place the cursor or clear the screen;\n%s",
                 shown_term(type, 18).c_str(), term_fix);
    return 2;
  }

  if (!signals_install()) {
    run_undos();
    std::fputs("ov5setup: cannot handle the signals of the terminal\n", stderr);
    return 2;
  }
  push_undo(signals_restore);

  // The crash handlers are in place before the first change to the terminal
  // and go only after its last undo: until the full screen's strings are
  // known they put back the modes alone.
  if (tcgetattr(term.in_fd, &term.modes) == 0) term.have_modes = true;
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

  // The screen goes to a copy of the terminal of its own, so that standard
  // output and standard error can be captured meanwhile.
  term.out_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (term.out_fd < 0) {
    std::fprintf(stderr, "ov5setup: cannot open the terminal: %s\n", std::strerror(errno));
    run_undos();
    return 2;
  }
  push_undo(undo_out_fd);

  if (capture_start()) push_undo(undo_capture);
  watch_captured();

  // The shell's modes come back before the captured output is written out.
  if (term.have_modes) {
    push_undo(undo_modes);
    set_program_modes();
  }

  // In a locale of one byte a character the terminal types its characters
  // so, not in UTF-8.
  term.keys = key_decoder_new(terminfo_string, escape_delay_ms(std::getenv("ESCDELAY")),
                              MB_CUR_MAX == 1 ? locale_character : nullptr);
  int rows = 0, columns = 0;
  terminal_size(rows, columns);
  term.adapter = screen_start(term.out_fd, colour_wanted(), rows, columns);
  // Armed before the screen's first byte goes out.
  crash_restore_set(term.out_fd, screen_leave_bytes(), term.have_modes ? &term.modes : nullptr);
  screen_enter();
  push_undo(undo_screen);

  set_backend(&backend_instance);
  push_undo(undo_backend);
  return 0;
}

void stop() {
  run_undos();
}

}  // namespace pc::terminal
