// Every file operation of the profile reader and writer goes through here:
// thin POSIX calls that can be made to fail at a chosen call, so that tests
// can break a load or a save at any step. Nothing here knows the file format.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <utility>

// An open profile file, or -1 when none is open.
struct ProfileFile {
  int fd = -1;
};

namespace profile_io {

// The kinds of call, each counted on its own.
enum class Step : uint8_t {
  OpenRead,        // open(O_RDONLY) of the profile being loaded
  Read,            // one read(2) or pread(2)
  Inspect,         // one lstat(2), fstat(2) or readlink(2)
  OpenExisting,    // open(O_RDWR) of the profile being replaced, no truncation
  OpenDirectory,   // open(O_RDONLY | O_DIRECTORY) of the directory to flush
  List,            // reading the names of a directory, opendir(3) to closedir(3)
  CreateUnnamed,   // open(O_TMPFILE) of the new file, unnamed until it is whole
  Create,          // open(O_CREAT | O_EXCL) of the new file
  SetOwner,        // fchown(2) of the new file to the old file's owner
  SetMode,         // fchmod(2) of the new file to the old file's permission bits
  Write,           // one write(2) or pwrite(2)
  Truncate,        // ftruncate(2)
  Flush,           // fsync(2) of a file
  FlushDirectory,  // fsync(2) of a directory
  LinkUnnamed,     // linkat(2) giving the unnamed new file a name
  Link,            // link(2)
  Rename,          // rename(2)
  Remove,          // unlink(2)
  Close,           // close(2)
};
inline constexpr int step_count = 19;

// Test hook: the call-th call (counted from 1 since the last clear_faults) of
// that step fails with errno `error` and does nothing. With `error` 0 a Read
// or Write call moves one byte only, a short transfer. Up to sixteen faults may
// be armed at once.
void fail_call(Step step, int call, int error);
// Disarms every fault and sets every call count back to 0.
void clear_faults();
// How often each step has been called since the last clear_faults.
int call_count(Step step);
const char* step_name(Step step);

// The operations. Each returns what its POSIX call returns: -1 with errno
// set on failure. They retry nothing; the helpers below do. A Read or Write
// at an offset of 0 or more leaves the file position alone (pread, pwrite).
int open_read(const char* path);          // non-blocking: a FIFO or a device never hangs the caller
int open_read_waiting(const char* path);  // blocking: a pipe is read as its writer writes
ssize_t read_some(int fd, void* buffer, size_t size, off_t offset = -1);
int inspect_link(const char* path, struct stat& info);  // lstat
int inspect_file(int fd, struct stat& info);            // fstat
ssize_t read_link(const char* path, char* buffer, size_t size);
int open_existing(const char* path);  // for reading and writing, as a rewrite needs
int open_directory(const char* path);
// The names in a directory, "." and ".." left out, each handed to `visit`.
int list_directory(const char* path, void (*visit)(const char* name, void* context), void* context);
// An unnamed file in the directory, for writing; -1 where the file system or
// the system has no such files (or no /proc to link one through).
int create_unnamed(const char* directory);
int create_new(const char* path);  // mode 0666, less the umask
int set_owner(int fd, uid_t owner, gid_t group);
int set_mode(int fd, mode_t mode);
ssize_t write_some(int fd, const void* data, size_t size, off_t offset = -1);
int truncate_to(int fd, off_t length);
int flush_file(int fd);
int flush_directory(int fd);
int link_unnamed(int fd, const char* new_path);  // a name for create_unnamed's file
int link_to(const char* existing, const char* new_path);
int rename_over(const char* from, const char* to);
int remove_file(const char* path);
int close_file(int fd);  // an interrupted close still closed the file

// An open descriptor that closes itself (through close_file) when it goes,
// so that every way out of a step gives back what the step opened.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // Closes now, for a close whose result matters: 0, or -1 with errno set.
  int close() { return fd_ < 0 ? 0 : close_file(std::exchange(fd_, -1)); }
  void reset() {
    if (fd_ >= 0) close_file(std::exchange(fd_, -1));
  }

 private:
  int fd_ = -1;
};

// Before anything else in a program that writes files: descriptors 0, 1 and
// 2, if closed, are opened on /dev/null, so that no file of the program
// takes their numbers and a message meant for a stream lands in it; and a
// file-size limit fails the write that passes it (EFBIG) instead of ending
// the process by SIGXFSZ.
void prepare_process();

// Reads until `size` bytes have arrived or the file ends, retrying
// interrupted calls. Returns the number of bytes read, or -1 on an error.
ssize_t read_full(int fd, void* buffer, size_t size, off_t offset = -1);
// Writes all `size` bytes, going on after short and interrupted writes.
// Returns 0, or -1 on the first failed call.
int write_full(int fd, const void* data, size_t size, off_t offset = -1);

}  // namespace profile_io
