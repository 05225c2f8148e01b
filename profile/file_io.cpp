// The profile's file operations: each POSIX call counted per step and, when
// a test has armed a fault for that call, failed before it touches anything.
#include "profile/file_io.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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
    "open-read",      "read",
    "inspect",        "open-existing",
    "open-directory", "list",
    "create-unnamed", "create",
    "set-owner",      "set-mode",
    "write",          "truncate",
    "flush",          "flush-directory",
    "link-unnamed",   "link",
    "rename",         "remove",
    "close",          "open-path",
    "copy-access",    "copy-attributes",
    "lock",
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

namespace {

// A file known by its descriptor alone is opened again through its /proc
// entry; the unnamed new file gets its name the same way, as linkat with
// AT_EMPTY_PATH would need a privilege that ordinary users lack.
constexpr char own_descriptors[] = "/proc/self/fd";

bool descriptor_path(int fd, char (&path)[64]) {
  const int n = std::snprintf(path, sizeof path, "%s/%d", own_descriptors, fd);
  return n > 0 && static_cast<size_t>(n) < sizeof path;
}

// O_NONBLOCK keeps a FIFO or terminal named OV5.PRO from hanging the
// program; it changes nothing for a regular file. Without it a read of a
// pipe waits for its writer instead of failing with EAGAIN, and the open of
// a FIFO waits for one to come.
int read_flags(bool waiting) {
  return O_RDONLY | O_NOCTTY | O_CLOEXEC | (waiting ? 0 : O_NONBLOCK);
}

constexpr int existing_flags = O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

int open_read_at(int directory, const char* name, bool waiting) {
  if (failed(Step::OpenRead)) return -1;
  return ::openat(directory, name, read_flags(waiting) | O_NOFOLLOW);
}

int reopen_read(int file, bool waiting) {
  if (failed(Step::OpenRead)) return -1;
  char path[64];
  if (!descriptor_path(file, path)) {
    errno = EBADF;
    return -1;
  }
  return ::open(path, read_flags(waiting));
}

ssize_t read_some(int fd, void* buffer, size_t size, off_t offset) {
  if (!transfer_allowed(Step::Read, size)) return -1;
  return offset < 0 ? ::read(fd, buffer, size) : ::pread(fd, buffer, size, offset);
}

int inspect_at(int directory, const char* name, struct stat& info) {
  if (failed(Step::Inspect)) return -1;
  return ::fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW);
}

int inspect_file(int fd, struct stat& info) {
  if (failed(Step::Inspect)) return -1;
  return ::fstat(fd, &info);
}

int inspect_file_system(int fd, long& type) {
  if (failed(Step::Inspect)) return -1;
  struct statfs info {};
  if (::fstatfs(fd, &info) != 0) return -1;
  type = static_cast<long>(info.f_type);
  return 0;
}

int may_create_in(int directory) {
  if (failed(Step::Inspect)) return -1;
  return ::faccessat(directory, ".", W_OK | X_OK, AT_EACCESS);
}

// The link's own descriptor (O_PATH | O_NOFOLLOW) names it with an empty
// path: what is read is the link whose owner was looked at, not one put in
// its place since.
ssize_t read_link(int link, char* buffer, size_t size) {
  if (failed(Step::Inspect)) return -1;
  return ::readlinkat(link, "", buffer, size);
}

int open_path(int directory, const char* name, bool want_directory, bool follow) {
  if (failed(Step::OpenPath)) return -1;
  return ::openat(
      directory, name,
      O_PATH | O_CLOEXEC | (want_directory ? O_DIRECTORY : 0) | (follow ? 0 : O_NOFOLLOW));
}

int reopen_existing(int file) {
  if (failed(Step::OpenExisting)) return -1;
  char path[64];
  if (!descriptor_path(file, path)) {
    errno = EBADF;
    return -1;
  }
  return ::open(path, existing_flags);
}

int open_existing_at(int directory, const char* name) {
  if (failed(Step::OpenExisting)) return -1;
  return ::openat(directory, name, existing_flags | O_NOFOLLOW);
}

int open_directory(int directory) {
  if (failed(Step::OpenDirectory)) return -1;
  return ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int list_directory(int directory, void (*visit)(const char* name, void* context), void* context) {
  if (failed(Step::List)) return -1;
  const int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return -1;
  }
  while (const dirent* entry = ::readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      visit(entry->d_name, context);
  }
  ::closedir(listing);
  return 0;
}

int create_unnamed(int directory, mode_t mode) {
  if (failed(Step::CreateUnnamed)) return -1;
  if (::access(own_descriptors, X_OK) != 0) return -1;
  return ::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

int create_new(int directory, const char* name, mode_t mode) {
  if (failed(Step::Create)) return -1;
  return ::openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int set_owner(int fd, uid_t owner, gid_t group) {
  if (failed(Step::SetOwner)) return -1;
  return ::fchown(fd, owner, group);
}

int set_mode(int fd, mode_t mode) {
  if (failed(Step::SetMode)) return -1;
  return ::fchmod(fd, mode);
}

// Neither library is given names or an error context: a failure is the
// caller's to handle, and nothing is printed.
int copy_access(int from, int to) {
  if (failed(Step::CopyAccess)) return -1;
  return ::perm_copy_fd("", from, "", to, nullptr) == 0 ? 0 : -1;
}

int copy_attributes(int from, int to) {
  if (failed(Step::CopyAttributes)) return -1;
  return ::attr_copy_fd("", from, "", to, nullptr, nullptr) == 0 ? 0 : -1;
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

int link_unnamed(int fd, int directory, const char* name) {
  if (failed(Step::LinkUnnamed)) return -1;
  char path[64];
  if (!descriptor_path(fd, path)) {
    errno = EBADF;
    return -1;
  }
  return ::linkat(AT_FDCWD, path, directory, name, AT_SYMLINK_FOLLOW);
}

int link_at(int directory, const char* existing, const char* name) {
  if (failed(Step::Link)) return -1;
  return ::linkat(directory, existing, directory, name, 0);
}

int rename_at(int directory, const char* from, const char* to) {
  if (failed(Step::Rename)) return -1;
  return ::renameat(directory, from, directory, to);
}

int remove_at(int directory, const char* name) {
  if (failed(Step::Remove)) return -1;
  return ::unlinkat(directory, name, 0);
}

int lock_file(int fd, int operation) {
  if (failed(Step::Lock)) return -1;
  return ::flock(fd, operation);
}

int lock_range(int fd, int command, struct flock& range) {
  if (failed(Step::Lock)) return -1;
  return ::fcntl(fd, command, &range);
}

int keep_open(int fd) {
  if (failed(Step::Lock)) return -1;
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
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
