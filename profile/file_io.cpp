// The profile's file operations: each POSIX call counted per step and, when
// a test has armed a fault for that call, failed before it touches anything.
#include "profile/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace profile_io {

namespace {

struct Fault {
  Step step;
  int call;
  int error;
  bool armed;
};

constexpr int max_faults = 16;
Fault faults[max_faults] = {};
int counts[step_count] = {};

constexpr const char* step_names[] = {
    "open-read", "read",           "inspect", "open-existing",   "open-directory",
    "list",      "create-unnamed", "create",  "set-owner",       "set-mode",
    "write",     "truncate",       "flush",   "flush-directory", "link-unnamed",
    "link",      "rename",         "remove",  "close",
};
static_assert(std::size(step_names) == step_count);

enum class Outcome { Proceed, Fail, Short };

// Counts the call and says what the armed faults want of it; on Fail errno
// holds the fault's error.
Outcome next_call(Step step) {
  const int call = ++counts[static_cast<int>(step)];
  for (Fault& fault : faults) {
    if (!fault.armed || fault.step != step || fault.call != call) continue;
    fault.armed = false;
    if (fault.error == 0) return Outcome::Short;
    errno = fault.error;
    return Outcome::Fail;
  }
  return Outcome::Proceed;
}

// For reads and writes: false when the call is to fail; a short one is cut
// to a single byte.
bool transfer_allowed(Step step, size_t& size) {
  switch (next_call(step)) {
    case Outcome::Fail:
      return false;
    case Outcome::Short:
      size = size > 1 ? 1 : size;
      return true;
    case Outcome::Proceed:
      return true;
  }
  return true;
}

// For the calls that have no short form.
bool failed(Step step) {
  return next_call(step) != Outcome::Proceed;
}

}  // namespace

void fail_call(Step step, int call, int error) {
  for (Fault& fault : faults) {
    if (fault.armed) continue;
    fault = Fault{step, call, error, true};
    return;
  }
}

void clear_faults() {
  for (Fault& fault : faults) fault.armed = false;
  for (int& count : counts) count = 0;
}

int call_count(Step step) {
  return counts[static_cast<int>(step)];
}

const char* step_name(Step step) {
  return step_names[static_cast<int>(step)];
}

// O_NONBLOCK keeps a FIFO or terminal named OV5.PRO from hanging the
// program; it changes nothing for a regular file.
int open_read(const char* path) {
  if (failed(Step::OpenRead)) return -1;
  return ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Without O_NONBLOCK a read of a pipe waits for its writer instead of
// failing with EAGAIN, and the open of a FIFO waits for one to come.
int open_read_waiting(const char* path) {
  if (failed(Step::OpenRead)) return -1;
  return ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
}

ssize_t read_some(int fd, void* buffer, size_t size, off_t offset) {
  if (!transfer_allowed(Step::Read, size)) return -1;
  return offset < 0 ? ::read(fd, buffer, size) : ::pread(fd, buffer, size, offset);
}

int inspect_link(const char* path, struct stat& info) {
  if (failed(Step::Inspect)) return -1;
  return ::lstat(path, &info);
}

int inspect_file(int fd, struct stat& info) {
  if (failed(Step::Inspect)) return -1;
  return ::fstat(fd, &info);
}

ssize_t read_link(const char* path, char* buffer, size_t size) {
  if (failed(Step::Inspect)) return -1;
  return ::readlink(path, buffer, size);
}

int open_existing(const char* path) {
  if (failed(Step::OpenExisting)) return -1;
  return ::open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int open_directory(const char* path) {
  if (failed(Step::OpenDirectory)) return -1;
  return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int list_directory(const char* path, void (*visit)(const char* name, void* context),
                   void* context) {
  if (failed(Step::List)) return -1;
  DIR* directory = ::opendir(path);
  if (directory == nullptr) return -1;
  while (const dirent* entry = ::readdir(directory)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      visit(entry->d_name, context);
  }
  ::closedir(directory);
  return 0;
}

namespace {

// The unnamed file gets its name through its /proc entry: linkat with
// AT_EMPTY_PATH would need a privilege that ordinary users lack.
constexpr char own_descriptors[] = "/proc/self/fd";

bool descriptor_path(int fd, char (&path)[64]) {
  const int n = std::snprintf(path, sizeof path, "%s/%d", own_descriptors, fd);
  return n > 0 && static_cast<size_t>(n) < sizeof path;
}

}  // namespace

int create_unnamed(const char* directory) {
  if (failed(Step::CreateUnnamed)) return -1;
  if (::access(own_descriptors, X_OK) != 0) return -1;
  return ::open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

int create_new(const char* path) {
  if (failed(Step::Create)) return -1;
  return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int set_owner(int fd, uid_t owner, gid_t group) {
  if (failed(Step::SetOwner)) return -1;
  return ::fchown(fd, owner, group);
}

int set_mode(int fd, mode_t mode) {
  if (failed(Step::SetMode)) return -1;
  return ::fchmod(fd, mode);
}

ssize_t write_some(int fd, const void* data, size_t size, off_t offset) {
  if (!transfer_allowed(Step::Write, size)) return -1;
  return offset < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, offset);
}

int truncate_to(int fd, off_t length) {
  if (failed(Step::Truncate)) return -1;
  return ::ftruncate(fd, length);
}

int flush_file(int fd) {
  if (failed(Step::Flush)) return -1;
  return ::fsync(fd);
}

int flush_directory(int fd) {
  if (failed(Step::FlushDirectory)) return -1;
  return ::fsync(fd);
}

int link_unnamed(int fd, const char* new_path) {
  if (failed(Step::LinkUnnamed)) return -1;
  char path[64];
  if (!descriptor_path(fd, path)) {
    errno = EBADF;
    return -1;
  }
  return ::linkat(AT_FDCWD, path, AT_FDCWD, new_path, AT_SYMLINK_FOLLOW);
}

int link_to(const char* existing, const char* new_path) {
  if (failed(Step::Link)) return -1;
  return ::link(existing, new_path);
}

int rename_over(const char* from, const char* to) {
  if (failed(Step::Rename)) return -1;
  return ::rename(from, to);
}

int remove_file(const char* path) {
  if (failed(Step::Remove)) return -1;
  return ::unlink(path);
}

// Linux releases the descriptor even when close reports EINTR, so a retry
// could close a descriptor that another open has just been given.
int close_file(int fd) {
  if (failed(Step::Close)) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  const int result = ::close(fd);
  return result != 0 && errno == EINTR ? 0 : result;
}

void prepare_process() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is the one just found closed.
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) ::close(null);
  }
  std::signal(SIGXFSZ, SIG_IGN);
}

// The offset, when given, moves with the bytes done.
off_t at(off_t offset, size_t done) {
  return offset < 0 ? offset : offset + static_cast<off_t>(done);
}

ssize_t read_full(int fd, void* buffer, size_t size, off_t offset) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = read_some(fd, bytes + done, size - done, at(offset, done));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

int write_full(int fd, const void* data, size_t size, off_t offset) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write_some(fd, bytes + done, size - done, at(offset, done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // A write that moves nothing would repeat for ever.
    if (n == 0) {
      errno = EIO;
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace profile_io
