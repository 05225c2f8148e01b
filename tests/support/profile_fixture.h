// What the profile tests share: a fresh working directory per test, the
// scripted PC, and small helpers to build profile files byte by byte.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "profile/profile.h"

using Bytes = std::vector<unsigned char>;

// Two users beside root, for the tests of a directory they share: the one
// whose profile it is, and another.
inline constexpr uid_t user_a = 65534;
inline constexpr uid_t user_b = 65533;

// Runs `task` in a child process as `uid` (its group the same number, no
// others), in the current directory, and gives back the words it returned
// for the test to compare; "cannot become the user" where the system
// refuses. For root alone: see ProfileTest::can_change_users.
std::string as_user(uid_t uid, const std::function<std::string()>& task);

// Beside flock(2)'s LOCK_SH and LOCK_EX, the locks of fcntl(2) a holder
// may take: an open-file-description read lock of the whole file (through
// a descriptor open for reading) or write lock (open for writing), and the
// profile's lock as the programs take it (lock_profile, waiting for none).
inline constexpr int hold_ofd_read = 0x1000;
inline constexpr int hold_ofd_write = 0x2000;
inline constexpr int hold_profile_lock = 0x4000;
// A classic read lock of the one byte far behind the file (2^62) by which a
// holder of the profile's lock names itself: what any reader may take there.
inline constexpr int hold_name_byte_read = 0x8000;

// Another process that holds locks (`operation`: LOCK_SH, LOCK_EX or one of
// the above) on files or directories until it is let go, as another
// program holds them; as the user `uid`, where it is not 0 (as as_user).
// Where the system allows it (as root) it runs in a PID namespace of its
// own, where its process number means nothing to this one, as a program in
// another container would.
class LockHolder {
 public:
  LockHolder(const std::vector<std::string>& paths, int operation, uid_t uid = 0);
  ~LockHolder() { let_go(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool held() const { return held_; }  // every lock taken
  void let_go();

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

// Each test runs in an empty directory of its own, made current, on a
// freshly started scripted PC with the profile at its built-in defaults.
class ProfileTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Drops root for the rest of the test (each test is a process of its own),
  // so that permission bits mean what they say. Files made before the call
  // belong to root and cannot be changed afterwards. False, with the test
  // marked skipped and the reason given, where the system refuses the drop.
  [[nodiscard]] bool become_ordinary_user();

  // For the tests of two users beside root: true when this process can
  // run tasks as other users (as root); false, with the test marked skipped
  // and the reason given, where it cannot.
  [[nodiscard]] bool can_change_users();

  std::string directory;  // absolute path of the test's directory
};

// The profile record as the writer lays it out: a known-good 5.1A file to
// start from. The layout itself is checked against literal offsets.
Bytes image_of(const Profile& p);

void put16(Bytes& bytes, size_t offset, int16_t value);
int16_t get16(const Bytes& bytes, size_t offset);
void put_text_bytes(Bytes& bytes, size_t offset, const char* text, size_t size);
void put_tag(Bytes& bytes, const char* tag7);

void write_file(const char* name, const Bytes& bytes, mode_t mode = 0644);
Bytes read_file(const char* name);  // empty when the file is missing
bool file_exists(const char* name);
std::vector<std::string> directory_entries(const char* path = ".");  // sorted, no . and ..
mode_t mode_of(const char* name);
