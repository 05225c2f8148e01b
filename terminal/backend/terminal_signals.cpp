// Signal handling of the terminal backend: flag-only handlers, the blocked
// mask and the ppoll wait that lets signals in, the ways of ending or
// stopping the process by a signal, and the last-ditch restore of a crash.
#include "terminal/backend/terminal_signals.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "terminal/backend/terminal_capture.h"
#include "terminal/syscall/terminal_syscall.h"
#include "terminal/terminfo/terminal_terminfo.h"

namespace pc::terminal {
namespace {

constexpr int flagged_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

volatile sig_atomic_t arrived[NSIG] = {};

struct SignalState {
  bool installed = false;
  struct sigaction old_actions[std::size(flagged_signals)] = {};
  sigset_t blocked{};
  sigset_t old_mask{};
  sigset_t wait_mask{};  // the mask while waiting: the old one with ours let in
};
SignalState state;

struct CrashState {
  bool installed = false;
  struct sigaction old_actions[std::size(crash_signals)] = {};
};
CrashState crash;

// Read by the crash handler: only plain bytes, no pointers to follow.
struct Emergency {
  volatile sig_atomic_t armed = 0;
  int fd = -1;
  bool have_modes = false;
  struct termios modes {};
  char reset[256] = {};
  size_t reset_length = 0;
};
Emergency emergency;

void on_signal(int signal_number) {
  if (signal_number > 0 && signal_number < NSIG) arrived[signal_number] = 1;
}

void on_crash(int signal_number) {
  crash_restore();
  // Hand the signal on to whoever had it before (the default action, or a
  // sanitizer's report): it is blocked now and arrives as this returns.
  for (size_t i = 0; i < std::size(crash_signals); ++i)
    if (crash_signals[i] == signal_number) sigaction(signal_number, &crash.old_actions[i], nullptr);
  raise(signal_number);
}

timespec timespec_of(int64_t microseconds) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(microseconds / 1000000);
  t.tv_nsec = static_cast<long>(microseconds % 1000000 * 1000);
  return t;
}

}  // namespace

bool signals_install() {
  if (state.installed) return true;
  for (const int signal_number : flagged_signals) arrived[signal_number] = 0;
  sigemptyset(&state.blocked);
  for (const int signal_number : flagged_signals) sigaddset(&state.blocked, signal_number);

  struct sigaction action {};
  action.sa_handler = on_signal;
  action.sa_mask = state.blocked;
  action.sa_flags = 0;
  for (size_t i = 0; i < std::size(flagged_signals); ++i) {
    if (sigaction(flagged_signals[i], &action, &state.old_actions[i]) != 0) {
      while (i-- > 0) sigaction(flagged_signals[i], &state.old_actions[i], nullptr);
      return false;
    }
  }
  sigprocmask(SIG_BLOCK, &state.blocked, &state.old_mask);
  state.wait_mask = state.old_mask;
  for (const int signal_number : flagged_signals) sigdelset(&state.wait_mask, signal_number);
  state.installed = true;
  return true;
}

void signals_restore() {
  if (!state.installed) return;
  // Let the mask go first: a signal still pending reaches the flag, not a
  // default action that would end the process halfway through its exit.
  sigprocmask(SIG_SETMASK, &state.old_mask, nullptr);
  for (size_t i = 0; i < std::size(flagged_signals); ++i)
    sigaction(flagged_signals[i], &state.old_actions[i], nullptr);
  state.installed = false;
}

namespace {

template <size_t n>
int take_first(const int (&signals)[n]) {
  for (const int signal_number : signals) {
    if (arrived[signal_number] != 0) {
      arrived[signal_number] = 0;
      return signal_number;
    }
  }
  return 0;
}

}  // namespace

int signals_take() {
  return take_first(flagged_signals);
}

int signals_take_ending() {
  return take_first(ending_signals);
}

WaitResult wait_for_input(int fd, const int (&captured)[captured_streams],
                          int64_t timeout_microseconds) {
  // The terminal first, then the captured streams, whose descriptors are
  // -1 (and so not looked at) while nothing is captured.
  pollfd fds[1 + captured_streams];
  fds[0] = {fd, POLLIN, 0};
  for (int i = 0; i < captured_streams; ++i) fds[1 + i] = {captured[i], POLLIN, 0};
  timespec timeout{};
  const timespec* limit = nullptr;
  // The wait for a key typed has no limit: the conversion stays out of its
  // lines.
  if (timeout_microseconds >= 0) [[unlikely]] {
    timeout = timespec_of(timeout_microseconds);
    limit = &timeout;
  }
  const int ready = sys::ppoll(fds, std::size(fds), limit, &state.wait_mask);
  if (ready < 0) [[unlikely]]
    return ready == -EINTR ? WaitResult::Signal : WaitResult::Gone;
  if (ready == 0) return WaitResult::Timeout;
  // Bytes still to be read come first; the end of the input is a read of
  // nothing, which the caller sees.
  if ((fds[0].revents & POLLIN) != 0) [[likely]]
    return WaitResult::Input;
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return WaitResult::Gone;
  for (int i = 0; i < captured_streams; ++i)
    if (fds[1 + i].revents != 0) return WaitResult::Captured;
  return WaitResult::Input;
}

void stop_self() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &default_action, &ours);
  sigset_t running;
  sigprocmask(SIG_SETMASK, &state.wait_mask, &running);
  raise(SIGTSTP);  // stopped here until SIGCONT
  sigprocmask(SIG_SETMASK, &running, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  arrived[SIGTSTP] = 0;
  arrived[SIGCONT] = 0;
}

void end_by_signal(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);  // a signal whose default is to be ignored
}

void crash_restore_set(int fd, const char* reset_bytes, const termios* modes) {
  emergency.armed = 0;
  emergency.fd = fd;
  emergency.have_modes = modes != nullptr;
  if (modes != nullptr) emergency.modes = *modes;
  emergency.reset_length = 0;
  // Padding ("$<5>") means nothing without tputs; it is left out.
  for (const char* p = reset_bytes; p != nullptr && *p != 0; ++p) {
    if (std::strncmp(p, padding_mark, sizeof padding_mark - 1) == 0) {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    if (emergency.reset_length + 1 < sizeof emergency.reset)
      emergency.reset[emergency.reset_length++] = *p;
  }
  emergency.armed = fd >= 0 ? 1 : 0;
}

void crash_restore() {
  if (emergency.armed == 0) return;
  emergency.armed = 0;
  if (emergency.reset_length > 0) {
    const ssize_t written = write(emergency.fd, emergency.reset, emergency.reset_length);
    (void)written;  // nothing more can be done about a failed write here
  }
  if (emergency.have_modes) tcsetattr(emergency.fd, TCSANOW, &emergency.modes);
  capture_emergency_stop();
}

void crash_handlers_install() {
  if (crash.installed) return;
  struct sigaction action {};
  action.sa_handler = on_crash;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (size_t i = 0; i < std::size(crash_signals); ++i)
    sigaction(crash_signals[i], &action, &crash.old_actions[i]);
  crash.installed = true;
}

void crash_handlers_restore() {
  if (!crash.installed) return;
  for (size_t i = 0; i < std::size(crash_signals); ++i)
    sigaction(crash_signals[i], &crash.old_actions[i], nullptr);
  crash.installed = false;
  emergency.armed = 0;
}

}  // namespace pc::terminal
