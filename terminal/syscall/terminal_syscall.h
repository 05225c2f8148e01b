// The three system calls of every key, the wait (ppoll), the read of its
// bytes and the write of the update, made by the processor's own system
// call instruction rather than through the C library. Its wrappers are a
// few lines of its code each, reached through the program's table of
// imported addresses, and keep the thread's cancellation state and errno:
// all lines fetched again after every sleep. Here a call is a few
// instructions inline where it is made.
//
// Each returns what the kernel returns: the count or 0 on success, -errno
// on failure (errno itself is left alone). On a processor without an inline
// form here they go through the C library and answer the same way.
#pragma once

#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <ctime>

namespace pc::terminal::sys {

#if defined(__x86_64__) || defined(__aarch64__)
// The kernel's arguments in its registers; it may write any memory it was
// handed, hence the clobber. Three arguments (read, write) and five (ppoll).
#if defined(__x86_64__)
inline long call(long number, long a, long b, long c) {
  long result;
  asm volatile("syscall"
               : "=a"(result)
               : "a"(number), "D"(a), "S"(b), "d"(c)
               : "rcx", "r11", "memory");
  return result;
}

inline long call(long number, long a, long b, long c, long d, long e) {
  register long r10 asm("r10") = d;
  register long r8 asm("r8") = e;
  long result;
  asm volatile("syscall"
               : "=a"(result)
               : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
               : "rcx", "r11", "memory");
  return result;
}
#else
inline long call(long number, long a, long b, long c) {
  register long x8 asm("x8") = number;
  register long x0 asm("x0") = a;
  register long x1 asm("x1") = b;
  register long x2 asm("x2") = c;
  asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2) : "memory");
  return x0;
}

inline long call(long number, long a, long b, long c, long d, long e) {
  register long x8 asm("x8") = number;
  register long x0 asm("x0") = a;
  register long x1 asm("x1") = b;
  register long x2 asm("x2") = c;
  register long x3 asm("x3") = d;
  register long x4 asm("x4") = e;
  asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4) : "memory");
  return x0;
}
#endif

inline long address(const void* p) {
  return reinterpret_cast<long>(p);
}

inline ssize_t read(int fd, void* bytes, size_t count) {
  return call(SYS_read, fd, address(bytes), static_cast<long>(count));
}

inline ssize_t write(int fd, const void* bytes, size_t count) {
  return call(SYS_write, fd, address(bytes), static_cast<long>(count));
}

// The kernel's ppoll takes the size of its own signal set, 64 signals, not
// the C library's larger sigset_t, whose first bytes it is; and it writes
// the time left back into the timeout, so it is given a copy.
inline int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
  constexpr long kernel_sigset_size = 64 / 8;
  if (timeout == nullptr)
    return static_cast<int>(call(SYS_ppoll, address(fds), static_cast<long>(count), 0,
                                 address(mask), kernel_sigset_size));
  timespec left = *timeout;
  return static_cast<int>(call(SYS_ppoll, address(fds), static_cast<long>(count), address(&left),
                               address(mask), kernel_sigset_size));
}

#else

inline ssize_t read(int fd, void* bytes, size_t count) {
  const ssize_t got = ::read(fd, bytes, count);
  return got < 0 ? -errno : got;
}

inline ssize_t write(int fd, const void* bytes, size_t count) {
  const ssize_t written = ::write(fd, bytes, count);
  return written < 0 ? -errno : written;
}

inline int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
  const int ready = ::ppoll(fds, count, timeout, mask);
  return ready < 0 ? -errno : ready;
}

#endif

}  // namespace pc::terminal::sys
