// The profile tests' working directory, privilege drop and file helpers.
#include "support/profile_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "profile/file_io.h"
#include "profile/lock.h"
#include "profile/writer.h"
#include "scripted/scripted.h"
#include "support/power_on.h"

namespace {

// Gives each test a temporary current directory, so the file helpers can take bare names, and
// deletes it when the test ends. Work that needs another identity or another lock owner runs in
// forked children that answer over pipes: as_user collects a task's words, and LockHolder keeps
// its child alive until let_go closes the release pipe. The byte helpers edit a file image in
// memory, which is then written or read back whole.
constexpr uid_t nobody = 65534;

int make_removable(const char* path, const struct stat* info, int type, struct FTW*) {
  // FTW_DNR marks a directory that could not be read. Adding the owner's bits (0555 becomes 0755)
  // lets the removal walk that follows open it and delete its entries.
  if (type == FTW_D || type == FTW_DNR) ::chmod(path, (info->st_mode & 07777) | S_IRWXU);
  return 0;
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  ::remove(path);
  return 0;
}

}  // namespace

void ProfileTest::SetUp() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/ov5-profile-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
  directory = pattern;
  ASSERT_EQ(::chdir(directory.c_str()), 0);
  power_on();
  // power_on leaves armed file faults alone, so they are cleared separately.
  profile_io::clear_faults();
}

void ProfileTest::TearDown() {
  profile_io::clear_faults();
  if (::chdir("/") != 0) return;
  ::nftw(directory.c_str(), make_removable, 16, FTW_PHYS);
  ::nftw(directory.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

bool ProfileTest::become_ordinary_user() {
  if (::geteuid() != 0) return true;
  // A container may map no user 65534 or withhold the right to change users.
  if (::chown(directory.c_str(), nobody, nobody) != 0 || ::setgroups(0, nullptr) != 0 ||
      ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
    // Saved at once, since building the message may change errno.
    const int error = errno;
    // GTEST_SKIP returns without a value, so it needs a void lambda inside a bool method.
    [error] {
      GTEST_SKIP() << "as root, this test runs as uid 65534, and the system refused that: "
                   << std::strerror(error);
    }();
    return false;
  }
  return ::geteuid() != 0;
}

bool ProfileTest::can_change_users() {
  if (::geteuid() == 0 && as_user(user_b, [] { return std::string("ok"); }) == "ok") return true;
  [] { GTEST_SKIP() << "two users in one directory need root, to run a task as each of them"; }();
  return false;
}

std::string as_user(uid_t uid, const std::function<std::string()>& task) {
  int words[2];
  if (::pipe(words) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(words[0]);
    std::string result = "cannot become the user";
    // The groups go first: after setuid the process no longer has the right to change them.
    if (::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0) result = task();
    for (size_t done = 0; done < result.size();) {
      const ssize_t n = ::write(words[1], result.data() + done, result.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(words[1]);
  std::string result;
  char chunk[512];
  // End of file comes only because this process closed its own write end. Reading before waitpid
  // keeps a child with more words than the pipe holds from blocking forever.
  for (ssize_t n; (n = ::read(words[0], chunk, sizeof chunk)) > 0;) result.append(chunk, n);
  ::close(words[0]);
  ::waitpid(child, nullptr, 0);
  return result;
}

namespace {

// On success the descriptor stays open on purpose: closing it would drop the lock, which lasts
// until the process ends.
bool hold(const std::string& path, int operation) {
  if (operation == hold_profile_lock) {
    static ProfileLock lock;  // the child's, until it ends
    return lock_profile(path.c_str(), lock, 0) == 0 && lock.held();
  }
  const bool fcntl_lock =
      operation == hold_ofd_read || operation == hold_ofd_write || operation == hold_name_byte_read;
  const int fd = ::open(path.c_str(), operation == hold_ofd_write ? O_RDWR : O_RDONLY);
  if (fd < 0) return false;
  if (!fcntl_lock) return ::flock(fd, operation) == 0;
  // Zero start and length mean the whole file, however far it grows; F_OFD_SETLK also requires the
  // zero l_pid.
  struct flock whole {};
  whole.l_type = operation == hold_ofd_write ? F_WRLCK : F_RDLCK;
  whole.l_whence = SEEK_SET;
  if (operation == hold_name_byte_read) {
    // A classic lock, as lockf(3) takes it: one that names its process.
    whole.l_start = off_t{1} << 62;
    whole.l_len = 1;
    return ::fcntl(fd, F_SETLK, &whole) == 0;
  }
  return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

}  // namespace

LockHolder::LockHolder(const std::vector<std::string>& paths, int operation, uid_t uid) {
  int ready[2], release[2];
  if (::pipe(ready) != 0 || ::pipe(release) != 0) std::abort();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    ::unshare(CLONE_NEWPID);  // for the child it makes next
    // unshare moves only later children into the new namespace, hence the second fork. The process
    // between waits for the holder, so waiting for it in let_go also waits for the locks to go.
    const pid_t holder = ::fork();
    if (holder == 0) {
      char byte = 'y';
      if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
        byte = 'n';
      for (const std::string& path : paths)
        if (!hold(path, operation)) byte = 'n';
      if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
      while (::read(release[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::waitpid(holder, nullptr, 0);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_ = release[1];
  char byte = 0;
  // Blocks until the holder has tried every lock; a holder that died without answering counts as
  // not held.
  held_ = ::read(ready[0], &byte, 1) == 1 && byte == 'y';
  ::close(ready[0]);
}

void LockHolder::let_go() {
  // Makes a second call harmless, such as the destructor's after an explicit let_go.
  if (release_ < 0) return;
  ::close(release_);
  release_ = -1;
  ::waitpid(pid_, nullptr, 0);
}

Bytes image_of(const Profile& p) {
  unsigned char image[profile_file_size];
  encode_profile(p, image);
  return Bytes(image, image + sizeof image);
}

// Low byte first: -2 is 0xFFFE and is stored as FE FF. An offset past the end makes at() throw.
void put16(Bytes& bytes, size_t offset, int16_t value) {
  const auto v = static_cast<uint16_t>(value);
  bytes.at(offset) = static_cast<unsigned char>(v & 0xFF);
  bytes.at(offset + 1) = static_cast<unsigned char>(v >> 8);
}

int16_t get16(const Bytes& bytes, size_t offset) {
  return static_cast<int16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

// Fills the whole field: "AB" in size 4 gives 41 42 00 00, and text of size bytes or more is cut
// with no terminating zero.
void put_text_bytes(Bytes& bytes, size_t offset, const char* text, size_t size) {
  ASSERT_LE(offset + size, bytes.size());
  std::memset(bytes.data() + offset, 0, size);
  std::memcpy(bytes.data() + offset, text, std::min(std::strlen(text), size));
}

void put_tag(Bytes& bytes, const char* tag7) {
  std::memcpy(bytes.data(), tag7, 7);
}

void write_file(const char* name, const Bytes& bytes, mode_t mode) {
  ::unlink(name);
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0) << name << ": " << std::strerror(errno);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // Set through the open descriptor after writing, so the umask does not alter the mode and a
  // read-only file can still be filled.
  ASSERT_EQ(::fchmod(fd, mode), 0);
  ::close(fd);
}

Bytes read_file(const char* name) {
  Bytes bytes;
  const int fd = ::open(name, O_RDONLY);
  // A missing file and an empty one look alike here; file_exists tells them apart.
  if (fd < 0) return bytes;
  unsigned char chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
    bytes.insert(bytes.end(), chunk, chunk + n);
  ::close(fd);
  return bytes;
}

bool file_exists(const char* name) {
  struct stat info {};
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return ::lstat(name, &info) == 0;
}

std::vector<std::string> directory_entries(const char* path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(path);
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  // readdir promises no order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

mode_t mode_of(const char* name) {
  struct stat info {};
  // Follows links, unlike file_exists. A failure gives 0, the same as a file of mode 0000.
  if (::stat(name, &info) != 0) return 0;
  return info.st_mode & 07777;
}
