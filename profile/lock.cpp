// The profile's lock and stamp.
#include "profile/lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "profile/place.h"

namespace {

// The holder's exclusive range, the whole of any profile and far beyond,
// and behind it the one byte of its classic lock, which names its process.
constexpr off_t named_byte = off_t{1} << 62;

struct flock range(short type, off_t start, off_t length) {
  struct flock r {};
  r.l_type = type;
  r.l_whence = SEEK_SET;
  r.l_start = start;
  r.l_len = length;
  return r;
}

// File systems that take no such locks, or none on this file.
bool no_locks_here(int error) {
  return error == ENOLCK || error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP ||
         error == EBADF;
}

char holder[160] = "another program";

// "process 1234 (ov5pro) of user bob" for the process holding the classic
// byte, as /proc tells its name and its owner.
void tell_holder(int fd) {
  std::snprintf(holder, sizeof holder, "another program");
  // Asked as a reader would ask, so that only a write lock of the byte
  // answers: a reader may take a read lock there, but only a writer, who
  // opened the file for writing, a write lock.
  struct flock asked = range(F_RDLCK, named_byte, 1);
  if (profile_io::lock_range(fd, F_GETLK, asked) != 0 || asked.l_type == F_UNLCK ||
      asked.l_pid <= 0)
    return;
  const pid_t pid = asked.l_pid;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/comm", static_cast<int>(pid));
  char name[32] = "";
  if (std::FILE* comm = std::fopen(path, "re")) {
    if (std::fgets(name, sizeof name, comm) == nullptr) name[0] = 0;
    std::fclose(comm);
  }
  name[std::strcspn(name, "\n")] = 0;
  // A name is the program's to choose: only its plain characters are told.
  for (char& c : name)
    if (c != 0 && (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F))
      c = '?';
  std::snprintf(path, sizeof path, "/proc/%d", static_cast<int>(pid));
  struct stat owner {};
  char user[64] = "";
  if (::stat(path, &owner) == 0) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(owner.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
      std::snprintf(user, sizeof user, " of user %s", found->pw_name);
    else
      std::snprintf(user, sizeof user, " of user %u", static_cast<unsigned>(owner.st_uid));
  }
  std::snprintf(holder, sizeof holder, "process %d%s%s%s%s", static_cast<int>(pid),
                name[0] != 0 ? " (" : "", name, name[0] != 0 ? ")" : "", user);
}

// The file whose lock this process took last, for keep_holder_named.
struct {
  dev_t device = 0;
  ino_t inode = 0;
} locked_file;

// Best effort: the classic byte only names this process to a waiting one.
// The kernel lets go of it whenever this process closes any descriptor of
// the file, and it is taken again after each such close.
void name_holder(int fd) {
  struct flock named = range(F_WRLCK, named_byte, 1);
  profile_io::lock_range(fd, F_SETLK, named);
}

long now_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

constexpr long retry_ns = 10 * 1000000L;
// A wait as short as another save takes is not worth a word.
constexpr long quiet_ms = 500;

void pause_a_little() {
  timespec pause{0, retry_ns};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

enum class Taken { Held, NotHeld, Waited, Moved };

// One wait for the lock, over every file the name leads to meanwhile.
struct Wait {
  int wait_ms;
  LockWaitNote note;
  void* context;
  long start = now_ms();
  bool told = false;
};

// Whether the name no longer leads to the file `locked` (another save put
// a new file in its place): its lock is then nothing to wait for.
bool moved(const ProfilePlace& place, const struct stat& locked) {
  if (place.file.is_open()) return false;
  struct stat named {};
  return profile_io::inspect_at(place.directory.get(), place.name, named) != 0 ||
         named.st_dev != locked.st_dev || named.st_ino != locked.st_ino;
}

// The write lock on `fd`, waiting while another writer holds it. Held, or
// NotHeld where the lock cannot be had but no writer stands in the way (a
// reader's lock, a file system without locks); Moved when the name leads
// to another file now; Waited when the wait is over, or with an errno
// value in `error` for anything else.
Taken take(int fd, const ProfilePlace& place, const struct stat& locked, Wait& wait, int& error) {
  for (;;) {
    struct flock wanted = range(F_WRLCK, 0, named_byte);
    if (profile_io::lock_range(fd, F_OFD_SETLK, wanted) == 0) {
      name_holder(fd);
      return Taken::Held;
    }
    if (errno == EINTR) continue;
    if (no_locks_here(errno)) return Taken::NotHeld;
    if (errno != EAGAIN && errno != EACCES) {
      error = errno;
      return Taken::Waited;
    }
    struct flock asked = range(F_WRLCK, 0, named_byte);
    if (profile_io::lock_range(fd, F_OFD_GETLK, asked) != 0) {
      if (errno == EINTR) continue;
      error = errno;
      return Taken::Waited;
    }
    if (asked.l_type == F_RDLCK) return Taken::NotHeld;
    if (asked.l_type == F_UNLCK) continue;  // let go in between
    const long waited = now_ms() - wait.start;
    const bool over = waited >= wait.wait_ms;
    // Told once in any wait, so that a failure after it never comes unannounced.
    if (!wait.told && wait.wait_ms != 0 && (over || waited >= quiet_ms)) {
      tell_holder(fd);
      wait.told = true;
      if (wait.note != nullptr) wait.note(holder, wait.context);
    }
    if (over) {
      tell_holder(fd);
      error = cause_locked;
      return Taken::Waited;
    }
    pause_a_little();
    if (moved(place, locked)) return Taken::Moved;
  }
}

// Saves that keep putting new files in the profile's place.
constexpr int max_attempts = 16;

}  // namespace

void keep_holder_named(int fd, const struct stat& file) {
  if (file.st_dev == locked_file.device && file.st_ino == locked_file.inode) name_holder(fd);
}

const char* lock_holder() {
  return holder;
}

int lock_profile(const char* path, ProfileLock& lock, int wait_ms, LockWaitNote note,
                 void* context) {
  lock.file.reset();
  Wait wait{wait_ms, note, context};
  for (int attempt = 0; attempt < max_attempts;) {
    ProfilePlace place;
    if (const int cause = find_profile_place(path, place); cause != 0) return cause;
    // A setting of the kernel's is not opened for writing; the save refuses it.
    if (!place.exists || !S_ISREG(place.info.st_mode) || kernel_file_check(place) != 0) return 0;
    profile_io::Descriptor file(
        place.file.is_open() ? profile_io::reopen_existing(place.file.get())
                             : profile_io::open_existing_at(place.directory.get(), place.name));
    // Not the user's to write: the save refuses it as well, with its cause.
    if (!file.is_open()) {
      if (errno != ENOENT) return 0;
      ++attempt;  // gone since the walk
      continue;
    }
    struct stat locked {};
    if (profile_io::inspect_file(file.get(), locked) != 0) return errno;
    if (!S_ISREG(locked.st_mode)) return 0;
    int error = 0;
    switch (take(file.get(), place, locked, wait, error)) {
      case Taken::NotHeld:
        return 0;
      case Taken::Waited:
        return error;
      case Taken::Moved:
        continue;  // within the same wait
      case Taken::Held:
        break;
    }
    // Still the file of that name: a save may have replaced it meanwhile.
    if (moved(place, locked)) {
      ++attempt;
      continue;
    }
    locked_file.device = locked.st_dev;
    locked_file.inode = locked.st_ino;
    lock.file = std::move(file);
    return 0;
  }
  // Saves by others that keep replacing the file, one after the other.
  std::snprintf(holder, sizeof holder, "another program");
  return cause_locked;
}
bool operator==(const ProfileStamp& a, const ProfileStamp& b) {
  if (a.exists != b.exists) return false;
  if (!a.exists) return true;
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

ProfileStamp stamp_of(const struct stat& info) {
  return ProfileStamp{true, info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

int profile_stamp(const char* path, ProfileStamp& stamp) {
  stamp = ProfileStamp{};
  ProfilePlace place;
  if (const int cause = find_profile_place(path, place); cause != 0) return cause;
  if (place.exists) stamp = stamp_of(place.info);
  return 0;
}
