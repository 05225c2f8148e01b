// Capture of standard output and standard error during the full screen:
// each stream goes into a pipe that the program drains into memory of its
// own whenever it waits, so that nothing the program prints lands in the
// middle of the screen and nothing is lost either, not even under a
// file-size limit (ulimit -f), which a file of any kind would obey.
#include "terminal/backend/terminal_capture.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace pc::terminal {
namespace {

// Far more than the program's messages: beyond it the rest is dropped.
constexpr size_t held_capacity = size_t{1} << 20;
// The pipe as large as an ordinary user may make it, so that a long burst
// of output between two waits still fits; where refused, the default.
constexpr int pipe_size = 1 << 20;

struct Stream {
  int fd;
  int saved;    // the descriptor as it was, kept aside
  int capture;  // the pipe's end the program reads
  volatile size_t held_length;
  bool ended;  // the program closed the stream: nothing more to watch
};

Stream streams[captured_streams] = {{STDOUT_FILENO, -1, -1, 0, false},
                                    {STDERR_FILENO, -1, -1, 0, false}};
char held[captured_streams][held_capacity];  // what each stream wrote, in order
volatile sig_atomic_t capturing = 0;

void write_all(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

void drain(int i) {
  Stream& s = streams[i];
  char buffer[4096];
  ssize_t length = 0;
  while ((length = read(s.capture, buffer, sizeof buffer)) > 0) {
    const size_t kept = s.held_length;
    const size_t take = std::min(static_cast<size_t>(length), held_capacity - kept);
    for (size_t j = 0; j < take; ++j) held[i][kept + j] = buffer[j];
    // A crash handler that comes now sees only bytes already in place.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    s.held_length = kept + take;
  }
  if (length == 0) s.ended = true;
}

// Only calls that a signal handler may make.
void give_back() {
  if (capturing == 0) return;
  capturing = 0;
  for (int i = 0; i < captured_streams; ++i) {
    Stream& s = streams[i];
    if (s.saved < 0) continue;
    // The pipe's writing end goes with this: its reader meets the end of
    // what it holds.
    dup2(s.saved, s.fd);
    close(s.saved);
    s.saved = -1;
    char last = '\n';
    if (s.held_length > 0) {
      write_all(s.fd, held[i], s.held_length);
      last = held[i][s.held_length - 1];
    }
    char buffer[4096];
    ssize_t length = 0;
    while ((length = read(s.capture, buffer, sizeof buffer)) > 0) {
      write_all(s.fd, buffer, static_cast<size_t>(length));
      last = buffer[length - 1];
    }
    // On the terminal, what comes next (the other stream, the shell's
    // prompt) starts a line of its own; a file keeps the bytes as written.
    // (tcgetattr rather than isatty: this may run in a signal handler.)
    termios modes;
    if (last != '\n' && tcgetattr(s.fd, &modes) == 0) write_all(s.fd, "\n", 1);
    close(s.capture);
    s.capture = -1;
    s.held_length = 0;
  }
}

void undo_start() {
  for (Stream& s : streams) {
    if (s.saved >= 0) {
      dup2(s.saved, s.fd);
      close(s.saved);
    }
    if (s.capture >= 0) close(s.capture);
    s.saved = s.capture = -1;
  }
}

}  // namespace

bool capture_start() {
  if (capturing != 0) return true;
  std::fflush(stdout);
  std::fflush(stderr);
  for (Stream& s : streams) {
    // Not blocking: a write to a full pipe fails rather than waiting for
    // a reader that is the writer itself.
    int ends[2] = {-1, -1};
    bool made = pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0;
    if (made) {
      fcntl(ends[1], F_SETPIPE_SZ, pipe_size);
      s.capture = ends[0];
      s.held_length = 0;
      s.ended = false;
      s.saved = fcntl(s.fd, F_DUPFD_CLOEXEC, 3);
      made = s.saved >= 0 && dup2(ends[1], s.fd) >= 0;
      close(ends[1]);
    }
    if (!made) {
      undo_start();
      return false;
    }
  }
  capturing = 1;
  return true;
}

void capture_stop() {
  if (capturing == 0) return;
  std::fflush(stdout);
  std::fflush(stderr);
  give_back();
}

void capture_emergency_stop() {
  give_back();
}

void capture_descriptors(int (&fds)[captured_streams]) {
  for (int i = 0; i < captured_streams; ++i)
    fds[i] = capturing != 0 && !streams[i].ended ? streams[i].capture : -1;
}

void capture_drain() {
  if (capturing == 0) return;
  for (int i = 0; i < captured_streams; ++i) drain(i);
}

}  // namespace pc::terminal
