// The profile writer: the 5.1A layout from the item table, and a save that
// never leaves the user without a whole profile. The new file is written
// unnamed (or under a passing name) beside the old one, given everything the
// old one carries (owner, group, mode, ACL, extended attributes), flushed,
// and renamed over it; the old one is kept under a second name until the
// rename is on disk, so that any failure can put it back. A profile that a
// replacement would change in more than its bytes (other hard links, an
// owner, mode, ACL or attribute the new file cannot be given), or a
// directory that takes no new file, is rewritten in place instead, with
// the bytes it overwrites at hand to write back. Everything is done by
// descriptor, in the directory that the profile's place names.
#include "profile/writer.h"

#include <limits.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "profile/lock.h"
#include "profile/place.h"

namespace {

constexpr unsigned char header_bytes[profile_header_size] = {'O', 'V', ' ', '5',  '.',
                                                             '1', 'A', ' ', 0x1A, 0x00};

// A rename that survives a crash needs the directory flushed as well. Some
// file systems cannot flush a directory at all and say so with these; a
// save there is as safe as that file system allows.
bool flush_unsupported(int error) {
  return error == EINVAL || error == ENOTSUP;
}

// The last failed save, as save_error() gives it: "cannot save NAME: REASON".
char error_text[PATH_MAX + 128] = "";
char leftover[NAME_MAX + 1] = "";
int leftover_error = 0;

// A name of the save's own that could not be removed: told, so that the
// user can remove it (the next save removes it too, where it can).
void remove_own(int directory, const char* name) {
  if (profile_io::remove_at(directory, name) == 0 || errno == ENOENT) return;
  leftover_error = errno;
  std::snprintf(leftover, sizeof leftover, "%s", name);
}

// A name too long to repeat whole is cut, not the reason behind it.
int16_t fail_with(const char* shown_name, const char* reason) {
  constexpr size_t frame = sizeof "cannot save : " - 1;
  const size_t room = sizeof error_text - 1 - frame - std::strlen(reason);
  std::snprintf(error_text, sizeof error_text, "cannot save %.*s: %s",
                static_cast<int>(std::min(room, std::strlen(shown_name))), shown_name, reason);
  return -1;
}

// `why` an errno value or one of place.h's causes.
int16_t fail_for(const char* shown_name, int why) {
  return fail_with(shown_name, profile_cause_text(why));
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

using profile_io::Descriptor;

// The names of a save's own files beside the profile: "<name>.<random>.<kind>",
// where `kind` tells the new file from the kept old one. The random part is
// what no other user can guess, to plant a file of that name before the save
// makes it. The kinds name the program, so that a later save, which removes
// such names, never takes a backup of the user's for one of them
// ("OV5.PRO.5.1.old"). A long name of the profile is cut so that the whole
// stays within NAME_MAX, on a character's first byte.
constexpr char new_kind[] = "ov5setup-new";
constexpr char old_kind[] = "ov5setup-old";
static_assert(sizeof new_kind == sizeof old_kind);
constexpr size_t random_length = 12;
constexpr char name_letters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr size_t name_room = NAME_MAX - (1 + random_length + 1 + sizeof new_kind - 1);

size_t kept_length(const char* base) {
  size_t length = std::strlen(base);
  if (length <= name_room) return length;
  length = name_room;
  while (length > 0 && (static_cast<unsigned char>(base[length]) & 0xC0) == 0x80) --length;
  return length;
}

using Name = char[NAME_MAX + 1];

// 0, or the cause when the system gives no random bytes.
int sibling_name(const char* base, const char* kind, Name& name) {
  unsigned char random[random_length];
  for (size_t got = 0; got < sizeof random;) {
    const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    got += static_cast<size_t>(n);
  }
  char letters[random_length + 1];
  for (size_t i = 0; i < random_length; ++i)
    letters[i] = name_letters[random[i] % (sizeof name_letters - 1)];
  letters[random_length] = 0;
  std::snprintf(name, sizeof name, "%.*s.%s.%s", static_cast<int>(kept_length(base)), base, letters,
                kind);
  return 0;
}

// A second try after a name that is taken; a hundred are taken only when
// the random bytes are not random.
constexpr int name_attempts = 100;

// The kind of a save's own file that `name` is, beside the profile `base`;
// null for any other name.
const char* kind_of(const char* base, const char* name) {
  const size_t length = kept_length(base);
  if (std::strncmp(name, base, length) != 0 || name[length] != '.') return nullptr;
  const char* p = name + length + 1;
  for (size_t i = 0; i < random_length; ++i, ++p)
    if (*p == 0 || std::strchr(name_letters, *p) == nullptr) return nullptr;
  if (*p++ != '.') return nullptr;
  if (std::strcmp(p, new_kind) == 0) return new_kind;
  if (std::strcmp(p, old_kind) == 0) return old_kind;
  return nullptr;
}

// A save holds a shared lock on each of its files for as long as it runs;
// whatever ends it, the kernel lets go. A file of a save's name that can be
// locked exclusively is one left by a save that has ended, in this process's
// PID namespace or any other. Marking is best effort: a file left unmarked
// may be taken for a leftover, and its save then fails, nothing lost.
void mark_live(int fd) {
  profile_io::lock_file(fd, LOCK_SH | LOCK_NB);
}

// Step: the names that saves killed before their end left beside the
// profile. A kept old file is only a second name of a profile, and goes only
// while the profile itself is there.
struct Leftovers {
  int directory;
  const char* base;
  bool profile_exists;
};

void remove_if_left(const Leftovers& l, const char* name) {
  const char* kind = kind_of(l.base, name);
  if (kind == nullptr || (kind == old_kind && !l.profile_exists)) return;
  const Descriptor fd(profile_io::open_read_at(l.directory, name, false));
  struct stat info {};
  if (!fd.is_open() || profile_io::inspect_file(fd.get(), info) != 0 || !S_ISREG(info.st_mode))
    return;
  if (profile_io::lock_file(fd.get(), LOCK_EX | LOCK_NB) != 0) return;  // a save still running
  // The name still the file that was locked, the lock held while it goes.
  struct stat named {};
  if (profile_io::inspect_at(l.directory, name, named) != 0 || named.st_dev != info.st_dev ||
      named.st_ino != info.st_ino)
    return;
  profile_io::remove_at(l.directory, name);
}

void remove_leftovers(const ProfilePlace& place) {
  const Leftovers leftovers{place.directory.get(), place.name, place.exists};
  const auto visit = [](const char* name, void* context) {
    remove_if_left(*static_cast<const Leftovers*>(context), name);
  };
  // Best effort: a directory that cannot be read or changed keeps them.
  profile_io::list_directory(leftovers.directory, visit, const_cast<Leftovers*>(&leftovers));
}

// Step: the old file, open for reading and writing as a rewrite needs: one
// the user may not change is refused, as it would be if it were simply
// rewritten. Its descriptor is also the way in place.
struct OldFile {
  Descriptor fd;
  struct stat info {};
  bool exists() const { return fd.is_open(); }
};

// 0, or the cause.
int open_old(Descriptor fd, OldFile& old) {
  if (!fd.is_open()) return errno;
  if (profile_io::inspect_file(fd.get(), old.info) != 0) return errno;
  if (!S_ISREG(old.info.st_mode)) return cause_not_regular;
  old.fd = std::move(fd);
  return 0;
}

// The mode the old file had, where a write cleared its set-ID bits and the
// user may set it again (its owner, or root); best effort otherwise.
void restore_mode(const OldFile& old) {
  struct stat now {};
  if (profile_io::inspect_file(old.fd.get(), now) == 0 &&
      (now.st_mode & 07777) != (old.info.st_mode & 07777))
    profile_io::set_mode(old.fd.get(), old.info.st_mode & 07777);
}

// The way in place: a longer file cut to the new length first, then the
// new bytes over the old ones, flushed. A save killed at any step leaves
// the old settings (the cut keeps every byte a reader takes of the old
// file) or the new, never new bytes with an old tail behind them. A
// failure writes back what the new bytes covered: a file of any size is
// rewritten with a 467-byte buffer, and only bytes behind the last item,
// which no reader takes, can be lost. A write by anyone but root clears the
// file's set-ID bits: its owner sets its mode again.
int16_t save_in_place(const char* shown_name, const OldFile& old) {
  const int fd = old.fd.get();
  const off_t old_size = old.info.st_size;
  unsigned char image[profile_file_size];
  encode_profile(profile, image);
  unsigned char covered[profile_file_size];
  const auto covered_size =
      static_cast<size_t>(std::min<off_t>(old_size, static_cast<off_t>(sizeof covered)));
  errno = 0;
  if (profile_io::read_full(fd, covered, covered_size, 0) != static_cast<ssize_t>(covered_size))
    return fail_for(shown_name, errno != 0 ? errno : EIO);
  const bool longer = old_size > static_cast<off_t>(sizeof image);
  if (longer && (profile_io::truncate_to(fd, static_cast<off_t>(sizeof image)) != 0 ||
                 profile_io::flush_file(fd) != 0))
    return fail_for(shown_name, errno);

  if (profile_io::write_full(fd, image, sizeof image, 0) == 0 && profile_io::flush_file(fd) == 0) {
    restore_mode(old);
    return 0;
  }
  const int error = errno;
  if (profile_io::write_full(fd, covered, covered_size, 0) == 0 &&
      (longer || profile_io::truncate_to(fd, old_size) == 0))
    profile_io::flush_file(fd);
  restore_mode(old);
  return fail_for(shown_name, error);
}

int16_t in_place_or_fail(const char* shown_name, const OldFile& old, int error) {
  return old.exists() ? save_in_place(shown_name, old) : fail_for(shown_name, error);
}

// The new file until it is in place; whatever way the save ends before
// that, it goes, and no name of it is left.
struct NewFile {
  int directory;
  Descriptor fd;
  Descriptor keeps_mark;  // holds mark_live's lock once `fd` is closed
  Name name = "";         // empty while it has none, and once it is in place

  explicit NewFile(int in) : directory(in) {}
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() { discard(); }

  void discard() {
    fd.reset();
    if (name[0] != 0) remove_own(directory, name);
    name[0] = 0;
    keeps_mark.reset();
  }
};

// Step: a new file beside the profile, unnamed where the system has such
// files, so that a save killed while writing leaves nothing. A file that
// replaces another is made for its owner alone, and gets the old file's
// access before it takes the name; a first one has what the umask and the
// directory give. 0, or the cause when the directory takes no new file.
int create_new_file(const ProfilePlace& place, bool replacing, NewFile& fresh) {
  const mode_t mode = replacing ? 0600 : 0666;
  fresh.fd = Descriptor(profile_io::create_unnamed(fresh.directory, mode));
  for (int attempt = 0; !fresh.fd.is_open(); ++attempt) {
    if (attempt == name_attempts) return EEXIST;
    Name name;
    if (const int error = sibling_name(place.name, new_kind, name); error != 0) return error;
    fresh.fd = Descriptor(profile_io::create_new(fresh.directory, name, mode));
    if (fresh.fd.is_open())
      std::memcpy(fresh.name, name, sizeof name);
    else if (errno != EEXIST)
      return errno;
  }
  mark_live(fresh.fd.get());
  fresh.keeps_mark = Descriptor(profile_io::keep_open(fresh.fd.get()));
  return 0;
}

// Step: everything the old file carries, onto the new one before it takes
// the name. False where any of it could not be given: only root can give a
// file away (anyone else would become the owner of a profile that was
// another's), the set-group-ID bit goes silently for a group the user is
// not in, a file system may take no ACL. The old file is then rewritten in
// place, which keeps it all; a save never leaves a profile open to more
// than it was.
bool carry_over(const OldFile& old, const NewFile& fresh) {
  const int fd = fresh.fd.get();
  // The mode after the owner: a change of owner clears the set-ID bits.
  if (profile_io::set_owner(fd, old.info.st_uid, old.info.st_gid) != 0 ||
      profile_io::set_mode(fd, old.info.st_mode & 07777) != 0 ||
      profile_io::copy_access(old.fd.get(), fd) != 0 ||
      profile_io::copy_attributes(old.fd.get(), fd) != 0)
    return false;
  struct stat now {};
  return profile_io::inspect_file(fd, now) == 0 && now.st_uid == old.info.st_uid &&
         now.st_gid == old.info.st_gid && (now.st_mode & 07777) == (old.info.st_mode & 07777);
}

// Step: the 467 bytes, written but not yet flushed: what the old file
// carries goes on after them, since a write by anyone but root clears the
// set-ID bits of the file written, and the flush then takes both to disk.
// 0, or the cause.
int write_new_file(NewFile& fresh) {
  ProfileFile file{fresh.fd.get()};
  return write_profile_items(file) == 0 ? 0 : errno;
}

int flush_new_file(NewFile& fresh) {
  return profile_io::flush_file(fresh.fd.get()) == 0 ? 0 : errno;
}

// Step: the whole new file gets a name beside the profile, where a rename
// can take it from, and is closed. 0, or the cause.
int name_new_file(const ProfilePlace& place, NewFile& fresh) {
  for (int attempt = 0; fresh.name[0] == 0; ++attempt) {
    if (attempt == name_attempts) return EEXIST;
    Name name;
    if (const int error = sibling_name(place.name, new_kind, name); error != 0) return error;
    if (profile_io::link_unnamed(fresh.fd.get(), fresh.directory, name) == 0)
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
  int directory;
  Name name = "";
  explicit KeptOld(int in) : directory(in) {}
  KeptOld(const KeptOld&) = delete;
  KeptOld& operator=(const KeptOld&) = delete;
  ~KeptOld() {
    if (name[0] != 0) remove_own(directory, name);
  }
};

void keep_old(const ProfilePlace& place, const OldFile& old, KeptOld& kept) {
  // The mark first, so that the second name is never seen unmarked; where
  // another program holds the file locked, the save goes on without it.
  if (profile_io::lock_file(old.fd.get(), LOCK_SH | LOCK_NB) != 0) return;
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    Name name;
    if (sibling_name(place.name, old_kind, name) != 0) return;
    if (profile_io::link_at(kept.directory, place.name, name) == 0) {
      std::memcpy(kept.name, name, sizeof name);
      return;
    }
    if (errno != EEXIST) return;
  }
}

// Step: the new file over the old one. 0, or the cause.
int put_in_place(const ProfilePlace& place, NewFile& fresh) {
  if (profile_io::rename_at(fresh.directory, fresh.name, place.name) != 0) return errno;
  fresh.name[0] = 0;
  return 0;
}

// Step: the rename on disk. Where it cannot be, the old profile comes back
// (the kept name renamed back drops the new file; should even that fail,
// the old profile stays under its second name rather than be lost), and a
// first save takes its file away again. A directory that cannot be opened
// for reading (mode -wx) cannot be flushed by its users: that is the
// kernel's to do. 0, or the cause.
int flush_directory(const ProfilePlace& place, KeptOld& kept) {
  const Descriptor directory(profile_io::open_directory(place.directory.get()));
  if (!directory.is_open()) return 0;
  if (profile_io::flush_directory(directory.get()) == 0 || flush_unsupported(errno)) return 0;
  const int error = errno;
  if (kept.name[0] != 0) {
    profile_io::rename_at(kept.directory, kept.name, place.name);
    kept.name[0] = 0;
  }
  if (!place.exists) profile_io::remove_at(place.directory.get(), place.name);
  return error;
}

// A profile reached through a link of the kernel's own (/dev/fd/3) has no
// directory to put a new file in: it is rewritten in place.
int16_t save_through_kernel(const char* shown_name, const ProfilePlace& place) {
  if (!S_ISREG(place.info.st_mode)) return fail_for(shown_name, cause_not_regular);
  OldFile old;
  if (const int error = open_old(Descriptor(profile_io::reopen_existing(place.file.get())), old);
      error != 0)
    return fail_for(shown_name, error);
  keep_holder_named(old.fd.get(), old.info);
  return save_in_place(shown_name, old);
}

}  // namespace

const char* save_error() {
  return error_text;
}

const char* save_leftover() {
  return leftover;
}

int save_leftover_error() {
  return leftover_error;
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
  leftover[0] = 0;
  ProfilePlace place;
  if (const int error = find_profile_place(path, place); error != 0) return fail_for(path, error);
  if (const int error = kernel_file_check(place); error != 0) return fail_for(path, error);
  if (place.file.is_open()) return save_through_kernel(path, place);
  if (place.exists && S_ISDIR(place.info.st_mode)) return fail_for(path, EISDIR);
  // Before the old file's links are counted: a killed save's second name
  // of it would make it look hard-linked, and the save go in place.
  remove_leftovers(place);
  OldFile old;
  if (place.exists) {
    const int error =
        open_old(Descriptor(profile_io::open_existing_at(place.directory.get(), place.name)), old);
    if (error != 0) return fail_for(path, settled_cause(path, error));
    keep_holder_named(old.fd.get(), old.info);
  }

  // A replacement would split a file with other names from them; in a
  // shared directory one of them may be another user's plant.
  if (old.exists() && old.info.st_nlink > 1) {
    if (in_shared_directory(place)) return fail_for(path, cause_shared_names);
    return save_in_place(path, old);
  }
  NewFile fresh(place.directory.get());
  if (const int error = create_new_file(place, old.exists(), fresh); error != 0)
    return in_place_or_fail(path, old, error);
  if (const int error = write_new_file(fresh); error != 0) return fail_for(path, error);
  if (old.exists() && !carry_over(old, fresh)) {
    fresh.discard();
    return save_in_place(path, old);
  }
  if (const int error = flush_new_file(fresh); error != 0) return fail_for(path, error);
  if (const int error = name_new_file(place, fresh); error != 0) return fail_for(path, error);
  KeptOld kept(place.directory.get());
  if (old.exists()) keep_old(place, old, kept);
  if (const int error = put_in_place(place, fresh); error != 0) return fail_for(path, error);
  if (const int error = flush_directory(place, kept); error != 0) return fail_for(path, error);
  return 0;
}

void remove_save_leftovers(const char* path) {
  ProfilePlace place;
  if (find_profile_place(path, place) == 0 && !place.file.is_open()) remove_leftovers(place);
}

int save_cause(const char* path) {
  ProfilePlace place;
  if (const int error = find_profile_place(path, place); error != 0) return error;
  if (const int error = kernel_file_check(place); error != 0) return error;
  if (!place.exists) {
    if (profile_io::may_create_in(place.directory.get()) != 0) return errno;
    return 0;
  }
  if (!place.file.is_open() && S_ISDIR(place.info.st_mode)) return EISDIR;
  if (!S_ISREG(place.info.st_mode)) return cause_not_regular;
  OldFile old;
  const int error =
      open_old(Descriptor(place.file.is_open()
                              ? profile_io::reopen_existing(place.file.get())
                              : profile_io::open_existing_at(place.directory.get(), place.name)),
               old);
  if (error != 0) return settled_cause(path, error);
  if (!place.file.is_open() && old.info.st_nlink > 1 && in_shared_directory(place))
    return cause_shared_names;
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
