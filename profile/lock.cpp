// The profile's lock and stamp.
#include "profile/lock.h"

#include <sys/file.h>

#include <cerrno>
#include <ctime>

#include "profile/place.h"

namespace {

// File systems whose flock is no lock here: NFS emulates it with a lock of
// the whole file, which a directory open for reading cannot take (EBADF),
// and some have none at all.
bool no_locks_here(int error) {
  return error == EBADF || error == ENOLCK || error == EINVAL || error == ENOTSUP ||
         error == EOPNOTSUPP;
}

constexpr int retry_ms = 10;

void pause_ms(int ms) {
  timespec pause{0, ms * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// 0 once the lock is held, or the cause. Waiting for ever is one blocking
// call; a bounded wait tries again and again.
int take(int fd, int wait_ms) {
  for (int waited = 0;;) {
    const int operation = wait_ms == lock_wait_forever ? LOCK_EX : LOCK_EX | LOCK_NB;
    if (profile_io::lock_file(fd, operation) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno;
    if (waited >= wait_ms) return cause_locked;
    pause_ms(retry_ms);
    waited += retry_ms;
  }
}

}  // namespace

int lock_profile(const char* path, ProfileLock& lock, int wait_ms) {
  lock.directory.reset();
  ProfilePlace place;
  if (const int cause = find_profile_place(path, place); cause != 0) return cause;
  // A file reached through the kernel's own link (/dev/stdin) has no
  // directory here: nothing else can find it by this name to change it.
  if (!place.directory.is_open()) return 0;
  profile_io::Descriptor directory(profile_io::open_directory(place.directory.get()));
  if (!directory.is_open()) return errno == EACCES ? 0 : errno;
  if (const int cause = take(directory.get(), wait_ms); cause != 0)
    return no_locks_here(cause) ? 0 : cause;
  lock.directory = std::move(directory);
  return 0;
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
