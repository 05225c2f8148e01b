// Finding a profile's place. The walk looks up one name at a time in the
// descriptor of the directory before it, as the kernel does; a symbolic
// link is opened as itself, judged by its owner and its directory, and only
// then followed, by what that same link holds. No path is put together and
// opened again, so nothing can be swapped in between a look and its use.
// The kernel then walks the path given once more, with its own checks, and
// must arrive at the same file.
#include "profile/place.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "profile/lock.h"

namespace {

using profile_io::Descriptor;

// As many links as the kernel follows in one path (MAXSYMLINKS).
constexpr int max_links = 40;
// Walks of a path that another program's saves keep changing.
constexpr int max_walks = 16;

// The kernel's protected-symlinks rule (fs/namei.c, may_follow_link): a
// link is followed when its owner is the one following it, when its
// directory is not both sticky and writable by all, or when the directory's
// owner owns the link too. Root is held to it as well.
bool planted(const struct stat& directory, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return false;
  constexpr mode_t shared = S_ISVTX | S_IWOTH;
  if ((directory.st_mode & shared) != shared) return false;
  return link.st_uid != directory.st_uid;
}

void clear(ProfilePlace& place) {
  place.directory.reset();
  place.file.reset();
  place.name[0] = 0;
  place.exists = false;
  place.info = {};
}

int set_name(ProfilePlace& place, const char* name) {
  std::snprintf(place.name, sizeof place.name, "%s", name);
  return 0;
}

// What is left of the path to walk, and where the walk is in it.
struct Walk {
  char left[PATH_MAX];
  size_t at = 0;
  int links = 0;
  Descriptor directory;

  // The walk starts again from the root or the current directory, as the
  // path left begins.
  int start() {
    at = 0;
    directory = Descriptor(profile_io::open_path(AT_FDCWD, left[0] == '/' ? "/" : ".", true));
    return directory.is_open() ? 0 : errno;
  }
};

// The link `name` in the walk's directory: judged, then followed. 0, or the
// cause. `last` tells a link at the end of the path from one on the way.
int follow_link(Walk& walk, const char* name, bool last, ProfilePlace& place, bool& done) {
  if (++walk.links > max_links) return ELOOP;
  const Descriptor link(profile_io::open_path(walk.directory.get(), name, false));
  if (!link.is_open()) return errno;
  struct stat link_info {};
  struct stat directory_info {};
  if (profile_io::inspect_file(link.get(), link_info) != 0 ||
      profile_io::inspect_file(walk.directory.get(), directory_info) != 0)
    return errno;
  if (planted(directory_info, link_info)) return cause_planted_link;

  // The kernel's own links (/proc/self/fd/0, /proc/self/cwd) hold no path
  // that leads back to what they stand for, a pipe's "pipe:[…]" among them:
  // the kernel follows those.
  long type = 0;
  if (profile_io::inspect_file_system(link.get(), type) != 0) return errno;
  if (type == PROC_SUPER_MAGIC) {
    Descriptor reached(profile_io::open_path(walk.directory.get(), name, false, true));
    if (!reached.is_open()) return errno;
    if (last) {
      if (profile_io::inspect_file(reached.get(), place.info) != 0) return errno;
      place.file = std::move(reached);
      place.exists = true;
      done = true;
      return 0;
    }
    walk.directory = std::move(reached);
    return 0;
  }

  char target[PATH_MAX];
  const ssize_t n = profile_io::read_link(link.get(), target, sizeof target);
  if (n < 0) return errno;
  if (static_cast<size_t>(n) >= sizeof target) return ENAMETOOLONG;
  if (n == 0) return ENOENT;
  target[n] = 0;
  // The link's text takes its place in the path; what followed it stays.
  char next[PATH_MAX];
  if (std::snprintf(next, sizeof next, "%s%s", target, walk.left + walk.at) >= PATH_MAX)
    return ENAMETOOLONG;
  std::memcpy(walk.left, next, std::strlen(next) + 1);
  if (walk.left[0] == '/') return walk.start();
  walk.at = 0;
  return 0;
}

int walk_to_place(const char* path, ProfilePlace& place) {
  clear(place);
  if (path[0] == 0) return ENOENT;
  Walk walk;
  if (std::snprintf(walk.left, sizeof walk.left, "%s", path) >= PATH_MAX) return ENAMETOOLONG;
  if (const int error = walk.start(); error != 0) return error;
  for (;;) {
    while (walk.left[walk.at] == '/') ++walk.at;
    const size_t length = std::strcspn(walk.left + walk.at, "/");
    if (length == 0) {
      // The path ends in a slash: it names the directory reached.
      if (profile_io::inspect_file(walk.directory.get(), place.info) != 0) return errno;
      place.directory = std::move(walk.directory);
      place.exists = true;
      return set_name(place, ".");
    }
    if (length > NAME_MAX) return ENAMETOOLONG;
    char name[NAME_MAX + 1];
    std::memcpy(name, walk.left + walk.at, length);
    name[length] = 0;
    walk.at += length;
    const bool last = walk.left[walk.at] == 0;

    struct stat info {};
    if (profile_io::inspect_at(walk.directory.get(), name, info) != 0) {
      if (errno != ENOENT || !last) return errno;
      place.directory = std::move(walk.directory);
      return set_name(place, name);
    }
    if (S_ISLNK(info.st_mode)) {
      bool done = false;
      if (const int error = follow_link(walk, name, last, place, done); error != 0) return error;
      if (done) return 0;
      continue;
    }
    if (last) {
      place.directory = std::move(walk.directory);
      place.exists = true;
      place.info = info;
      return set_name(place, name);
    }
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    Descriptor next(profile_io::open_path(walk.directory.get(), name, true));
    if (!next.is_open()) return errno;
    walk.directory = std::move(next);
  }
}

// The kernel's own walk of the path, with every check it makes of the links
// it follows (fs.protected_symlinks where it is on, a security module's),
// must end at the file the walk found: 0, its refusal, or EAGAIN for a path
// that changed in between.
int kernel_agrees(const char* path, const ProfilePlace& place) {
  const Descriptor reached(profile_io::open_path(AT_FDCWD, path, false, true));
  struct stat info {};
  if (!reached.is_open() || profile_io::inspect_file(reached.get(), info) != 0) return errno;
  return info.st_dev == place.info.st_dev && info.st_ino == place.info.st_ino ? 0 : EAGAIN;
}

}  // namespace

const char* profile_cause_text(int cause) {
  switch (cause) {
    case cause_not_regular:
      return "Not a regular file";
    case cause_planted_link:
      return "a link another user made in a shared directory; not followed";
    case cause_locked: {
      static char text[200];
      std::snprintf(text, sizeof text, "the profile's lock is held by %s", lock_holder());
      return text;
    }
    case cause_kernel_file:
      return "a file of the kernel's own (proc, sysfs), not a profile";
    case cause_shared_names:
      return "the file has other names, and in a shared directory another user may have made "
             "one to have it written through";
    default:
      return std::strerror(cause);
  }
}

int find_profile_place(const char* path, ProfilePlace& place) {
  // Another program's save that puts its file in the profile's place
  // between the two walks makes them differ: the walk is made again, as
  // often as a run of such saves could need.
  for (int attempt = 1;; ++attempt) {
    const int cause = walk_to_place(path, place);
    if (cause != 0 || !place.exists || place.file.is_open()) return cause;
    const int kernel = kernel_agrees(path, place);
    if (kernel == 0) return 0;
    if ((kernel != EAGAIN && kernel != ENOENT) || attempt == max_walks)
      return settled_cause(path, kernel);
  }
}

int settled_cause(const char* path, int cause) {
  if (cause != ELOOP && cause != EACCES && cause != EAGAIN) return cause;
  ProfilePlace again;
  return walk_to_place(path, again) == cause_planted_link ? cause_planted_link : cause;
}

namespace {

// The file systems whose files are the kernel's settings and state, not
// files a save may replace: most of them are mounted under /proc and /sys,
// where a profile's name may lead. Configfs and the FUSE control file
// system have no name in <linux/magic.h>. Every magic number is 32 bits,
// whatever the width of the `long` that statfs gives it in.
constexpr uint32_t configfs_magic = 0x62656570;
constexpr uint32_t fusectl_magic = 0x65735543;
constexpr uint32_t kernel_file_systems[] = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,    DEBUGFS_MAGIC,  CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
    SECURITYFS_MAGIC, TRACEFS_MAGIC,  BPF_FS_MAGIC,   SELINUX_MAGIC,      SMACK_MAGIC,
    PSTOREFS_MAGIC,   EFIVARFS_MAGIC, configfs_magic, fusectl_magic,
};

}  // namespace

int kernel_file_check(const ProfilePlace& place) {
  const int fd = place.file.is_open() ? place.file.get() : place.directory.get();
  long type = 0;
  if (profile_io::inspect_file_system(fd, type) != 0) return errno;
  for (const uint32_t kernel : kernel_file_systems)
    if (static_cast<uint32_t>(type) == kernel) return cause_kernel_file;
  return 0;
}

bool in_shared_directory(const ProfilePlace& place) {
  struct stat info {};
  constexpr mode_t shared = S_ISVTX | S_IWOTH;
  return place.directory.is_open() && profile_io::inspect_file(place.directory.get(), info) == 0 &&
         (info.st_mode & shared) == shared;
}

int open_place_for_reading(const ProfilePlace& place, bool waiting) {
  if (place.file.is_open()) return profile_io::reopen_read(place.file.get(), waiting);
  if (!place.exists) {
    errno = ENOENT;
    return -1;
  }
  return profile_io::open_read_at(place.directory.get(), place.name, waiting);
}
