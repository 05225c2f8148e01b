// Where a profile's name leads: the directory that holds its file and the
// file's name there, found one name at a time through descriptors, as the
// kernel walks a path, so that every symbolic link on the way is judged
// before it is followed. Reading, saving and locking a profile all start
// here; nothing here reads or writes one.
#pragma once

#include <limits.h>
#include <sys/stat.h>

#include "profile/file_io.h"

// The causes of a failure that are no errno value, beside those that are.
inline constexpr int cause_not_regular = -1;  // the name is there, but no regular file
// A link that the kernel's protected-symlinks rule refuses: in a sticky
// directory that anyone may write to, and owned neither by the user nor by
// the directory's owner. It is refused whatever fs.protected_symlinks says.
inline constexpr int cause_planted_link = -2;
inline constexpr int cause_locked = -3;  // another program holds the profile's lock
// A file of a file system of the kernel's own (proc, sysfs): its "file" is
// a setting of the kernel, which a write changes.
inline constexpr int cause_kernel_file = -4;
// A file of more than one name in a sticky directory that anyone may write
// to: another user may have made one of them, to have a save write through
// it to a file of the user's, or of root's, elsewhere.
inline constexpr int cause_shared_names = -5;

// A cause as a message shows it: strerror's text for an errno value; the
// lock's names its holder (lock.h's lock_holder).
const char* profile_cause_text(int cause);

struct ProfilePlace {
  // The directory the file is in, or would be made in (O_PATH); closed
  // when the file was reached through a link of the kernel's own (such as
  // /dev/stdin, or /proc/self/fd/3), which names no directory.
  profile_io::Descriptor directory;
  char name[NAME_MAX + 1] = "";  // the file's name in it
  // Reached through a link of the kernel's own: the file itself (O_PATH).
  profile_io::Descriptor file;
  bool exists = false;  // something of that name is there (file: always)
  struct stat info {};  // what is there, links not followed, while it exists
};

// Follows `path` to its place: 0, or the cause (an errno value, or one of
// the causes above). A missing last name is no failure: the place is where
// the file would be made, and `exists` is false.
int find_profile_place(const char* path, ProfilePlace& place);

// The cause a failure of the kernel's own walk or of an open that follows
// no link (ELOOP, EACCES, EAGAIN) stands for: a link planted in a shared
// directory on the way, put there while the walk was made, where a walk
// made again finds one; otherwise `cause` itself.
int settled_cause(const char* path, int cause);

// Whether the place is on a file system of the kernel's own: 0, or
// cause_kernel_file, or the errno value of a failed look.
int kernel_file_check(const ProfilePlace& place);

// Whether the place's directory is sticky and writable by all.
bool in_shared_directory(const ProfilePlace& place);

// The profile at the place, opened for reading (non-blocking unless
// `waiting`, as profile_io's open_read and open_read_waiting): the
// descriptor, or -1 with errno set.
int open_place_for_reading(const ProfilePlace& place, bool waiting);
