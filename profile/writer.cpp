// The profile writer: the 5.1A layout from the item table, and a save that
// never leaves the user without a whole profile. The new file is written
// beside the old one, flushed, and renamed over it; the old one is kept
// under a second name until the rename is on disk, so that any failure can
// put it back.
#include "profile/writer.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

int16_t fail_with(const char* shown_name, const char* reason) {
  std::snprintf(cause, sizeof cause, "cannot save %s: %s", shown_name, reason);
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

// Where the save goes: "OV5.PRO" itself, or the file that a chain of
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

// A name beside the target that no file has yet; `kind` tells the new file
// from the kept old one.
bool sibling_name(const Target& target, const char* kind, int attempt, char (&name)[PATH_MAX]) {
  const int n = std::snprintf(name, PATH_MAX, "%s/%s.%ld.%d.%s", target.directory, target.base,
                              static_cast<long>(getpid()), attempt, kind);
  return n > 0 && n < PATH_MAX;
}

constexpr int name_attempts = 100;

// The last resort when the directory takes no new file: the whole file in
// one write over the old one, then cut and flushed. The old file's first
// bytes are kept so that a failure can write them back; that brings back
// every real profile whole, since none is longer than the new file.
int16_t save_in_place(const char* shown_name, int fd, off_t old_size) {
  unsigned char image[profile_file_size];
  encode_profile(profile, image);
  unsigned char old_bytes[profile_file_size];
  const size_t old_kept = old_size < static_cast<off_t>(profile_file_size)
                              ? static_cast<size_t>(old_size)
                              : profile_file_size;
  errno = 0;
  if (profile_io::read_full(fd, old_bytes, old_kept, 0) != static_cast<ssize_t>(old_kept)) {
    const int error = errno;
    profile_io::close_file(fd);
    return fail_with_errno(shown_name, error != 0 ? error : EIO);
  }

  int error = 0;
  if (profile_io::write_full(fd, image, sizeof image, 0) != 0 ||
      profile_io::truncate_to(fd, static_cast<off_t>(sizeof image)) != 0 ||
      profile_io::flush_file(fd) != 0) {
    error = errno;
    if (profile_io::write_full(fd, old_bytes, old_kept, 0) == 0 &&
        profile_io::truncate_to(fd, old_size) == 0)
      profile_io::flush_file(fd);
  }
  // Once the flush has succeeded the bytes are on disk, whatever close says.
  profile_io::close_file(fd);
  return error == 0 ? 0 : fail_with_errno(shown_name, error);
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
  if (const int error = find_target(path, target); error != 0) return fail_with_errno(path, error);

  // The old file must be one the user lets us change, as it would be if it
  // were simply rewritten; its descriptor is also the way in place.
  int old_fd = -1;
  struct stat old_info {};
  if (target.exists) {
    old_fd = profile_io::open_existing(target.path);
    if (old_fd < 0) return fail_with_errno(path, errno);
    if (profile_io::inspect_file(old_fd, old_info) != 0) {
      const int error = errno;
      profile_io::close_file(old_fd);
      return fail_with_errno(path, error);
    }
    if (!S_ISREG(old_info.st_mode)) {
      profile_io::close_file(old_fd);
      return fail_with(path, "Not a regular file");
    }
  }

  const auto in_place_or_fail = [&](int error) -> int16_t {
    if (old_fd < 0) return fail_with_errno(path, error);
    return save_in_place(path, old_fd, old_info.st_size);
  };

  const int directory_fd = profile_io::open_directory(target.directory);
  if (directory_fd < 0) return in_place_or_fail(errno);

  char temp[PATH_MAX];
  int temp_fd = -1;
  int create_error = 0;
  for (int attempt = 0; attempt < name_attempts && temp_fd < 0; ++attempt) {
    if (!sibling_name(target, "new", attempt, temp)) {
      create_error = ENAMETOOLONG;
      break;
    }
    temp_fd = profile_io::create_new(temp);
    create_error = temp_fd < 0 ? errno : 0;
    if (temp_fd < 0 && create_error != EEXIST) break;
  }
  if (temp_fd < 0) {
    profile_io::close_file(directory_fd);
    return in_place_or_fail(create_error);
  }

  const auto abandon = [&](int error) -> int16_t {
    if (temp_fd >= 0) profile_io::close_file(temp_fd);
    profile_io::remove_file(temp);
    profile_io::close_file(directory_fd);
    if (old_fd >= 0) profile_io::close_file(old_fd);
    return fail_with_errno(path, error);
  };

  if (target.exists) {
    // An owner that cannot be given away (anyone but root) stays ours.
    profile_io::set_owner(temp_fd, old_info.st_uid, old_info.st_gid);
    if (profile_io::set_mode(temp_fd, old_info.st_mode & 07777) != 0) return abandon(errno);
  }
  ProfileFile file{temp_fd};
  if (write_profile_items(file) != 0) return abandon(errno);
  if (profile_io::flush_file(temp_fd) != 0) return abandon(errno);
  const int closed = profile_io::close_file(temp_fd);
  temp_fd = -1;
  if (closed != 0) return abandon(errno);

  // The old file under a second name, so that it can come back if the
  // rename does not reach the disk. Without hard links there is no way
  // back from that one failure, and the save goes on without it.
  char kept[PATH_MAX];
  bool have_kept = false;
  if (target.exists) {
    for (int attempt = 0; attempt < name_attempts && !have_kept; ++attempt) {
      if (!sibling_name(target, "old", attempt, kept)) break;
      have_kept = profile_io::link_to(target.path, kept) == 0;
      if (!have_kept && errno != EEXIST) break;
    }
  }

  if (profile_io::rename_over(temp, target.path) != 0) {
    const int error = errno;
    if (have_kept) profile_io::remove_file(kept);
    return abandon(error);
  }
  if (profile_io::flush_directory(directory_fd) != 0 && !flush_unsupported(errno)) {
    const int error = errno;
    // Renaming the kept name back drops the new file. Should even that fail,
    // the old profile stays under its second name rather than be lost.
    if (have_kept) profile_io::rename_over(kept, target.path);
    if (!target.exists) profile_io::remove_file(target.path);
    profile_io::close_file(directory_fd);
    if (old_fd >= 0) profile_io::close_file(old_fd);
    return fail_with_errno(path, error);
  }
  // The new profile is on disk; a second name left behind would only hold
  // the old one, so a failure here does not undo the save.
  if (have_kept) profile_io::remove_file(kept);
  profile_io::close_file(directory_fd);
  if (old_fd >= 0) profile_io::close_file(old_fd);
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
