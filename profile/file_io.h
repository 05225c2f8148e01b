// Every file operation of the profile reader and writer goes through here:
// thin POSIX calls that can be made to fail at a chosen call, so that tests
// can break a load or a save at any step. Nothing here knows the file format.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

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
  Create,          // open(O_CREAT | O_EXCL) of the new file
  SetOwner,        // fchown(2) of the new file to the old file's owner
  SetMode,         // fchmod(2) of the new file to the old file's permission bits
  Write,           // one write(2) or pwrite(2)
  Truncate,        // ftruncate(2)
  Flush,           // fsync(2) of a file
  FlushDirectory,  // fsync(2) of a directory
  Link,            // link(2)
  Rename,          // rename(2)
  Remove,          // unlink(2)
  Close,           // close(2)
};
inline constexpr int step_count = 16;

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
int open_read(const char* path);
ssize_t read_some(int fd, void* buffer, size_t size, off_t offset = -1);
int inspect_link(const char* path, struct stat& info);  // lstat
int inspect_file(int fd, struct stat& info);            // fstat
ssize_t read_link(const char* path, char* buffer, size_t size);
int open_existing(const char* path);  // for reading and writing, as a rewrite needs
int open_directory(const char* path);
int create_new(const char* path);  // mode 0666, less the umask
int set_owner(int fd, uid_t owner, gid_t group);
int set_mode(int fd, mode_t mode);
ssize_t write_some(int fd, const void* data, size_t size, off_t offset = -1);
int truncate_to(int fd, off_t length);
int flush_file(int fd);
int flush_directory(int fd);
int link_to(const char* existing, const char* new_path);
int rename_over(const char* from, const char* to);
int remove_file(const char* path);
int close_file(int fd);  // an interrupted close still closed the file

// Reads until `size` bytes have arrived or the file ends, retrying
// interrupted calls. Returns the number of bytes read, or -1 on an error.
ssize_t read_full(int fd, void* buffer, size_t size, off_t offset = -1);
// Writes all `size` bytes, going on after short and interrupted writes.
// Returns 0, or -1 on the first failed call.
int write_full(int fd, const void* data, size_t size, off_t offset = -1);

}  // namespace profile_io
