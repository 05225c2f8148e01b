// ov5pro where the world breaks things: a file-size limit, a profile
// arriving through a pipe as slowly as its writer sends it, the process
// killed at every system call of a save, after which the next save leaves
// the profile and nothing else; and where others share it: writers at the
// same time, another user's link in a shared directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "profile/reader.h"
#include "support/profile_fixture.h"
#include "support/strace_calls.h"

namespace {

struct ScriptRun {
  int status = -1;  // the exit status, or 128 plus the signal that ended it
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string quoted(const std::string& text) {
  std::string q = "'";
  for (const char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The program where every user may run it. The build tree may lie in a
// directory only its owner can enter (a clone in a home of mode 0700), and
// the tests run it as other users too; so a copy of it goes into a
// directory of its own that all may enter, made once for the test process
// and removed at its end.
const std::string& program_for_all() {
  static const std::string path = [] {
    std::string dir = "/tmp/ov5pro-faults-bin-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr || ::chmod(dir.c_str(), 0755) != 0)
      return std::string(OV5PRO_BINARY);
    const std::string copy = dir + "/ov5pro";
    std::ifstream from(OV5PRO_BINARY, std::ios::binary);
    std::ofstream to(copy, std::ios::binary);
    to << from.rdbuf();
    to.close();
    if (!from || !to || ::chmod(copy.c_str(), 0755) != 0) return std::string(OV5PRO_BINARY);
    static std::string removed_dir = dir;
    static std::string removed_copy = copy;
    std::atexit([] {
      ::unlink(removed_copy.c_str());
      ::rmdir(removed_dir.c_str());
    });
    return copy;
  }();
  return path;
}

// A bash script in the current directory, with $OV5PRO the program; its
// output goes to files outside the directory, which the tests look at.
ScriptRun script(const std::string& text) {
  const std::string out = "/tmp/ov5pro-faults-out-" + std::to_string(::getpid());
  const std::string err = "/tmp/ov5pro-faults-err-" + std::to_string(::getpid());
  const std::string command = "OV5PRO=" + quoted(program_for_all()) +
                              " ASAN_OPTIONS=detect_leaks=0 bash -c " + quoted(text) + " >" + out +
                              " 2>" + err;
  const int status = std::system(command.c_str());
  ScriptRun run;
  // bash reports a signal that ended the program as 128 plus its number.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = slurp(out);
  run.err = slurp(err);
  ::unlink(out.c_str());
  ::unlink(err.c_str());
  return run;
}

bool have_strace() {
  return ::access("/usr/bin/strace", X_OK) == 0;
}

bool have_setpriv() {
  return ::access("/usr/bin/setpriv", X_OK) == 0;
}

class Ov5proFaults : public ProfileTest {
 protected:
  // A profile as a load leaves it, so that only the change differs.
  Bytes stored() {
    Profile p;
    std::strcpy(p.data_drive, "C:");
    return image_of(p);
  }
};

TEST_F(Ov5proFaults, AFileSizeLimitIsAFailedSaveWithNothingLeftBehind) {
  const Bytes old = stored();
  const char* limited[] = {
      "ulimit -f 0; exec \"$OV5PRO\" set OV5.PRO sound=off",
      "ulimit -f 0; exec \"$OV5PRO\" new --force",
      "exec prlimit --fsize=100 \"$OV5PRO\" set OV5.PRO sound=off",
  };
  for (const char* command : limited) {
    SCOPED_TRACE(command);
    write_file("OV5.PRO", old);
    // The message goes through a pipe, which no file-size limit holds.
    const ScriptRun run =
        script(std::string("set -o pipefail; (") + command + ") 2>&1 >/dev/null | cat >&2");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "ov5pro: cannot save \"OV5.PRO\": File too large\n");
    EXPECT_EQ(read_file("OV5.PRO"), old);
    EXPECT_EQ(directory_entries(), std::vector<std::string>{"OV5.PRO"});
  }
  // A first save leaves no file at all.
  ::unlink("OV5.PRO");
  EXPECT_EQ(script("ulimit -f 0; exec \"$OV5PRO\" new").status, 1);
  EXPECT_EQ(directory_entries(), std::vector<std::string>{});
}

TEST_F(Ov5proFaults, APipeIsReadWholeHoweverSlowItsWriter) {
  write_file("OV5.PRO", stored());
  const ScriptRun direct = script("exec \"$OV5PRO\" show OV5.PRO");
  ASSERT_EQ(direct.status, 0) << direct.err;
  // The name of the file opens each line but the first.
  const std::string body = direct.out.substr(direct.out.find('\n'));
  const struct {
    const char* name;
    const char* command;
  } cases[] = {
      {"a slow pipe", "(sleep 0.05; cat OV5.PRO) | \"$OV5PRO\" show /dev/stdin"},
      {"a pipe that sends a byte at a time",
       "(for i in $(seq 0 466); do dd if=OV5.PRO bs=1 skip=$i count=1 status=none; done) | "
       "\"$OV5PRO\" show /dev/stdin"},
      {"process substitution", "\"$OV5PRO\" show <(sleep 0.05; cat OV5.PRO)"},
      {"standard input, a slow pipe", "(sleep 0.05; cat OV5.PRO) | \"$OV5PRO\" show -"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptRun run = script(c.command);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_NE(run.out.find('\n'), std::string::npos);
    EXPECT_EQ(run.out.substr(run.out.find('\n')), body);
  }
  // A fast writer, many times: no run may catch the pipe empty.
  const ScriptRun many = script(
      "for i in $(seq 50); do cat OV5.PRO | \"$OV5PRO\" show /dev/stdin >/dev/null || exit 1; "
      "done");
  EXPECT_EQ(many.status, 0) << many.err;
}

// The system calls that ov5pro makes from its first use of the profile to
// its end.
std::vector<SystemCall> calls_of_a_save(const std::string& command) {
  const ScriptRun traced = script("strace -qq -o trace.log " + command);
  EXPECT_EQ(traced.status, 0) << traced.err;
  std::vector<SystemCall> calls = system_calls_in_log("trace.log", "OV5.PRO");
  ::unlink("trace.log");
  return calls;
}

TEST_F(Ov5proFaults, KilledAtEverySystemCallOfASaveTheNextSaveLeavesOnlyTheProfile) {
  if (!have_strace()) GTEST_SKIP() << "strace is not installed";
  const std::string save = "\"$OV5PRO\" set OV5.PRO sound=off";
  const std::string undo = "\"$OV5PRO\" set OV5.PRO sound=on";
  // Replaced by a new file; and rewritten in place, a file of two names
  // with bytes behind its last item, which a kill must never leave behind
  // the new bytes: the old settings (the old file, or its first 467 bytes)
  // or the new.
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "replaced");
    Bytes old = stored();
    if (in_place) old.resize(600, 0x1A);
    const Bytes old_cut(old.begin(), old.begin() + 467);
    const std::vector<std::string> entries = in_place ? std::vector<std::string>{"OV5.PRO", "keep"}
                                                      : std::vector<std::string>{"OV5.PRO"};
    if (in_place) {
      ASSERT_EQ(::mkdir("keep", 0755), 0);
    }
    // The old bytes, under both names where there are two.
    const auto put_old = [&] {
      write_file("OV5.PRO", old);
      if (!in_place) return;
      ::unlink("keep/SECOND");
      ASSERT_EQ(::link("OV5.PRO", "keep/SECOND"), 0);
    };
    put_old();
    ASSERT_EQ(script(save).status, 0);
    const Bytes fresh = read_file("OV5.PRO");
    ASSERT_EQ(fresh.size(), 467u);
    ASSERT_NE(fresh, old);

    put_old();
    const std::vector<SystemCall> calls = calls_of_a_save(save);
    ASSERT_GT(calls.size(), in_place ? 10u : 20u);
    int killed = 0, left_something = 0, left_old = 0, left_cut = 0;
    for (const SystemCall& call : calls) {
      const std::string point = call.name + " call " + std::to_string(call.nth);
      SCOPED_TRACE(point);
      put_old();
      std::string strace = "strace -qq -o /dev/null";
      for (const std::string& argument : strace_inject(call, "SIGKILL")) strace += " " + argument;
      const ScriptRun run = script(strace + " " + save);
      if (run.status == 128 + SIGKILL) ++killed;
      const Bytes after_kill = read_file("OV5.PRO");
      EXPECT_TRUE(after_kill == old || after_kill == fresh || (in_place && after_kill == old_cut))
          << after_kill.size() << " bytes";
      if (after_kill == old)
        ++left_old;
      else if (after_kill == old_cut)
        ++left_cut;
      if (directory_entries() != entries) ++left_something;
      if (in_place) {
        EXPECT_EQ(read_file("keep/SECOND"), after_kill);
      }

      // A save that would write the bytes the file holds leaves it alone,
      // so where the killed one got as far as that, the next one goes back.
      const bool done = after_kill == fresh;
      const ScriptRun next = script(done ? undo : save);
      EXPECT_EQ(next.status, 0) << next.err;
      EXPECT_EQ(directory_entries(), entries);
      EXPECT_EQ(read_file("OV5.PRO"), done ? old_cut : fresh)
          << "after " << (done ? "undo" : "save");
    }
    EXPECT_GT(killed, 0);
    std::printf(
        "kill walk (%s): %zu system calls, %d runs killed, %d left the old profile, %d its first "
        "467 bytes, %d left a second name, which the next save removed\n",
        in_place ? "in place, a longer file of two names" : "replaced", calls.size(), killed,
        left_old, left_cut, left_something);
  }
}

TEST_F(Ov5proFaults, ParallelSetsOfDifferentSettingsAllLand) {
  // Four writers at once, each changing a setting of its own: each reads
  // the profile, changes it and saves it under the profile's lock, so that
  // none saves over a change it never read. The lock is the file's, so a
  // directory that its user cannot read (mode -wx) has it as well.
  constexpr int runs = 40;
  const std::string writers = "for run in $(seq " + std::to_string(runs) +
                              "); do "
                              "  \"$OV5PRO\" new --force || exit 2; "
                              "  \"$OV5PRO\" set OV5.PRO sound=off & a=$!; "
                              "  \"$OV5PRO\" set OV5.PRO page_width=132 & b=$!; "
                              "  \"$OV5PRO\" set OV5.PRO label_tab=7 & c=$!; "
                              "  \"$OV5PRO\" set OV5.PRO letter_text_width=60 & d=$!; "
                              "  for writer in $a $b $c $d; do wait $writer || exit 3; done; "
                              "  cp OV5.PRO ../$PREFIX-$run.pro || exit 2; "
                              "done";
  const bool two_users = ::geteuid() == 0 && have_setpriv();
  for (const bool as_a : {false, true}) {
    if (as_a && !two_users) continue;
    const std::string prefix = as_a ? "wx" : "run";
    SCOPED_TRACE(as_a ? "user A, a directory of mode -wx" : "a directory of mode 0755");
    const std::string work = "work-" + prefix;
    ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
    std::string command = "PREFIX=" + prefix + " bash -c " + quoted(writers);
    if (as_a) {
      ASSERT_EQ(::chown(".", user_a, user_a), 0);
      ASSERT_EQ(::chown(work.c_str(), user_a, user_a), 0);
      ASSERT_EQ(::chmod(work.c_str(), 0333), 0);
      command = "exec setpriv --reuid=" + std::to_string(user_a) +
                " --regid=" + std::to_string(user_a) + " --clear-groups env " + command;
    }
    ASSERT_EQ(::chdir(work.c_str()), 0);
    const ScriptRun run = script(command);
    ASSERT_EQ(::chdir(".."), 0);
    ASSERT_EQ(run.status, 0) << run.err;
    // A writer that waits long (on a busy machine) says so, and that alone.
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);)
      EXPECT_NE(line.find("s for the profile's lock, held by "), std::string::npos) << line;
    int lost = 0;
    for (int n = 1; n <= runs; ++n) {
      SCOPED_TRACE("run " + std::to_string(n));
      const std::string name = prefix + "-" + std::to_string(n) + ".pro";
      profile = Profile{};
      ASSERT_EQ(read_profile_file(name.c_str(), nullptr), 0);
      const bool all = profile.sound == 0 && profile.page_width == 132 && profile.label_tab == 7 &&
                       profile.letter_text_width == 60;
      if (!all) ++lost;
      EXPECT_TRUE(all) << "sound " << profile.sound << ", page_width " << profile.page_width
                       << ", label_tab " << profile.label_tab << ", letter_text_width "
                       << profile.letter_text_width;
    }
    std::printf("parallel writers (%s): %d runs of 4, %d with a change lost\n",
                as_a ? "user A, mode -wx" : "mode 0755", runs, lost);
    EXPECT_EQ(directory_entries(work.c_str()), std::vector<std::string>{"OV5.PRO"});
  }
}

TEST_F(Ov5proFaults, ALinkAnotherUserMadeInASharedDirectoryIsNotFollowed) {
  // User B has made "OV5.PRO" in a sticky directory for all a link to user
  // A's profile elsewhere; A, and root, run ov5pro there.
  if (!can_change_users()) return;
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
  ASSERT_EQ(::chmod(".", 0755), 0);
  ASSERT_EQ(::mkdir("home-a", 0755), 0);
  ASSERT_EQ(::chown("home-a", user_a, user_a), 0);
  const Bytes own = stored();
  write_file("home-a/OV5.PRO", own, 0644);
  ASSERT_EQ(::chown("home-a/OV5.PRO", user_a, user_a), 0);
  ASSERT_EQ(::mkdir("shared", 01777), 0);
  ASSERT_EQ(::chmod("shared", 01777), 0);
  ASSERT_EQ(
      as_user(user_b,
              [] { return std::to_string(::symlink("../home-a/OV5.PRO", "shared/OV5.PRO")); }),
      "0");
  const std::string as_a = "cd shared && exec setpriv --reuid=" + std::to_string(user_a) +
                           " --regid=" + std::to_string(user_a) + " --clear-groups \"$OV5PRO\" ";
  const std::string cause =
      "\"OV5.PRO\": a link another user made in a shared directory; not followed";
  const struct {
    const char* name;
    std::string command;
    int status;
    std::string err;
  } cases[] = {
      {"set, as A", as_a + "set OV5.PRO sound=off", 1, "ov5pro: cannot save " + cause + "\n"},
      {"new, as A", as_a + "new --force", 1, "ov5pro: cannot save " + cause + "\n"},
      {"copy -n, as A", as_a + "copy -n ../home-a/OV5.PRO OV5.PRO", 2,
       "ov5pro: cannot save " + cause + "; the real run would fail\n"},
      {"show, as A", as_a + "show", 2, "ov5pro: " + cause + "\n"},
      {"set, as root", "cd shared && exec \"$OV5PRO\" set OV5.PRO sound=off", 1,
       "ov5pro: cannot save " + cause + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptRun run = script(c.command);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(read_file("home-a/OV5.PRO"), own);
  }
  // A's own link there is A's to follow, and stays a link.
  ASSERT_EQ(::unlink("shared/OV5.PRO"), 0);
  ASSERT_EQ(
      as_user(user_a,
              [] { return std::to_string(::symlink("../home-a/OV5.PRO", "shared/OV5.PRO")); }),
      "0");
  const ScriptRun run = script(as_a + "set OV5.PRO sound=off");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(read_file("home-a/OV5.PRO"), own);
  struct stat link {};
  ASSERT_EQ(::lstat("shared/OV5.PRO", &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
}

}  // namespace

namespace {

// A command of ov5pro as user A, in `directory`, killed by the watchdog
// (status 137) should it hang: the test then fails instead of CI.
std::string as_a_in(const char* directory, const std::string& arguments) {
  return std::string("cd ") + directory + " && exec setpriv --reuid=" + std::to_string(user_a) +
         " --regid=" + std::to_string(user_a) + " --clear-groups timeout -s KILL 120 \"$OV5PRO\" " +
         arguments;
}

}  // namespace

TEST_F(Ov5proFaults, NoOtherUsersLockOrPlantInASharedDirectoryStallsRedirectsOrHangsACommand) {
  if (!can_change_users()) return;
  if (!have_setpriv()) GTEST_SKIP() << "setpriv is not installed";
  ASSERT_EQ(::chmod(".", 0755), 0);
  ASSERT_EQ(::mkdir("home-a", 0755), 0);
  ASSERT_EQ(::chown("home-a", user_a, user_a), 0);
  const Bytes own = stored();
  write_file("home-a/SOURCE.PRO", image_of(Profile{}), 0644);
  ASSERT_EQ(::mkdir("shared", 01777), 0);
  ASSERT_EQ(::chmod("shared", 01777), 0);

  enum Plant { Profile0666, HardLinkToA, Fifo, Unreadable };
  const std::string cannot = "ov5pro: cannot save \"OV5.PRO\": ";
  const std::string shared_names =
      "the file has other names, and in a shared directory another user may have made one to "
      "have it written through";
  const struct {
    const char* name;
    Plant plant;
    int lock;  // another user's lock of the file or the directory, or 0
    const char* locked;
    std::string command;  // as A, in shared, unless it says otherwise
    int status;
    std::string err;  // what stderr holds (a part of it where `part`)
    bool part;
    bool changed;  // the profile in shared is saved
  } cases[] = {
      {"B's shared flock of the directory", Profile0666, LOCK_SH, "shared",
       "set --wait 1 OV5.PRO sound=off", 0, "", false, true},
      {"B's exclusive flock of the directory", Profile0666, LOCK_EX, "shared",
       "set --wait 1 OV5.PRO sound=off", 0, "", false, true},
      {"B's shared flock of the file", Profile0666, LOCK_SH, "shared/OV5.PRO",
       "set --wait 1 OV5.PRO sound=off", 0, "", false, true},
      {"B's exclusive flock of the file", Profile0666, LOCK_EX, "shared/OV5.PRO",
       "copy --wait 1 ../home-a/SOURCE.PRO OV5.PRO", 0, "", false, true},
      {"B's read lock of the file", Profile0666, hold_ofd_read, "shared/OV5.PRO",
       "new --wait 1 --force OV5.PRO", 0, "", false, true},
      {"B's write lock of the file, set", Profile0666, hold_profile_lock, "shared/OV5.PRO",
       "set --wait 1 OV5.PRO sound=off", 1,
       "ov5pro: \"OV5.PRO\": waiting up to 1 s for the profile's lock, held by process ", true,
       false},
      {"B's write lock of the file, new", Profile0666, hold_profile_lock, "shared/OV5.PRO",
       "new --wait 0 --force OV5.PRO", 1, cannot + "the profile's lock is held by process ", true,
       false},
      {"B's write lock of the file, set -n takes no lock", Profile0666, hold_profile_lock,
       "shared/OV5.PRO", "set -n --wait 1 OV5.PRO sound=off", 1, "", false, false},
      {"B's write lock of the file, copy -n takes no lock", Profile0666, hold_profile_lock,
       "shared/OV5.PRO", "copy -n --wait 1 ../home-a/SOURCE.PRO OV5.PRO", 1, "", false, false},
      {"a hard link to A's profile elsewhere, set", HardLinkToA, 0, nullptr,
       "set OV5.PRO sound=off", 1, cannot + shared_names + "\n", false, false},
      {"a hard link to A's profile elsewhere, copy -n", HardLinkToA, 0, nullptr,
       "copy -n ../home-a/SOURCE.PRO OV5.PRO", 2,
       cannot + shared_names + "; the real run would fail\n", false, false},
      {"a FIFO, show", Fifo, 0, nullptr, "show OV5.PRO", 2,
       "ov5pro: \"OV5.PRO\": not a regular file; nothing read\n", false, false},
      {"a FIFO, check", Fifo, 0, nullptr, "check OV5.PRO", 2,
       "ov5pro: \"OV5.PRO\": not a regular file; nothing read\n", false, false},
      {"a FIFO, diff", Fifo, 0, nullptr, "diff ../home-a/SOURCE.PRO OV5.PRO", 2,
       "ov5pro: \"OV5.PRO\": not a regular file; nothing read\n", false, false},
      {"a FIFO, copy's SOURCE", Fifo, 0, nullptr, "copy OV5.PRO ../home-a/COPY.PRO", 2,
       "ov5pro: \"OV5.PRO\": not a regular file; nothing read; nothing written\n", false, false},
      {"a file A cannot read, copy -n", Unreadable, 0, nullptr,
       "copy -n ../home-a/SOURCE.PRO OV5.PRO", 2,
       cannot + "Permission denied; the real run would fail\n", false, false},
      {"a file A cannot read, copy", Unreadable, 0, nullptr, "copy ../home-a/SOURCE.PRO OV5.PRO", 1,
       cannot + "Permission denied\n", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink("shared/OV5.PRO");
    write_file("home-a/OV5.PRO", own, 0644);
    ASSERT_EQ(::chown("home-a/OV5.PRO", user_a, user_a), 0);
    Bytes planted;
    switch (c.plant) {
      case Profile0666:
      case Unreadable:
        write_file("shared/OV5.PRO", own, c.plant == Unreadable ? 0 : 0666);
        ASSERT_EQ(::chown("shared/OV5.PRO", user_a, user_a), 0);
        ASSERT_EQ(::chmod("shared/OV5.PRO", c.plant == Unreadable ? 0 : 0666), 0);
        planted = own;
        break;
      case HardLinkToA:
        // Root may link any file, whatever fs.protected_hardlinks says.
        ASSERT_EQ(::link("home-a/OV5.PRO", "shared/OV5.PRO"), 0);
        break;
      case Fifo:
        ASSERT_EQ(as_user(user_b, [] { return std::to_string(::mkfifo("shared/OV5.PRO", 0666)); }),
                  "0");
        break;
    }
    std::unique_ptr<LockHolder> holder;
    if (c.lock != 0) {
      holder = std::make_unique<LockHolder>(std::vector<std::string>{c.locked}, c.lock, user_b);
      ASSERT_TRUE(holder->held());
    }
    const ScriptRun run = script(as_a_in("shared", c.command));
    holder.reset();
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.part)
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    else
      EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(read_file("home-a/OV5.PRO"), own);
    if (c.plant == Profile0666) {
      EXPECT_EQ(read_file("shared/OV5.PRO") != own, c.changed);
    }
  }
  // The holder of the lock is named, and the failure after the wait too.
  write_file("shared/OV5.PRO", own, 0666);
  ASSERT_EQ(::chmod("shared/OV5.PRO", 0666), 0);
  LockHolder writer({"shared/OV5.PRO"}, hold_profile_lock, user_b);
  ASSERT_TRUE(writer.held());
  const ScriptRun run = script(as_a_in("shared", "set --wait 1 OV5.PRO sound=off"));
  EXPECT_EQ(run.status, 1);
  const std::string named = "process [0-9]+ \\(ov5pro_faults_t\\) of user [a-z0-9]+";
  EXPECT_TRUE(std::regex_match(
      run.err,
      std::regex("ov5pro: \"OV5.PRO\": waiting up to 1 s for the profile's lock, held by " + named +
                 "\nov5pro: cannot save \"OV5.PRO\": the profile's lock is held by " + named +
                 "\n")))
      << run.err;
}

TEST_F(Ov5proFaults, AnOrdinaryUsersSaveKeepsTheSetIdBitsOfTheProfile) {
  // A write by anyone but root clears them: a replacement gets the mode
  // after its bytes, a rewrite in place (a file of two names) sets it again.
  if (!can_change_users()) return;
  if (!have_setpriv()) GTEST_SKIP() << "setpriv is not installed";
  ASSERT_EQ(::chmod(".", 0755), 0);
  ASSERT_EQ(::mkdir("home-a", 0755), 0);
  ASSERT_EQ(::chown("home-a", user_a, user_a), 0);
  const struct {
    mode_t mode;
    bool second_name;
  } cases[] = {{04640, false}, {06750, false}, {04755, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.second_name ? ", in place" : ", replaced"));
    ::unlink("home-a/SECOND");
    ::unlink("home-a/OV5.PRO");
    write_file("home-a/OV5.PRO", stored());
    ASSERT_EQ(::chown("home-a/OV5.PRO", user_a, user_a), 0);
    ASSERT_EQ(::chmod("home-a/OV5.PRO", c.mode), 0);
    if (c.second_name) {
      ASSERT_EQ(::link("home-a/OV5.PRO", "home-a/SECOND"), 0);
    }
    const ScriptRun run = script(as_a_in("home-a", "set OV5.PRO sound=off"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(mode_of("home-a/OV5.PRO"), c.mode);
    EXPECT_NE(read_file("home-a/OV5.PRO"), stored());
  }
}

TEST_F(Ov5proFaults, ASecondNameOfTheOldProfileThatCannotBeRemovedIsNamed) {
  if (!have_strace()) GTEST_SKIP() << "strace is not installed";
  write_file("OV5.PRO", stored());
  // The save's one removal is that of the old file's second name.
  const ScriptRun run = script(
      "strace -qq -o /dev/null -e inject=unlinkat:error=EACCES \"$OV5PRO\" set OV5.PRO sound=off");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> names = directory_entries();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(read_file(names[1].c_str()), stored());
  EXPECT_EQ(run.err, "ov5pro: \"OV5.PRO\": the save's own file \"" + names[1] +
                         "\" beside it could not be removed: Permission denied\n");
}

// B's ov5pro, run under strace that stops it at the first call of each
// of `stops`, in the shared directory; its process number in $b once it
// holds the profile's lock (of the file with inode `inode`).
std::string stopped_writer_b(const std::string& stops, ino_t inode) {
  const std::string b = std::to_string(user_b);
  std::string strace = "strace -qq -o /dev/null";
  for (size_t at = 0; at < stops.size();) {
    const size_t end = std::min(stops.find(' ', at), stops.size());
    strace += " -e inject=" + stops.substr(at, end - at) + ":signal=SIGSTOP:when=1";
    at = end + 1;
  }
  return "(cd shared && exec " + strace + " setpriv --reuid=" + b + " --regid=" + b +
         " --clear-groups \"$OV5PRO\" set OV5.PRO sound=off >/dev/null) & s=$!; "
         // Held from here until B ends, which it cannot before it goes on.
         "timeout 60 bash -c 'until grep -q \"OFDLCK ADVISORY  WRITE -1 [0-9a-f:]*:" +
         std::to_string(inode) + " \" /proc/locks; do :; done' || { kill $s; exit 99; }; " +
         "b=$(pgrep -P $s); ";
}

TEST_F(Ov5proFaults, AnotherUsersSaveStoppedUnderTheLockIsWaitedForWithinTheBoundAndNamed) {
  // B's ov5pro is stopped in its save with the lock held, after flushing
  // its new file: A's set waits its one second, says who holds the lock,
  // and fails with nothing written. Then, A waiting, B goes on to its
  // rename and stops again: the lock B holds is that of a file no longer
  // the profile, and A saves on the new one, B's change kept.
  if (!have_strace()) GTEST_SKIP() << "strace is not installed";
  if (!can_change_users()) return;
  if (!have_setpriv()) GTEST_SKIP() << "setpriv is not installed";
  ASSERT_EQ(::chmod(".", 0755), 0);
  ASSERT_EQ(::mkdir("shared", 01777), 0);
  ASSERT_EQ(::chmod("shared", 01777), 0);
  const std::string a_err = "/tmp/ov5pro-faults-a-" + std::to_string(::getpid());
  const std::string a_waits = "timeout 60 bash -c 'until grep -q \"for the profile.s lock\" " +
                              a_err + "; do :; done' || exit 98; ";
  const struct {
    const char* name;
    std::string stops;
    std::string script;  // after B holds the lock, $b its process
    int a_status;
    int16_t page_width;
  } cases[] = {
      {"stopped before its rename", "fsync",
       "(" + as_a_in("shared", "set --wait 1 OV5.PRO page_width=100") + ") >/dev/null 2>" + a_err +
           "; a=$?; kill -CONT $b",
       1, 74},
      {"going on to its rename while A waits", "fsync rename,renameat,renameat2",
       "(" + as_a_in("shared", "set --wait 60 OV5.PRO page_width=100") + ") >/dev/null 2>" + a_err +
           " & w=$!; " + a_waits + "kill -CONT $b; wait $w; a=$?; kill -CONT $b",
       0, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink("shared/OV5.PRO");
    write_file("shared/OV5.PRO", stored(), 0666);
    ASSERT_EQ(::chown("shared/OV5.PRO", user_b, user_b), 0);
    struct stat file {};
    ASSERT_EQ(::stat("shared/OV5.PRO", &file), 0);
    const ScriptRun run =
        script(stopped_writer_b(c.stops, file.st_ino) + c.script + "; wait $s; echo \"$a $b $?\"");
    const std::string err = slurp(a_err);
    ::unlink(a_err.c_str());
    std::istringstream out(run.out);
    int a_status = -1, b_status = -1;
    std::string b_pid;
    out >> a_status >> b_pid >> b_status;
    EXPECT_EQ(a_status, c.a_status) << run.out << run.err << err;
    EXPECT_EQ(b_status, 0) << run.err;
    const std::string holder = "process " + b_pid + " \\(ov5pro\\) of user [^ ]+";
    const std::string waiting = "ov5pro: \"OV5.PRO\": waiting up to " +
                                std::string(c.a_status == 0 ? "60" : "1") +
                                " s for the profile's lock, held by " + holder + "\n";
    EXPECT_TRUE(std::regex_match(
        err, std::regex(waiting + (c.a_status == 0 ? ""
                                                   : "ov5pro: cannot save \"OV5.PRO\": the "
                                                     "profile's lock is held by " +
                                                         holder + "\n"))))
        << err;
    profile = Profile{};
    ASSERT_EQ(read_profile_file("shared/OV5.PRO", nullptr), 0);
    EXPECT_EQ(profile.sound, 0);
    EXPECT_EQ(profile.page_width, c.page_width);
  }
}
