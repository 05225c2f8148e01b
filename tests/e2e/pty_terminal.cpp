// The pseudo-terminal side of the end-to-end tests: forkpty, the child's
// environment, and a loop that moves the program's output into libvterm
// while the test waits for what it expects.
#include "pty_terminal.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Runs a program on a pseudo-terminal and passes bytes between it and an emulated screen. start()
// builds the environment and arguments, forks, and keeps two descriptors: the master side for
// input and output, and a pidfd that tells when the program ends. All reading goes through pump(),
// which stores the bytes, feeds the screen, sends back its answers and then calls reap() to
// collect the exit status. The waits are loops around pump(), so the screen and status_ change
// only while one of them, a blocked send or hangup() is running; there is no background thread.
extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds and never goes below 0, because poll() takes a negative
// timeout as waiting forever. With 0.9 ms left the answer is already 0, which callers treat as
// time run out.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The variables that would make the program's terminal differ from the one
// the test asks for.
bool is_terminal_variable(std::string_view entry) {
  // These are prefixes. A name with its "=" matches that variable alone, while "LC_", "TERMINFO"
  // and "NCURSES_" match whole families, such as LC_TIME or TERMINFO_DIRS.
  for (std::string_view name : {"TERM=", "LANG=", "LC_", "LANGUAGE=", "NO_COLOR=", "ESCDELAY=",
                                "LINES=", "COLUMNS=", "TERMINFO", "NCURSES_", "COLORTERM="})
    if (entry.substr(0, name.size()) == name) return true;
  return false;
}

// Removes every entry of that name before adding the new one, so duplicates cannot survive.
// "TERM=xterm" gives the name "TERM" and compares five characters, "TERM=", which leaves TERMINFO
// alone. A setting without "=" is taken whole as the name and only removes.
void set_variable(std::vector<std::string>& environment, const std::string& setting) {
  const size_t equals = setting.find('=');
  const std::string name = setting.substr(0, equals);
  for (auto it = environment.begin(); it != environment.end();) {
    if (it->compare(0, name.size() + 1, name + "=") == 0)
      it = environment.erase(it);
    else
      ++it;
  }
  if (equals != std::string::npos) environment.push_back(setting);
}

struct KeyOfVterm {
  int key;
  int modifiers;
};

KeyOfVterm vterm_key_of(Key key) {
  switch (key) {
    case Key::Enter:
      return {VTERM_KEY_ENTER, VTERM_MOD_NONE};
    case Key::Tab:
      return {VTERM_KEY_TAB, VTERM_MOD_NONE};
    case Key::ShiftTab:
      return {VTERM_KEY_TAB, VTERM_MOD_SHIFT};
    case Key::Backspace:
      return {VTERM_KEY_BACKSPACE, VTERM_MOD_NONE};
    case Key::Esc:
      return {VTERM_KEY_ESCAPE, VTERM_MOD_NONE};
    case Key::Up:
      return {VTERM_KEY_UP, VTERM_MOD_NONE};
    case Key::Down:
      return {VTERM_KEY_DOWN, VTERM_MOD_NONE};
    case Key::Left:
      return {VTERM_KEY_LEFT, VTERM_MOD_NONE};
    case Key::Right:
      return {VTERM_KEY_RIGHT, VTERM_MOD_NONE};
    case Key::Home:
      return {VTERM_KEY_HOME, VTERM_MOD_NONE};
    case Key::End:
      return {VTERM_KEY_END, VTERM_MOD_NONE};
    case Key::PgUp:
      return {VTERM_KEY_PAGEUP, VTERM_MOD_NONE};
    case Key::PgDn:
      return {VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE};
    case Key::Ins:
      return {VTERM_KEY_INS, VTERM_MOD_NONE};
    case Key::Del:
      return {VTERM_KEY_DEL, VTERM_MOD_NONE};
    case Key::CtrlHome:
      return {VTERM_KEY_HOME, VTERM_MOD_CTRL};
    case Key::CtrlEnd:
      return {VTERM_KEY_END, VTERM_MOD_CTRL};
    default:
      break;
  }
  // What reaches this point is taken for a function key, numbered by its distance from F1: F10 is
  // 9 places on, so 10. F1 to F12 must stay consecutive in Key, and a new key of another kind
  // needs a case above.
  const int function = static_cast<int>(key) - static_cast<int>(Key::F1) + 1;
  return {VTERM_KEY_FUNCTION(function), VTERM_MOD_NONE};
}

struct ProcessState {
  pid_t pid;
  char state;  // R running or runnable, S sleeping, T stopped, ...
  pid_t group;
  pid_t session;
};

// Every process of the machine as /proc lists it now.
template <typename Visit>
void for_each_process(Visit visit) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != 0) continue;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* stat = std::fopen(path, "r");
    if (stat == nullptr) continue;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    // After the name in parentheses: state, parent, group, session.
    const char* after_name = read ? std::strrchr(line, ')') : nullptr;
    ProcessState p{static_cast<pid_t>(pid), 0, 0, 0};
    long parent = 0, group = 0, session = 0;
    if (after_name == nullptr ||
        std::sscanf(after_name + 1, " %c %ld %ld %ld", &p.state, &parent, &group, &session) != 4)
      continue;
    p.group = static_cast<pid_t>(group);
    p.session = static_cast<pid_t>(session);
    visit(p);
  }
  closedir(proc);
}

}  // namespace

PtyTerminal::~PtyTerminal() {
  if (pid_ > 0 && !child_status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    end_leftovers();
  }
  if (master_ >= 0) close(master_);
  if (pidfd_ >= 0) close(pidfd_);
}

bool PtyTerminal::start(const PtyOptions& options) {
  screen_ = std::make_unique<VtScreen>(options.rows, options.columns);
  output_.clear();
  child_status_.reset();
  ended_ = false;
  status_.reset();
  answer_queries_ = options.answer_queries;

  // Everything the child needs is made before the fork.
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e)
    if (!is_terminal_variable(*e)) environment.emplace_back(*e);
  set_variable(environment, "TERM=" + options.term);
  set_variable(environment, "LANG=" + options.locale);
  set_variable(environment, "LC_ALL=" + options.locale);
  for (const std::string& setting : options.environment) set_variable(environment, setting);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments{options.program};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) {
    error_ = std::string("forkpty: ") + std::strerror(errno);
    return false;
  }
  if (pid_ == 0) {
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    if (options.stdin_not_terminal) {
      const int null = open("/dev/null", O_RDONLY);
      if (null < 0 || dup2(null, STDIN_FILENO) < 0) _exit(126);
      close(null);
    }
    if (options.stdout_not_terminal) {
      const int null = open("/dev/null", O_WRONLY);
      if (null < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(126);
      close(null);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  return true;
}

void PtyTerminal::send(std::string_view bytes) {
  send_within(bytes, -1);
}

bool PtyTerminal::send_within(std::string_view bytes, int timeout_ms) {
  // With the -1 that send() passes, this deadline is already past, but it is consulted only for
  // timeouts of 0 or more.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (master_ >= 0 && !bytes.empty()) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (timeout_ms >= 0 && remaining_ms(deadline) == 0) return false;
      // A program blocked on writing its own output cannot read its input, so waiting without
      // draining that output could leave both sides stuck.
      pump(10);  // the program is not reading: let its output through
    } else {
      return false;
    }
  }
  return bytes.empty();
}

void PtyTerminal::press_keypad(char key) {
  int vterm_key = VTERM_KEY_NONE;
  // The digits rely on consecutive key codes: '5' becomes VTERM_KEY_KP_0 + 5.
  if (key >= '0' && key <= '9') vterm_key = VTERM_KEY_KP_0 + (key - '0');
  switch (key) {
    case '.':
      vterm_key = VTERM_KEY_KP_PERIOD;
      break;
    case '+':
      vterm_key = VTERM_KEY_KP_PLUS;
      break;
    case '-':
      vterm_key = VTERM_KEY_KP_MINUS;
      break;
    case '*':
      vterm_key = VTERM_KEY_KP_MULT;
      break;
    case '/':
      vterm_key = VTERM_KEY_KP_DIVIDE;
      break;
    default:
      break;
  }
  send(screen_->key_bytes(vterm_key));
}

std::string PtyTerminal::key_bytes(Key key) {
  const KeyOfVterm k = vterm_key_of(key);
  return screen_->key_bytes(k.key, k.modifiers);
}

void PtyTerminal::press(Key key) {
  send(key_bytes(key));
}

void PtyTerminal::press_ctrl(char letter) {
  const char lower =
      letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
  // Letters map to 1 to 26: 'C' is lowered to 'c', then 'c' - 'a' + 1 gives 3. Other characters
  // are outside this range.
  send(std::string(1, static_cast<char>(lower - 'a' + 1)));
}

void PtyTerminal::type(std::string_view utf8) {
  send(utf8);
}

size_t PtyTerminal::pump(int timeout_ms) {
  size_t total = 0;
  // The master is watched until it has been read to its end; after that it
  // would report its hang-up at once, for ever.
  const bool reading = master_ >= 0 && !ended_;
  pollfd fds[2] = {{master_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
  pollfd* first = reading ? &fds[0] : &fds[1];
  const int watched = (reading ? 1 : 0) + (pidfd_ >= 0 ? 1 : 0);
  // Without a pidfd the end of the program is looked for every 10 ms.
  const int wait = pidfd_ < 0 && !child_status_ && timeout_ms > 10 ? 10 : timeout_ms;
  if (watched > 0) {
    poll(first, static_cast<nfds_t>(watched), wait);
  } else if (!status_) {
    poll(nullptr, 0, wait);
  }
  while (master_ >= 0 && !ended_) {
    char buffer[65536];
    const ssize_t length = read(master_, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length < 0 && errno == EAGAIN) break;  // all there is for now
    if (length <= 0) {
      // EIO: every holder of the terminal's other side has closed it, and
      // the kernel has handed over all that they wrote.
      ended_ = true;
      break;
    }
    last_output_time_ = Clock::now();
    output_.append(buffer, static_cast<size_t>(length));
    screen_->feed(std::string_view(buffer, static_cast<size_t>(length)));
    total += static_cast<size_t>(length);
    const std::string answers = screen_->take_answers();
    if (!answers.empty() && answer_queries_) send(answers);
  }
  reap();
  return total;
}

void PtyTerminal::reap() {
  if (pid_ > 0 && !child_status_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      ExitStatus s;
      if (WIFEXITED(status)) {
        s.exited = true;
        s.code = WEXITSTATUS(status);
      } else if (WIFSIGNALED(status)) {
        s.signalled = true;
        s.signal = WTERMSIG(status);
      }
      child_status_ = s;
      if (pidfd_ >= 0) {
        close(pidfd_);
        pidfd_ = -1;
      }
      end_leftovers();
    }
  }
  // The end is known once the program has gone and the terminal has been
  // read to its end: its last bytes (the leave of the full screen, a crash
  // handler's reset) may still be on their way when its status is.
  if (child_status_ && !status_ && (ended_ || master_ < 0)) status_ = child_status_;
}

// What the program started on the terminal and left behind (a background
// job, a helper of the sanitizers) would hold the terminal open and keep
// its end from being read; once the program has gone they are ended too.
// They are found by their session's number, which the kernel keeps from
// reuse while any of them lives.
void PtyTerminal::end_leftovers() const {
  // The program's files are closed before its parent hears of its end: if
  // no one else holds the terminal, the master says so already.
  pollfd master{master_, POLLIN, 0};
  if (master_ < 0 || (poll(&master, 1, 0) == 1 && (master.revents & POLLHUP) != 0)) return;
  for_each_process([&](const ProcessState& p) {
    if (p.session == pid_) kill(p.pid, SIGKILL);
  });
}

// The program, or a process in the terminal's foreground (the program run
// from a shell or a tracer), is running or waiting for a processor: what it
// does next is still to come, however long its output has been quiet.
bool PtyTerminal::program_busy() const {
  const pid_t foreground = master_ >= 0 ? tcgetpgrp(master_) : -1;
  bool busy = false;
  for_each_process([&](const ProcessState& p) {
    if ((p.pid == pid_ || (foreground > 0 && p.group == foreground)) && p.state == 'R') busy = true;
  });
  return busy;
}

bool PtyTerminal::wait_until(const std::function<bool()>& condition, int timeout_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  pump(0);
  for (;;) {
    if (condition()) return true;
    const int left = remaining_ms(deadline);
    if (left == 0) return false;
    // Once the program has ended and its output is read, nothing changes.
    if (status_ && pump(0) == 0) return condition();
    pump(left);
  }
}

bool PtyTerminal::wait_for_text(int row, int column, std::string_view utf8, int timeout_ms) {
  // Each character takes at least one byte per cell here, so "╔══╗", 4 cells in 12 bytes, asks for
  // 12 cells, and only the first 12 bytes of the answer are compared.
  const int count = static_cast<int>(utf8.size());  // enough cells for any text of these bytes
  return wait_until(
      [&] {
        const std::string shown = text(row, column, count);
        return shown.compare(0, utf8.size(), utf8) == 0;
      },
      timeout_ms);
}

bool PtyTerminal::wait_for_screen_text(std::string_view utf8, int timeout_ms) {
  return wait_until([&] { return screen_->contains(utf8); }, timeout_ms);
}

bool PtyTerminal::wait_quiet(int quiet_ms, int timeout_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  Clock::time_point last_output = Clock::now();
  for (;;) {
    const int since = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_output).count());
    // Quiet alone may be a program that has not had a processor yet.
    const bool busy = since >= quiet_ms && !status_ && program_busy();
    if (since >= quiet_ms && !busy) return true;
    const int left = remaining_ms(deadline);
    if (left == 0) return false;
    int wait = quiet_ms - since < left ? quiet_ms - since : left;
    if (busy) wait = left < 5 ? left : 5;
    if (pump(wait) > 0) last_output = Clock::now();
  }
}

bool PtyTerminal::wait_exit(int timeout_ms) {
  // The status appears through the reap() at the end of each pump.
  return wait_until([&] { return status_.has_value(); }, timeout_ms);
}

void PtyTerminal::pause(int timeout_ms) {
  wait_until([] { return false; }, timeout_ms);
}

// A poll of the terminal's other side first moves what the kernel still
// holds on its way there into its input, so that it answers for all typed.
bool PtyTerminal::typed_all_read() const {
  const std::string device = device_name();
  const int other = device.empty() ? -1 : open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (other < 0) return false;
  pollfd input{other, POLLIN, 0};
  const bool waiting = poll(&input, 1, 0) == 1 && (input.revents & POLLIN) != 0;
  close(other);
  return !waiting;
}

void PtyTerminal::resize(int rows, int columns) {
  // Nothing is pumped here, so output still unread is fed to the screen at its new size.
  screen_->resize(rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
}

void PtyTerminal::hangup() {
  // Takes in what the program has already written, which could not be read once the master is
  // closed.
  pump(0);
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PtyTerminal::send_signal(int signal_number) {
  if (pid_ > 0 && !child_status_) kill(pid_, signal_number);
}

bool PtyTerminal::modes(termios& out) const {
  return master_ >= 0 && tcgetattr(master_, &out) == 0;
}

std::string PtyTerminal::device_name() const {
  char name[64];
  return master_ >= 0 && ptsname_r(master_, name, sizeof name) == 0 ? name : "";
}

}  // namespace e2e
