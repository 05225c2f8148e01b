// Capture of standard output and standard error during the full screen, in
// memory files (or unnamed temporary files where those are missing), so that
// nothing the program prints lands in the middle of the screen and nothing
// is lost either.
#include "terminal/backend/terminal_capture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace pc::terminal {
namespace {

struct Stream {
  int fd;
  const char* name;
  int saved;    // the descriptor as it was, kept aside
  int capture;  // where fd points meanwhile
};

Stream streams[2] = {{STDOUT_FILENO, "ov5setup-stdout", -1, -1},
                     {STDERR_FILENO, "ov5setup-stderr", -1, -1}};
volatile sig_atomic_t capturing = 0;

int open_capture(const char* name) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd >= 0) return fd;
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return -1;
  const int copy = fcntl(fileno(file), F_DUPFD_CLOEXEC, 3);
  std::fclose(file);
  return copy;
}

void write_all(int fd, const char* bytes, ssize_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, static_cast<size_t>(length));
    if (written <= 0) return;
    bytes += written;
    length -= written;
  }
}

// Only calls that a signal handler may make.
void give_back() {
  if (capturing == 0) return;
  capturing = 0;
  for (Stream& s : streams) {
    if (s.saved < 0) continue;
    dup2(s.saved, s.fd);
    close(s.saved);
    s.saved = -1;
    if (lseek(s.capture, 0, SEEK_SET) == 0) {
      char buffer[4096];
      ssize_t length = 0;
      char last = '\n';
      while ((length = read(s.capture, buffer, sizeof buffer)) > 0) {
        write_all(s.fd, buffer, length);
        last = buffer[length - 1];
      }
      // On the terminal, what comes next (the other stream, the shell's
      // prompt) starts a line of its own; a file keeps the bytes as written.
      // (tcgetattr rather than isatty: this may run in a signal handler.)
      termios modes;
      if (last != '\n' && tcgetattr(s.fd, &modes) == 0) write_all(s.fd, "\n", 1);
    }
    close(s.capture);
    s.capture = -1;
  }
}

}  // namespace

bool capture_start() {
  if (capturing != 0) return true;
  std::fflush(stdout);
  std::fflush(stderr);
  for (Stream& s : streams) {
    s.capture = open_capture(s.name);
    s.saved = s.capture >= 0 ? fcntl(s.fd, F_DUPFD_CLOEXEC, 3) : -1;
    if (s.capture < 0 || s.saved < 0 || dup2(s.capture, s.fd) < 0) {
      for (Stream& t : streams) {
        if (t.saved >= 0) {
          dup2(t.saved, t.fd);
          close(t.saved);
        }
        if (t.capture >= 0) close(t.capture);
        t.saved = t.capture = -1;
      }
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

}  // namespace pc::terminal
