// The direct system calls against the kernel itself: each argument must
// reach its register, the answer must come back as the count or -errno, and
// errno must stay as it was, or the backend's handling of EINTR, EAGAIN and
// the end of the input goes wrong without a word.
#include "terminal/syscall/terminal_syscall.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

using namespace pc::terminal;

// A pipe, closed at the end of the test; either end may be closed sooner.
struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0); }
  ~Pipe() {
    for (const int fd : ends)
      if (fd >= 0) close(fd);
  }
  int reader() const { return ends[0]; }
  int writer() const { return ends[1]; }
  void close_writer() {
    close(ends[1]);
    ends[1] = -1;
  }
};

// errno is the C library's; a direct call that set it would mislead a
// caller that looks at it after a later libc call.
constexpr int untouched_errno = 12345;

TEST(TerminalSyscall, ReadAndWriteMoveTheBytesAndCountThem) {
  Pipe p;
  const char sent[] = "typed\x1b[A";
  errno = untouched_errno;
  EXPECT_EQ(sys::write(p.writer(), sent, sizeof sent - 1), static_cast<ssize_t>(sizeof sent - 1));
  // A buffer larger than what waits: the read takes what there is.
  char got[64] = {};
  EXPECT_EQ(sys::read(p.reader(), got, sizeof got), static_cast<ssize_t>(sizeof sent - 1));
  EXPECT_EQ(std::memcmp(got, sent, sizeof sent - 1), 0);
  // A buffer smaller than what waits: the count given is a limit.
  ASSERT_EQ(sys::write(p.writer(), "abcdef", 6), 6);
  EXPECT_EQ(sys::read(p.reader(), got, 4), 4);
  EXPECT_EQ(std::memcmp(got, "abcd", 4), 0);
  EXPECT_EQ(errno, untouched_errno);
}

TEST(TerminalSyscall, FailuresAreMinusErrnoAndTheEndIsZero) {
  Pipe p;
  char byte = 0;
  errno = untouched_errno;

  ASSERT_EQ(fcntl(p.reader(), F_SETFL, O_NONBLOCK), 0);
  EXPECT_EQ(sys::read(p.reader(), &byte, 1), -EAGAIN);

  const int closed = dup(p.reader());
  ASSERT_GE(closed, 0);
  close(closed);
  EXPECT_EQ(sys::read(closed, &byte, 1), -EBADF);
  EXPECT_EQ(sys::write(closed, &byte, 1), -EBADF);
  EXPECT_EQ(sys::read(p.reader(), &byte, 0), 0);

  p.close_writer();
  EXPECT_EQ(sys::read(p.reader(), &byte, 1), 0);
  EXPECT_EQ(errno, untouched_errno);
}

TEST(TerminalSyscall, PpollReportsWhatIsReadyAndLeavesTheTimeoutAsGiven) {
  Pipe quiet, busy;
  ASSERT_EQ(sys::write(busy.writer(), "x", 1), 1);
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);

  // Ready at once, so no case waits: the limit is never reached. The
  // kernel writes the time left into what it is given, not the caller's.
  pollfd fds[] = {{quiet.reader(), POLLIN, 0}, {-1, POLLIN, 0}, {busy.reader(), POLLIN, 0}};
  const timespec limit{5, 250};
  EXPECT_EQ(sys::ppoll(fds, 3, &limit, &mask), 1);
  EXPECT_EQ(limit.tv_sec, 5);
  EXPECT_EQ(limit.tv_nsec, 250);
  EXPECT_EQ(fds[0].revents, 0);
  EXPECT_EQ(fds[1].revents, 0);  // -1: not looked at
  EXPECT_EQ(fds[2].revents, POLLIN);

  fds[2].revents = 0;
  EXPECT_EQ(sys::ppoll(fds, 3, nullptr, &mask), 1);
  EXPECT_EQ(fds[2].revents, POLLIN);

  // Nothing ready and no time to wait.
  const timespec none{0, 0};
  EXPECT_EQ(sys::ppoll(fds, 2, &none, &mask), 0);

  // The end of a pipe is ready too: its read will say 0.
  quiet.close_writer();
  EXPECT_EQ(sys::ppoll(fds, 1, &none, &mask), 1);
  EXPECT_NE(fds[0].revents & POLLHUP, 0);
}

volatile sig_atomic_t usr1_seen = 0;
void on_usr1(int) {
  usr1_seen = 1;
}

TEST(TerminalSyscall, PpollLetsInOnlyTheSignalsItsMaskAllows) {
  struct sigaction action {
  }, old_action{};
  action.sa_handler = on_usr1;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old_action), 0);
  sigset_t usr1, old_mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, &old_mask), 0);
  usr1_seen = 0;
  pthread_kill(pthread_self(), SIGUSR1);  // pending, blocked

  Pipe p;
  pollfd fds[] = {{p.reader(), POLLIN, 0}};
  const timespec none{0, 0};
  sigset_t still_blocked;
  pthread_sigmask(SIG_SETMASK, nullptr, &still_blocked);
  EXPECT_EQ(sys::ppoll(fds, 1, &none, &still_blocked), 0);
  EXPECT_EQ(usr1_seen, 0);

  // The wait's mask lets it in: the pending signal ends the wait at once,
  // whatever its limit, and its handler has run.
  sigset_t let_in = still_blocked;
  sigdelset(&let_in, SIGUSR1);
  errno = untouched_errno;
  EXPECT_EQ(sys::ppoll(fds, 1, nullptr, &let_in), -EINTR);
  EXPECT_EQ(usr1_seen, 1);
  EXPECT_EQ(errno, untouched_errno);

  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGUSR1, &old_action, nullptr);
}

}  // namespace
