// Two programs changing one profile at once must not lose a change: every
// read-modify-write of a profile holds its lock, and a program that read a
// profile long before it saves (the setup program) tells by its stamp
// whether another changed the file since.
//
// The lock is flock(2), exclusive, on the directory the profile is in once
// its links are followed: one lock whether the file is there yet or not,
// and whatever file a save puts in its place. It is the lock of every
// profile in that directory; holding it for the few milliseconds of a
// change costs the others nothing. Where the directory cannot be read (a
// directory of mode -wx) or its file system has no such locks, there is no
// lock to take, and the change goes on without one.
#pragma once

#include <sys/types.h>

#include <ctime>

#include "profile/file_io.h"

struct ProfileLock {
  profile_io::Descriptor directory;  // open while the lock is held
  bool held() const { return directory.is_open(); }
};

// How long lock_profile waits for the lock while another program holds it.
inline constexpr int lock_wait_forever = -1;

// Takes the lock of the profile that `path` leads to, into `lock`, waiting
// up to `wait_ms` milliseconds (or lock_wait_forever). Returns 0 with the
// lock held until `lock` is reset or goes, or with none held where there is
// none to take; otherwise the cause (place.h's, cause_locked once the wait
// is over, or an errno value), and nothing is held.
int lock_profile(const char* path, ProfileLock& lock, int wait_ms);

// What the file a profile's name leads to was at a moment: which file it
// was, its size and the time of its last change. Equal stamps: the same
// bytes, as far as any program that writes files can tell.
struct ProfileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
};

bool operator==(const ProfileStamp& a, const ProfileStamp& b);

// The stamp of the file `path` leads to now (exists false when there is
// none): 0, or the cause that the path cannot be followed.
int profile_stamp(const char* path, ProfileStamp& stamp);

// The stamp of a file by what fstat(2) or lstat(2) said of it.
ProfileStamp stamp_of(const struct stat& info);
