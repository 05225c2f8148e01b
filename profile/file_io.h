// Every file operation of the profile reader and writer goes through here:
// thin POSIX calls that can be made to fail at a chosen call, so that tests
// can break a load or a save at any step. Nothing here knows the file format.
#pragma once

#include <fcntl.h>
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
  Inspect,         // one fstatat(2), fstat(2), fstatfs(2) or readlinkat(2)
  OpenExisting,    // open(O_RDWR) of the profile being replaced, no truncation
  OpenDirectory,   // open(O_RDONLY | O_DIRECTORY) of the profile's directory, to lock or flush it
  List,            // reading the names of a directory, opening it to closedir(3)
  CreateUnnamed,   // open(O_TMPFILE) of the new file, unnamed until it is whole
  Create,          // open(O_CREAT | O_EXCL) of the new file
  SetOwner,        // fchown(2) of the new file to the old file's owner
  SetMode,         // fchmod(2) of the new file to the old file's permission bits
  Write,           // one write(2) or pwrite(2)
  Truncate,        // ftruncate(2)
  Flush,           // fsync(2) of a file
  FlushDirectory,  // fsync(2) of a directory
  LinkUnnamed,     // linkat(2) giving the unnamed new file a name
  Link,            // linkat(2) of a name to a name
  Rename,          // renameat(2)
  Remove,          // unlinkat(2)
  Close,           // close(2)
  OpenPath,        // open(O_PATH) of a directory or a link on the way to the profile
  CopyAccess,      // the old file's access control list onto the new file
  CopyAttributes,  // the old file's extended attributes onto the new file
  Lock,            // one flock(2) or fcntl(2) lock call, or the copy of a descriptor that
                   // keeps a lock held
};
inline constexpr int step_count = 23;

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
// A name is looked up in the directory `directory` (a descriptor, or
// AT_FDCWD), one name of the directory, never a path, wherever the call
// says "name"; nothing is opened through a symbolic link unless it says so.
// For reading; unless `waiting`, non-blocking, so that a FIFO or a device
// never hangs the caller. Waiting, a pipe is read as its writer writes.
int open_read_at(int directory, const char* name, bool waiting);
// The same of the file that `file` (an O_PATH descriptor) stands for.
int reopen_read(int file, bool waiting);
ssize_t read_some(int fd, void* buffer, size_t size, off_t offset = -1);
int inspect_at(int directory, const char* name, struct stat& info);  // the entry itself
int inspect_file(int fd, struct stat& info);                         // fstat
int inspect_file_system(int fd, long& type);                         // fstatfs: f_type
// Whether this user may make a file in the directory (faccessat, the
// effective IDs): 0, or -1 with errno set.
int may_create_in(int directory);
ssize_t read_link(int link, char* buffer, size_t size);  // the link open_path(..., false) gave
// A descriptor of the directory or link of that name (O_PATH), for the
// calls here to look names up in; a symbolic link is followed only when
// `follow` is set.
int open_path(int directory, const char* name, bool want_directory, bool follow = false);
int open_existing_at(int directory,
                     const char* name);  // for reading and writing, as a rewrite needs
int reopen_existing(int file);           // the same of an O_PATH descriptor's file
int open_directory(int directory);       // the directory itself, for reading
// The names in a directory, "." and ".." left out, each handed to `visit`.
int list_directory(int directory, void (*visit)(const char* name, void* context), void* context);
// An unnamed file in the directory, for writing; -1 where the file system or
// the system has no such files (or no /proc to link one through). Its
// permission bits are `mode`, less the umask, as create_new's.
int create_unnamed(int directory, mode_t mode);
int create_new(int directory, const char* name, mode_t mode);
int set_owner(int fd, uid_t owner, gid_t group);
int set_mode(int fd, mode_t mode);
// Everything the file `from` carries beyond its owner and mode, onto `to`:
// its access control list (libacl's perm_copy_fd), its extended attributes
// (libattr's attr_copy_fd). 0, or -1 when any of it could not be copied.
int copy_access(int from, int to);
int copy_attributes(int from, int to);
ssize_t write_some(int fd, const void* data, size_t size, off_t offset = -1);
int truncate_to(int fd, off_t length);
int flush_file(int fd);
int flush_directory(int fd);
int link_unnamed(int fd, int directory, const char* name);  // a name for create_unnamed's file
int link_at(int directory, const char* existing, const char* name);
int rename_at(int directory, const char* from, const char* to);
int remove_at(int directory, const char* name);
int close_file(int fd);  // an interrupted close still closed the file
// flock(2) with `operation` (LOCK_EX, LOCK_SH, LOCK_NB); interrupted calls
// are not retried here.
int lock_file(int fd, int operation);
// fcntl(2) with a record-lock command (F_OFD_SETLK, F_OFD_GETLK, F_SETLK,
// F_GETLK) and its range.
int lock_range(int fd, int command, struct flock& range);
// A second descriptor of the same open file: while it is open, a lock taken
// through `fd` stays held whatever becomes of `fd`.
int keep_open(int fd);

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
