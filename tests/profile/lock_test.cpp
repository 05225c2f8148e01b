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
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

TEST_F(LockTest, AReadersLockOfTheNamingByteNamesNoHolder) {
  // A reader holds the byte by which a writer would name itself, before the
  // writer came: the writer holds the lock unnamed, and a waiting save is
  // told of another program, not of the reader.
  write_file("OV5.PRO", image_of(Profile{}));
  LockHolder reader({"OV5.PRO"}, hold_name_byte_read);
  ASSERT_TRUE(reader.held());
  LockHolder writer({"OV5.PRO"}, hold_profile_lock);
  ASSERT_TRUE(writer.held());
  ProfileLock lock;
  EXPECT_EQ(lock_profile("OV5.PRO", lock, 0), cause_locked);
  EXPECT_FALSE(lock.held());
  EXPECT_STREQ(lock_holder(), "another program");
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

TEST_F(LockTest, EveryFailedCallOfTheLockEndsItWithTheLockHeldOrNone) {
  // Each call that taking the lock makes, failed in turn (and interrupted),
  // with the lock free and with another writer holding it: the lock is
  // held only where 0 was returned, and the wait always ends.
  using profile_io::Step;
  write_file("OV5.PRO", image_of(Profile{}));
  int faults = 0, held = 0, refused = 0;
  for (const bool other_writer : {false, true}) {
    SCOPED_TRACE(other_writer ? "another writer holds it" : "free");
    std::unique_ptr<LockHolder> other;
    if (other_writer)
      other = std::make_unique<LockHolder>(std::vector<std::string>{"OV5.PRO"}, hold_profile_lock);
    profile_io::clear_faults();
    {
      ProfileLock lock;
      EXPECT_EQ(lock_profile("OV5.PRO", lock, 0), other_writer ? cause_locked : 0);
    }
    int counts[profile_io::step_count];
    for (int s = 0; s < profile_io::step_count; ++s) counts[s] = profile_io::call_count(Step(s));
    for (int s = 0; s < profile_io::step_count; ++s) {
      for (int call = 1; call <= counts[s]; ++call) {
        for (const int error : {EIO, EINTR}) {
          SCOPED_TRACE(std::string(profile_io::step_name(Step(s))) + " call " +
                       std::to_string(call) + ", " + std::strerror(error));
          profile_io::clear_faults();
          profile_io::fail_call(Step(s), call, error);
          ProfileLock lock;
          const int cause = lock_profile("OV5.PRO", lock, 0);
          ++faults;
          if (cause != 0) {
            ++refused;
            EXPECT_FALSE(lock.held());
          }
          if (lock.held()) ++held;
          // Whatever the failure, another writer's lock is never taken.
          if (other_writer) {
            EXPECT_FALSE(lock.held());
          }
        }
      }
    }
  }
  profile_io::clear_faults();
  std::printf("lock fault walk: %d failed calls, %d with the lock held, %d refused\n", faults, held,
              refused);
}

TEST_F(LockTest, AFailedWalkOrOpenThatAPlantedLinkExplainsIsToldAsThat) {
  // The kernel's walk refusing a link (EACCES), an open without links
  // meeting one (ELOOP), a path that kept changing (EAGAIN): where a walk
  // made again finds another user's link in a shared directory, that is
  // the cause told; elsewhere the error stands.
  if (!can_change_users()) return;
  ASSERT_EQ(::chmod(".", 0755), 0);
  ASSERT_EQ(::mkdir("shared", 01777), 0);
  ASSERT_EQ(::chmod("shared", 01777), 0);
  write_file("OV5.PRO", image_of(Profile{}));
  ASSERT_EQ(
      as_user(user_b, [] { return std::to_string(::symlink("../OV5.PRO", "shared/OV5.PRO")); }),
      "0");
  for (const int error : {ELOOP, EACCES, EAGAIN}) {
    SCOPED_TRACE(std::strerror(error));
    EXPECT_EQ(settled_cause("shared/OV5.PRO", error), cause_planted_link);
    EXPECT_EQ(settled_cause("OV5.PRO", error), error);
  }
  EXPECT_EQ(settled_cause("shared/OV5.PRO", EIO), EIO);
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

TEST_F(LockTest, AFileRewrittenInPlaceWithinTheSameSecondHasAnotherStamp) {
  // Another program rewrites the profile in place, to the same size, in the
  // second it was read: only the nanoseconds of its time tell.
  write_file("OV5.PRO", image_of(Profile{}));
  const timespec read_at[2] = {{1700000000, 100}, {1700000000, 100}};
  ASSERT_EQ(::utimensat(AT_FDCWD, "OV5.PRO", read_at, 0), 0);
  ProfileStamp seen, now;
  ASSERT_EQ(profile_stamp("OV5.PRO", seen), 0);
  Profile changed;
  changed.sound = 0;
  const Bytes bytes = image_of(changed);
  const int fd = ::open("OV5.PRO", O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  const timespec written_at[2] = {{1700000000, 900}, {1700000000, 900}};
  ASSERT_EQ(::futimens(fd, written_at), 0);
  ::close(fd);
  ASSERT_EQ(profile_stamp("OV5.PRO", now), 0);
  EXPECT_EQ(now.size, seen.size);
  EXPECT_EQ(now.modified.tv_sec, seen.modified.tv_sec);
  EXPECT_FALSE(now == seen);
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
