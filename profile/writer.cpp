// The profile writer: the 5.1A layout from the item table, and a save that
// never leaves the user without a whole profile. The new file is written
// unnamed (or under a passing name) beside the old one, flushed, and renamed
// over it; the old one is kept under a second name until the rename is on
// disk, so that any failure can put it back. A profile that a replacement
// would change in more than its bytes (other hard links, an owner the new
// file cannot be given), or a directory that takes no new file, is
// rewritten in place instead, its old bytes at hand to write back.
#include "profile/writer.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace {

constexpr unsigned char header_bytes[profile_header_size] = {'O', 'V', ' ', '5',  '.',
                                                             '1', 'A', ' ', 0x1A, 0x00};

// A rename that survives a crash needs the directory flushed as well. Some
// file systems cannot flush a directory at all and say so with these; a
// save there is as safe as that file system allows.
bool flush_unsupported(int error) {
  return error == EINVAL || error == ENOTSUP;
}

char cause[PATH_MAX + 128] = "";

// A name too long to repeat whole is cut, not the reason behind it.
int16_t fail_with(const char* shown_name, const char* reason) {
  constexpr size_t frame = sizeof "cannot save : " - 1;
  const size_t room = sizeof cause - 1 - frame - std::strlen(reason);
  std::snprintf(cause, sizeof cause, "cannot save %.*s: %s",
                static_cast<int>(std::min(room, std::strlen(shown_name))), shown_name, reason);
  return -1;
}

int16_t fail_with_errno(const char* shown_name, int error) {
  return fail_with(shown_name, std::strerror(error));
}

// The bytes of one row as the profile holds them, unchecked. The reserved
// text is always 60 spaces and a zero byte.
void row_bytes(const ProfileRow& row, const Profile& source, unsigned char* out) {
  if (row.number) {
    const auto value = static_cast<uint16_t>(row.number(source));
    out[0] = static_cast<unsigned char>(value & 0xFF);
    out[1] = static_cast<unsigned char>(value >> 8);
  } else if (row.text) {
    std::memcpy(out, row.text(source), row.size);
  } else {
    std::memset(out, ' ', row.size - 1u);
    out[row.size - 1] = 0;
  }
}

// Step: where the save goes: "OV5.PRO" itself, or the file that a chain of
// symbolic links ends at, so that the links stay links.
struct Target {
  char path[PATH_MAX];
  char directory[PATH_MAX];
  const char* base;  // the last part of path
  bool exists;
};

bool directory_of(const char* path, char* directory, const char*& base) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::snprintf(directory, PATH_MAX, ".");
    base = path;
    return true;
  }
  const auto length = static_cast<int>(slash == path ? 1 : slash - path);
  std::snprintf(directory, PATH_MAX, "%.*s", length, path);
  base = slash + 1;
  return *base != 0;
}

// 0, or an errno value.
int find_target(const char* name, Target& target) {
  if (std::snprintf(target.path, PATH_MAX, "%s", name) >= PATH_MAX) return ENAMETOOLONG;
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat info {};
    if (profile_io::inspect_link(target.path, info) != 0) {
      if (errno != ENOENT) return errno;
      target.exists = false;
      return directory_of(target.path, target.directory, target.base) ? 0 : EISDIR;
    }
    if (!S_ISLNK(info.st_mode)) {
      target.exists = true;
      if (S_ISDIR(info.st_mode)) return EISDIR;
      return directory_of(target.path, target.directory, target.base) ? 0 : EISDIR;
    }
    char link[PATH_MAX];
    const ssize_t n = profile_io::read_link(target.path, link, sizeof link);
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= sizeof link) return ENAMETOOLONG;
    link[n] = 0;
    char next[PATH_MAX];
    const char* slash = std::strrchr(target.path, '/');
    int written;
    if (link[0] == '/' || slash == nullptr) {
      written = std::snprintf(next, sizeof next, "%s", link);
    } else {
      written = std::snprintf(next, sizeof next, "%.*s/%s", static_cast<int>(slash - target.path),
                              target.path, link);
    }
    if (written < 0 || written >= PATH_MAX) return ENAMETOOLONG;
    std::memcpy(target.path, next, static_cast<size_t>(written) + 1);
  }
  return ELOOP;
}

// A name beside the target that no file has yet: "<base>.<pid>.<n>.<kind>",
// where `kind` tells the new file from the kept old one. The pid lets a
// later save tell the names of a save still running from those of one that
// was killed. The kinds name the program, so that a later save, which
// removes such names, never takes a backup of the user's for one of them
// ("OV5.PRO.5.1.old").
constexpr char new_kind[] = "ov5setup-new";
constexpr char old_kind[] = "ov5setup-old";

bool sibling_name(const Target& target, const char* kind, int attempt, char (&name)[PATH_MAX]) {
  const int n = std::snprintf(name, PATH_MAX, "%s/%s.%ld.%d.%s", target.directory, target.base,
                              static_cast<long>(getpid()), attempt, kind);
  return n > 0 && n < PATH_MAX;
}

constexpr int name_attempts = 100;

// The cause of a failure: an errno value, or this for a file that is there
// but is no regular file.
constexpr int not_regular = -1;

int16_t fail_for(const char* shown_name, int error) {
  return error == not_regular ? fail_with(shown_name, "Not a regular file")
                              : fail_with_errno(shown_name, error);
}

// Step: the names that saves killed before their end left beside the
// target. A kept old file is only a second name of a profile, and goes only
// while the profile itself is there.
bool digits(const char*& p) {
  const char* start = p;
  while (*p >= '0' && *p <= '9') ++p;
  return p != start;
}

bool left_by_ended_save(const Target& target, const char* name) {
  const size_t base_length = std::strlen(target.base);
  if (std::strncmp(name, target.base, base_length) != 0 || name[base_length] != '.') return false;
  const char* p = name + base_length + 1;
  const char* pid_start = p;
  if (!digits(p) || *p++ != '.' || !digits(p) || *p++ != '.') return false;
  if (std::strcmp(p, new_kind) != 0 && (std::strcmp(p, old_kind) != 0 || !target.exists))
    return false;
  const long pid = std::strtol(pid_start, nullptr, 10);
  if (pid <= 0 || pid > INT_MAX || pid == getpid()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void remove_leftovers(const Target& target) {
  const auto visit = [](const char* name, void* context) {
    const Target& t = *static_cast<const Target*>(context);
    if (!left_by_ended_save(t, name)) return;
    char path[PATH_MAX];
    const int n = std::snprintf(path, sizeof path, "%s/%s", t.directory, name);
    if (n > 0 && n < PATH_MAX) profile_io::remove_file(path);
  };
  // Best effort: a directory that cannot be read or changed keeps them.
  profile_io::list_directory(target.directory, visit, const_cast<Target*>(&target));
}

// Step: the old file, open for reading and writing as a rewrite needs: one
// the user may not change is refused, as it would be if it were simply
// rewritten. Its descriptor is also the way in place.
struct OldFile {
  profile_io::Descriptor fd;
  struct stat info {};
  bool exists() const { return fd.is_open(); }
};

// 0, or the cause.
int open_old(const Target& target, OldFile& old) {
  profile_io::Descriptor fd(profile_io::open_existing(target.path));
  if (!fd.is_open()) return errno;
  if (profile_io::inspect_file(fd.get(), old.info) != 0) return errno;
  if (!S_ISREG(old.info.st_mode)) return not_regular;
  old.fd = std::move(fd);
  return 0;
}

// The way in place: the whole file in one write over the old one, then cut
// and flushed. The old file is kept whole so that a failure can write it
// back: a profile may carry bytes behind its last item, and a flush that
// fails after the cut would otherwise lose them.
int16_t save_in_place(const char* shown_name, const OldFile& old) {
  const int fd = old.fd.get();
  const off_t old_size = old.info.st_size;
  unsigned char image[profile_file_size];
  encode_profile(profile, image);
  if (static_cast<uintmax_t>(old_size) > SIZE_MAX) return fail_with_errno(shown_name, EFBIG);
  const auto old_kept = static_cast<size_t>(old_size);
  const std::unique_ptr<unsigned char[]> old_bytes(
      new (std::nothrow) unsigned char[old_kept > 0 ? old_kept : 1]);
  if (!old_bytes) return fail_with_errno(shown_name, ENOMEM);
  errno = 0;
  if (profile_io::read_full(fd, old_bytes.get(), old_kept, 0) != static_cast<ssize_t>(old_kept))
    return fail_with_errno(shown_name, errno != 0 ? errno : EIO);

  if (profile_io::write_full(fd, image, sizeof image, 0) == 0 &&
      profile_io::truncate_to(fd, static_cast<off_t>(sizeof image)) == 0 &&
      profile_io::flush_file(fd) == 0)
    return 0;  // on disk, whatever the close says
  const int error = errno;
  if (profile_io::write_full(fd, old_bytes.get(), old_kept, 0) == 0 &&
      profile_io::truncate_to(fd, old_size) == 0)
    profile_io::flush_file(fd);
  return fail_with_errno(shown_name, error);
}

int16_t in_place_or_fail(const char* shown_name, const OldFile& old, int error) {
  return old.exists() ? save_in_place(shown_name, old) : fail_for(shown_name, error);
}

// The new file until it is in place; whatever way the save ends before
// that, it goes, and no name of it is left.
struct NewFile {
  profile_io::Descriptor fd;
  char name[PATH_MAX] = "";  // empty while it has none, and once it is in place

  NewFile() = default;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() { discard(); }

  void discard() {
    fd.reset();
    if (name[0] != 0) profile_io::remove_file(name);
    name[0] = 0;
  }
};

// Step: a new file beside the target, unnamed where the system has such
// files, so that a save killed while writing leaves nothing. 0, or the
// cause when the directory takes no new file.
int create_new_file(const Target& target, NewFile& fresh) {
  fresh.fd = profile_io::Descriptor(profile_io::create_unnamed(target.directory));
  if (fresh.fd.is_open()) return 0;
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    char name[PATH_MAX];
    if (!sibling_name(target, new_kind, attempt, name)) return ENAMETOOLONG;
    fresh.fd = profile_io::Descriptor(profile_io::create_new(name));
    if (fresh.fd.is_open()) {
      std::memcpy(fresh.name, name, sizeof name);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// Step: the 467 bytes, on disk. 0, or the cause.
int write_new_file(NewFile& fresh) {
  ProfileFile file{fresh.fd.get()};
  if (write_profile_items(file) != 0) return errno;
  if (profile_io::flush_file(fresh.fd.get()) != 0) return errno;
  return 0;
}

// Step: the whole new file gets a name beside the target, where a rename
// can take it from, and is closed. 0, or the cause.
int name_new_file(const Target& target, NewFile& fresh) {
  for (int attempt = 0; fresh.name[0] == 0; ++attempt) {
    char name[PATH_MAX];
    if (attempt == name_attempts) return EEXIST;
    if (!sibling_name(target, new_kind, attempt, name)) return ENAMETOOLONG;
    if (profile_io::link_unnamed(fresh.fd.get(), name) == 0)
      std::memcpy(fresh.name, name, sizeof name);
    else if (errno != EEXIST)
      return errno;
  }
  return fresh.fd.close() == 0 ? 0 : errno;
}

// Step: the old file under a second name, so that it can come back if the
// rename does not reach the disk. Without hard links there is no way back
// from that one failure, and the save goes on without it. The name goes
// when the save ends, unless it is the last of the old profile.
struct KeptOld {
  char name[PATH_MAX] = "";
  KeptOld() = default;
  KeptOld(const KeptOld&) = delete;
  KeptOld& operator=(const KeptOld&) = delete;
  ~KeptOld() {
    if (name[0] != 0) profile_io::remove_file(name);
  }
};

void keep_old(const Target& target, KeptOld& kept) {
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    char name[PATH_MAX];
    if (!sibling_name(target, old_kind, attempt, name)) return;
    if (profile_io::link_to(target.path, name) == 0) {
      std::memcpy(kept.name, name, sizeof name);
      return;
    }
    if (errno != EEXIST) return;
  }
}

// Step: the new file over the old one. 0, or the cause.
int put_in_place(const Target& target, NewFile& fresh) {
  if (profile_io::rename_over(fresh.name, target.path) != 0) return errno;
  fresh.name[0] = 0;
  return 0;
}

// Step: the rename on disk. Where it cannot be, the old profile comes back
// (the kept name renamed back drops the new file; should even that fail,
// the old profile stays under its second name rather than be lost), and a
// first save takes its file away again. 0, or the cause.
int flush_directory(const profile_io::Descriptor& directory, const Target& target, KeptOld& kept) {
  if (profile_io::flush_directory(directory.get()) == 0 || flush_unsupported(errno)) return 0;
  const int error = errno;
  if (kept.name[0] != 0) {
    profile_io::rename_over(kept.name, target.path);
    kept.name[0] = 0;
  }
  if (!target.exists) profile_io::remove_file(target.path);
  return error;
}

}  // namespace

const char* save_error() {
  return cause;
}

void encode_profile(const Profile& source, unsigned char (&image)[profile_file_size]) {
  std::memcpy(image, header_bytes, sizeof header_bytes);
  for (const ProfileRow& row : profile_rows) row_bytes(row, source, image + row.offset);
}

int16_t write_profile_items(ProfileFile& file) {
  if (profile_io::write_full(file.fd, header_bytes, sizeof header_bytes) != 0) return -1;
  for (const ProfileRow& row : profile_rows) {
    unsigned char bytes[profile_file_size];
    row_bytes(row, profile, bytes);
    if (profile_io::write_full(file.fd, bytes, row.size) != 0) return -1;
  }
  return 0;
}

int16_t save_profile_file(const char* path) {
  Target target{};
  if (const int error = find_target(path, target); error != 0) return fail_for(path, error);
  // Before the old file's links are counted: a killed save's second name
  // of it would make it look hard-linked, and the save go in place.
  remove_leftovers(target);
  OldFile old;
  if (target.exists) {
    if (const int error = open_old(target, old); error != 0) return fail_for(path, error);
  }

  // A replacement would split a file with other names from them.
  if (old.exists() && old.info.st_nlink > 1) return save_in_place(path, old);
  const profile_io::Descriptor directory(profile_io::open_directory(target.directory));
  if (!directory.is_open()) return in_place_or_fail(path, old, errno);
  NewFile fresh;
  if (const int error = create_new_file(target, fresh); error != 0)
    return in_place_or_fail(path, old, error);
  if (old.exists()) {
    // Only root can give a file away: anyone else would become the owner
    // of a profile that was another's, so the old file is rewritten.
    if (profile_io::set_owner(fresh.fd.get(), old.info.st_uid, old.info.st_gid) != 0) {
      fresh.discard();
      return save_in_place(path, old);
    }
    if (profile_io::set_mode(fresh.fd.get(), old.info.st_mode & 07777) != 0)
      return fail_for(path, errno);
  }
  if (const int error = write_new_file(fresh); error != 0) return fail_for(path, error);
  if (const int error = name_new_file(target, fresh); error != 0) return fail_for(path, error);
  KeptOld kept;
  if (old.exists()) keep_old(target, kept);
  if (const int error = put_in_place(target, fresh); error != 0) return fail_for(path, error);
  if (const int error = flush_directory(directory, target, kept); error != 0)
    return fail_for(path, error);
  return 0;
}

int16_t save_profile() {
  const int16_t result = save_profile_file(profile_file_name);
  if (result != 0) {
    std::fputs("error message", stdout);
    std::fflush(stdout);
  }
  return result;
}
