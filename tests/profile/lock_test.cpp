// The profile's lock as other programs meet it: held by another process,
// reached through a link, in a directory that cannot be read; and the
// stamp that tells a changed profile from the one that was read.
#include "profile/lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "profile/place.h"
#include "support/profile_fixture.h"

namespace {

class LockTest : public ProfileTest {};

TEST_F(LockTest, AnotherWritersLockIsWaitedForNamedAndThenTaken) {
  ASSERT_EQ(::mkdir("real", 0755), 0);
  write_file("real/OV5.PRO", image_of(Profile{}));
  // Two names of one profile: the same lock, as it is the file's.
  ASSERT_EQ(::symlink("real/OV5.PRO", "OV5.PRO"), 0);
  LockHolder other({"real/OV5.PRO"}, hold_profile_lock);
  ASSERT_TRUE(other.held());
  for (const char* name : {"OV5.PRO", "real/OV5.PRO"}) {
    SCOPED_TRACE(name);
    ProfileLock lock;
    EXPECT_EQ(lock_profile(name, lock, 0), cause_locked);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(lock_profile(name, lock, 30), cause_locked);
    EXPECT_FALSE(lock.held());
    const std::string holder = lock_holder();
    EXPECT_EQ(holder.rfind("process ", 0), 0u) << holder;
    EXPECT_NE(holder.find(" of user root"), std::string::npos) << holder;
    EXPECT_EQ(profile_cause_text(cause_locked), "the profile's lock is held by " + holder);
  }
  // No file yet, no lock to take: a first save replaces nothing.
  ProfileLock first;
  EXPECT_EQ(lock_profile("real/FIRST.PRO", first, 0), 0);
  EXPECT_FALSE(first.held());

  other.let_go();
  ProfileLock lock;
  EXPECT_EQ(lock_profile("OV5.PRO", lock, 0), 0);
  EXPECT_TRUE(lock.held());
}

TEST_F(LockTest, NoReadersLockOfTheFileOrItsDirectoryStallsAWriter) {
  write_file("OV5.PRO", image_of(Profile{}));
  const struct {
    const char* name;
    const char* path;
    int operation;
    bool held;  // whether the writer holds the lock beside it
  } cases[] = {
      {"shared flock of the directory", ".", LOCK_SH, true},
      {"exclusive flock of the directory", ".", LOCK_EX, true},
      {"shared flock of the file", "OV5.PRO", LOCK_SH, true},
      {"exclusive flock of the file", "OV5.PRO", LOCK_EX, true},
      {"read lock of the file", "OV5.PRO", hold_ofd_read, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LockHolder reader({c.path}, c.operation);
    ASSERT_TRUE(reader.held());
    ProfileLock lock;
    EXPECT_EQ(lock_profile("OV5.PRO", lock, 0), 0);
    EXPECT_EQ(lock.held(), c.held);
  }
}

TEST_F(LockTest, AProfileInADirectoryThatCannotBeReadIsLockedAllTheSame) {
  if (!become_ordinary_user()) return;
  write_file("OV5.PRO", image_of(Profile{}));
  ASSERT_EQ(::chmod(".", 0333), 0);
  ProfileLock lock;
  EXPECT_EQ(lock_profile("OV5.PRO", lock, 0), 0);
  EXPECT_TRUE(lock.held());
  ProfileLock second;
  EXPECT_EQ(lock_profile("OV5.PRO", second, 0), cause_locked);
  ASSERT_EQ(::chmod(".", 0755), 0);
}

TEST_F(LockTest, TheStampChangesWithTheFileAndNotWithoutIt) {
  ProfileStamp none, first, again, replaced;
  ASSERT_EQ(profile_stamp("OV5.PRO", none), 0);
  EXPECT_FALSE(none.exists);
  write_file("OV5.PRO", image_of(Profile{}));
  ASSERT_EQ(profile_stamp("OV5.PRO", first), 0);
  ASSERT_EQ(profile_stamp("OV5.PRO", again), 0);
  EXPECT_TRUE(first.exists);
  EXPECT_TRUE(first == again);
  EXPECT_FALSE(first == none);
  // Another file in its place, even of the same bytes, is a change: made
  // beside it and renamed over it, as the programs that save one do.
  write_file("OV5.NEW", image_of(Profile{}));
  ASSERT_EQ(::rename("OV5.NEW", "OV5.PRO"), 0);
  ASSERT_EQ(profile_stamp("OV5.PRO", replaced), 0);
  EXPECT_FALSE(first == replaced);
  EXPECT_EQ(profile_stamp("missing/OV5.PRO", none), ENOENT);
}

TEST_F(LockTest, TheProfileIsFoundWhileAnotherProgramKeepsSavingOverIt) {
  // Another program renames new files into the profile's place, one after
  // the other, while this one looks for the profile and its lock: a save
  // that lands between a look's two walks of the path is no failure.
  write_file("OV5.PRO", image_of(Profile{}));
  const pid_t saver = ::fork();
  if (saver == 0) {
    for (int n = 0; n < 3000; ++n) {
      const int fd = ::open("OV5.NEW", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::write(fd, "OV 5.1A ", 8) != 8 || ::close(fd) != 0 ||
          ::rename("OV5.NEW", "OV5.PRO") != 0)
        ::_exit(1);
    }
    ::_exit(0);
  }
  int looks = 0, failed = 0, last_cause = 0;
  for (int status = 0; ::waitpid(saver, &status, WNOHANG) == 0;) {
    ProfilePlace place;
    ProfileLock lock;
    for (const int cause :
         {find_profile_place("OV5.PRO", place), lock_profile("OV5.PRO", lock, 0)}) {
      ++looks;
      if (cause != 0) {
        ++failed;
        last_cause = cause;
      }
    }
  }
  EXPECT_GT(looks, 0);
  EXPECT_EQ(failed, 0) << "of " << looks << ", the last " << profile_cause_text(last_cause);
}

}  // namespace
