// Two programs changing one profile at once must not lose a change: every
// read-modify-write of a profile holds its lock, and a program that read a
// profile long before it saves (the setup program) tells by its stamp
// whether another changed the file since.
//
// The lock is an open-file-description write lock (fcntl F_OFD_SETLK,
// F_WRLCK) on the profile itself, which only a descriptor open for writing
// can take: whoever may merely read the file or its directory cannot hold
// it, and so cannot make a save wait. Beside it, far behind the bytes of any
// profile, the holder takes a classic write lock of one byte, which tells
// a waiting program its process (open-file-description locks name none).
// A read lock of another program is no writer's: it is not waited for, and
// the change goes on without the lock. Where there is no file yet (a first
// save), or it cannot be opened for writing (the save then refuses it), or
// its file system has no such locks, there is no lock to
// take either; nor is a file of the kernel's own (the save refuses it).
// The lock is taken on the file the name leads to, and the name checked
// again while waiting and once the lock is held: a save that put another
// file in its place meanwhile means the lock is taken on that one, within
// the same wait; saves that keep replacing it end the wait as a lock held.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>

#include "profile/file_io.h"

struct ProfileLock {
  profile_io::Descriptor file;  // the profile, open for writing, while the lock is held
  bool held() const { return file.is_open(); }
};

// Told once in a wait that is not 0, when the lock has been found held for
// half a second (or when the wait is over, if sooner): who holds it, as
// lock_holder() gives it.
using LockWaitNote = void (*)(const char* holder, void* context);

// Takes the lock of the profile that `path` leads to, into `lock`, waiting
// up to `wait_ms` milliseconds (0: not at all): a wait always ends.
// Returns 0 with the lock held until `lock` is reset or goes, or with none
// held where there is none to take; otherwise the cause (place.h's,
// cause_locked once the wait is over, or an errno value), and nothing is
// held.
int lock_profile(const char* path, ProfileLock& lock, int wait_ms, LockWaitNote note = nullptr,
                 void* context = nullptr);

// The holder's name is a classic lock, which the kernel drops whenever
// the process closes any descriptor of the file (reading it, say): a save
// takes it again, through its own descriptor `fd` of the file, when that is
// the file this process locked last.
void keep_holder_named(int fd, const struct stat& file);

// Who held the lock when lock_profile last found it held: "process 1234
// (ov5pro) of user bob", or "another program" where the holder cannot be
// told (its process out of sight, or holding no classic lock beside).
const char* lock_holder();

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
