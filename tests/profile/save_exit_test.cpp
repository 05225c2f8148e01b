// The whole program saving on the scripted PC while each step of the save
// fails in turn: the old "OV5.PRO" stays byte for byte, no stray file is
// left, "error message" goes to standard output, the cause to standard
// error and to row 24, the user's changes stay to be saved again, and
// leaving without a good save ends with status 1; a good save with 0.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "console/keyboard.h"
#include "console/video.h"
#include "profile/file_io.h"
#include "profile/reader.h"
#include "scripted/scripted.h"
#include "shell/shell.h"
#include "support/power_on.h"
#include "support/profile_fixture.h"

namespace {

using profile_io::Step;

struct Outcome {
  int status;
  std::string out, err;
  size_t keys_left;
};

// A key at the title, F10 on the first page, and "Y" to the save question.
constexpr std::initializer_list<int> save_keys = {KeyEnter, KeyF10, KeyY};
// After a failed save: a key for its message, then Esc and "Y" to leave.
constexpr std::initializer_list<int> save_fails_keys = {KeyEnter, KeyF10, KeyY,
                                                        KeyEnter, KeyEsc, KeyY};

// The whole program with these keys, and what it printed once the screen
// was given back. `at_read` is called at each read of a key with its
// number, 1 for the first, before the key is handed over.
Outcome run_program(std::initializer_list<int> keys,
                    const std::function<void(int)>& at_read = nullptr) {
  power_on();
  pc::scripted::push_keys(keys);
  int reads = 0;
  const pc::scripted::ScopedKeyHook hook([&] {
    ++reads;
    if (at_read) at_read(reads);
  });
  char name[] = "ov5setup";
  char* argv[] = {name, nullptr};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = run(1, argv);
  print_exit_report();
  return Outcome{status, testing::internal::GetCapturedStdout(),
                 testing::internal::GetCapturedStderr(), pc::scripted::keys_left()};
}

Outcome run_and_save(std::initializer_list<int> keys = save_keys) {
  const Outcome outcome = run_program(keys);
  EXPECT_EQ(outcome.keys_left, 0u);
  return outcome;
}

class SaveExitTest : public ProfileTest {};

TEST_F(SaveExitTest, EveryFailedStepEndsWithStatusOneAndTheOldProfile) {
  Profile stored;
  stored.sound = 0;  // a quiet run
  stored.color_title = 0x1F;
  std::strcpy(stored.data_drive, "C:");  // as a load leaves it, so that it saves unchanged
  const Bytes old = image_of(stored);
  Profile changed = stored;
  changed.sound = 1;
  const Bytes fresh = image_of(changed);
  // Sound turned on, F10 and "Y"; after a failed save a key for its
  // message, then Esc and "Y" to leave. The fault is armed as the "Y" to
  // the save question is read, so that the calls are counted from the
  // save's first: the lock's and the look for another program's change
  // among them.
  const std::initializer_list<int> keys = {KeyEnter, KeySpace, KeyF10, KeyY,
                                           KeyEnter, KeyEsc,   KeyY};
  constexpr int save_answer = 4;
  constexpr size_t keys_after_save = 3;
  const auto arm_at_save = [&](Step step, int call) {
    return [=](int read) {
      if (read != save_answer) return;
      profile_io::clear_faults();
      if (call > 0) profile_io::fail_call(step, call, EIO);
    };
  };

  write_file("OV5.PRO", old, 0640);
  const Outcome good = run_program(keys, arm_at_save(Step::Read, 0));
  ASSERT_EQ(good.status, 0);
  EXPECT_EQ(good.out, "Saved " + directory + "/OV5.PRO\n");
  ASSERT_EQ(read_file("OV5.PRO"), fresh);
  int counts[profile_io::step_count];
  for (int s = 0; s < profile_io::step_count; ++s) counts[s] = profile_io::call_count(Step(s));

  // Either the save went its way round the fault and the new profile is
  // there, or it failed, said so, and left the old one: nothing else.
  int faults = 0, refused = 0, damaged = 0;
  for (int s = 0; s < profile_io::step_count; ++s) {
    const auto step = static_cast<Step>(s);
    for (int call = 1; call <= counts[s]; ++call) {
      SCOPED_TRACE(std::string(profile_io::step_name(step)) + " call " + std::to_string(call));
      write_file("OV5.PRO", old, 0640);
      const Outcome run = run_program(keys, arm_at_save(step, call));
      ++faults;
      // The old profile's second name that could not be removed is left
      // holding it, which is better than nothing.
      std::vector<std::string> names = directory_entries();
      if (step == Step::Remove && names.size() == 2 && read_file(names[1].c_str()) == old) {
        ::unlink(names[1].c_str());
        names.pop_back();
      }
      const bool clean =
          names == std::vector<std::string>{"OV5.PRO"} && mode_of("OV5.PRO") == 0640u;
      if (run.status == 0) {
        EXPECT_EQ(run.keys_left, keys_after_save);
        EXPECT_EQ(run.out, "Saved " + directory + "/OV5.PRO\n");
        EXPECT_EQ(run.err, "");
        if (read_file("OV5.PRO") != fresh || !clean) {
          ++damaged;
          ADD_FAILURE() << "saved, but not the new profile alone";
        }
      } else {
        ++refused;
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.keys_left, 0u);
        EXPECT_EQ(run.out, "error message\n");
        EXPECT_EQ(run.err, "ov5setup: cannot save OV5.PRO: Input/output error\n");
        if (read_file("OV5.PRO") != old || !clean) {
          ++damaged;
          ADD_FAILURE() << "refused, but not the old profile alone";
        }
      }
    }
  }
  EXPECT_EQ(damaged, 0);
  EXPECT_GT(refused, 80);
  std::printf("save walk of the whole program: %d injected faults, %d refused, %d damaged\n",
              faults, refused, damaged);
}

TEST_F(SaveExitTest, ProfileThatCannotBeCreatedEndsWithStatusOne) {
  profile_io::fail_call(Step::CreateUnnamed, 1, EACCES);
  profile_io::fail_call(Step::Create, 1, EACCES);
  const Outcome failed = run_and_save(save_fails_keys);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "error message\n");
  EXPECT_EQ(failed.err, "ov5setup: cannot save OV5.PRO: Permission denied\n");
  EXPECT_EQ(directory_entries(), std::vector<std::string>{});
}

// Row 24 as the pages show it: the key line, and nothing else.
std::string key_line_row() {
  std::string row(8, ' ');
  row += "<PgDn> next page, <PgUp> prev page, <Esc> to Exit, <F10> to save";
  row.resize(80, ' ');
  return row;
}

TEST_F(SaveExitTest, AFailedSaveKeepsTheChangesForASecondTry) {
  Profile stored;
  std::strcpy(stored.data_drive, "C:");
  const Bytes old = image_of(stored);
  write_file("OV5.PRO", old, 0640);
  // Sound turned off on the first page, then saved on a full disk; a key
  // for the message; saved again once space has been freed.
  profile_io::fail_call(Step::Write, 40, ENOSPC);
  std::string message_row;
  uint8_t message_attribute = 0;
  std::string row_after;
  const Outcome run = run_program(
      {KeyEnter, KeySpace, KeyDown, KeyF10, KeyY, KeyEnter, KeyF10, KeyY}, [&](int read) {
        if (read == 6) {  // the key that dismisses the message
          message_row = pc::scripted::row_text(24);
          message_attribute = pc::scripted::attr_at(24, 0);
        }
        if (read == 7) row_after = pc::scripted::row_text(24);  // F10 on the page again
      });

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.keys_left, 0u);
  std::string expected_row = "error message: cannot save OV5.PRO: No space left on device";
  expected_row.resize(80, ' ');
  EXPECT_EQ(message_row, expected_row);
  EXPECT_EQ(message_attribute, profile.color_error);
  EXPECT_EQ(row_after, key_line_row());
  EXPECT_EQ(run.out, "error message\nSaved " + directory + "/OV5.PRO\n");
  EXPECT_EQ(run.err, "ov5setup: cannot save OV5.PRO: No space left on device\n");
  Profile saved = stored;
  saved.sound = 0;
  EXPECT_EQ(read_file("OV5.PRO"), image_of(saved));
  EXPECT_EQ(mode_of("OV5.PRO"), 0640u);
  EXPECT_EQ(directory_entries(), std::vector<std::string>{"OV5.PRO"});
}

// What print_exit_report writes with standard output and standard error on
// one file, as on a terminal: the order of its lines across the two.
std::string exit_report_as_one_stream() {
  std::fflush(stdout);
  std::fflush(stderr);
  char path[] = "/tmp/ov5-exit-report-XXXXXX";
  const int file = ::mkstemp(path);
  EXPECT_GE(file, 0);
  const int out = ::dup(1), err = ::dup(2);
  ::dup2(file, 1);
  ::dup2(file, 2);
  print_exit_report();
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(out, 1);
  ::dup2(err, 2);
  ::close(out);
  ::close(err);
  ::close(file);
  const Bytes bytes = read_file(path);
  ::unlink(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(SaveExitTest, TwoFailedSavesAndNoGoodOneEndWithStatusOneEachWithItsCause) {
  const Bytes old = image_of(Profile{});
  write_file("OV5.PRO", old);
  profile_io::fail_call(Step::Write, 1, ENOSPC);
  profile_io::fail_call(Step::Write, 2, EDQUOT);
  std::string row_after_second;
  const Outcome run = run_program({KeyEnter, KeySpace, KeyF10, KeyY, KeyEnter,  // fails
                                   KeyF10, KeyY, KeyEnter,                      // fails again
                                   KeyEsc, KeyY},                               // leaves
                                  [&](int read) {
                                    if (read == 9) row_after_second = pc::scripted::row_text(24);
                                  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.keys_left, 0u);
  EXPECT_EQ(row_after_second, key_line_row());
  EXPECT_EQ(run.out, "error message\nerror message\n");
  EXPECT_EQ(run.err,
            "ov5setup: cannot save OV5.PRO: No space left on device\n"
            "ov5setup: cannot save OV5.PRO: Disk quota exceeded\n");
  // On a terminal, where both streams meet, each failure is a pair.
  EXPECT_EQ(exit_report_as_one_stream(),
            "error message\n"
            "ov5setup: cannot save OV5.PRO: No space left on device\n"
            "error message\n"
            "ov5setup: cannot save OV5.PRO: Disk quota exceeded\n");
  EXPECT_EQ(read_file("OV5.PRO"), old);
}

TEST_F(SaveExitTest, AProfileChangedByAnotherProgramIsSavedOverOnlyWhenTheUserSaysSo) {
  Profile stored;
  std::strcpy(stored.data_drive, "C:");
  write_file("OV5.PRO", image_of(stored), 0640);
  // What another program saves while the pages are on the screen: a new
  // file renamed into the profile's place, as ov5pro and the setup program
  // save one.
  Profile theirs = stored;
  theirs.page_width = 132;
  const auto their_save = [&](int read) {
    if (read != 3) return;  // at F10
    write_file("OV5.NEW", image_of(theirs), 0640);
    ASSERT_EQ(::rename("OV5.NEW", "OV5.PRO"), 0);
  };
  Profile ours = stored;
  ours.sound = 0;
  const std::string question = "OV5.PRO was changed since it was read. Save over it? [Y/N] ";
  std::string question_row = std::string(11, ' ') + question + "Y";
  question_row.resize(80, ' ');

  // "N": back to the pages, the change still there to be saved; the other
  // program's file stays.
  std::string asked, after_no;
  uint8_t asked_attribute = 0;
  Outcome run = run_program({KeyEnter, KeySpace, KeyF10, KeyY, KeyN, KeyEsc, KeyY}, [&](int read) {
    their_save(read);
    if (read == 5) {
      asked = pc::scripted::row_text(24);
      asked_attribute = pc::scripted::attr_at(24, 11);
    }
    if (read == 6) after_no = pc::scripted::row_text(24) + pc::scripted::row_text(1);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.keys_left, 0u);
  EXPECT_EQ(asked, question_row);
  EXPECT_EQ(asked_attribute, inverse_attribute);
  EXPECT_EQ(after_no.substr(0, 80), key_line_row());
  EXPECT_NE(after_no.find("OFF"), std::string::npos) << "the change is kept";
  EXPECT_EQ(read_file("OV5.PRO"), image_of(theirs));
  EXPECT_EQ(run.out, "");

  // "Y": saved over it.
  write_file("OV5.PRO", image_of(stored), 0640);
  run = run_program({KeyEnter, KeySpace, KeyF10, KeyY, KeyY}, their_save);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.keys_left, 0u);
  EXPECT_EQ(read_file("OV5.PRO"), image_of(ours));
  EXPECT_EQ(run.out, "Saved " + directory + "/OV5.PRO\n");

  // Nobody else changed it: no question.
  write_file("OV5.PRO", image_of(stored), 0640);
  run = run_program({KeyEnter, KeySpace, KeyF10, KeyY});
  EXPECT_EQ(run.keys_left, 0u);
  EXPECT_EQ(read_file("OV5.PRO"), image_of(ours));

  // A profile made by another program where there was none at start-up is
  // a change as well.
  ::unlink("OV5.PRO");
  run = run_program({KeyEnter, KeySpace, KeyF10, KeyY, KeyN, KeyEsc, KeyY}, their_save);
  EXPECT_EQ(run.keys_left, 0u);
  EXPECT_EQ(read_file("OV5.PRO"), image_of(theirs));
}

TEST_F(SaveExitTest, ALinkAnotherUserMadeInASharedDirectoryIsSaidSoAndNotFollowed) {
  // In a sticky directory for all, user B has made "OV5.PRO" a link to a
  // file of user A's; A starts the setup program there.
  if (!can_change_users()) return;
  ASSERT_EQ(::chmod(".", 0755), 0);
  ASSERT_EQ(::mkdir("shared", 01777), 0);
  ASSERT_EQ(::chmod("shared", 01777), 0);
  write_file("notes.txt", Bytes{'A', '\n'}, 0644);
  ASSERT_EQ(::chown("notes.txt", user_a, user_a), 0);
  ASSERT_EQ(
      as_user(user_b, [] { return std::to_string(::symlink("../notes.txt", "shared/OV5.PRO")); }),
      "0");
  const std::string seen = as_user(user_a, [] {
    if (::chdir("shared") != 0) return std::string("no directory");
    std::string row;
    const Outcome run =
        run_program({KeyEnter, KeyEnter, KeyF10, KeyY, KeyEnter, KeyEsc, KeyY}, [&](int read) {
          // The key that ends the message.
          if (read == 2) row = pc::scripted::row_text(24);
        });
    return row + "|" + std::to_string(run.status) + "|" + run.out + run.err;
  });
  std::string message = "OV5.PRO is a link another user made in a shared directory; not followed";
  message.resize(80, ' ');
  EXPECT_EQ(seen, message + "|1|error message\n" +
                      "ov5setup: cannot save OV5.PRO: a link another user made in a shared "
                      "directory; not followed\n");
  EXPECT_EQ(read_file("notes.txt"), (Bytes{'A', '\n'}));
}

TEST_F(SaveExitTest, OnlyAnotherWritersLockStopsASaveAfterItsWaitAndIsNamed) {
  // A reader's lock of any kind, of the directory or of the file, is no
  // writer's: the save goes on. Another writer's holds it for 5 seconds,
  // and then the save fails naming the holder.
  const struct {
    const char* name;
    const char* path;
    int operation;
    bool saved;
  } cases[] = {
      {"a shared flock of the directory", ".", LOCK_SH, true},
      {"an exclusive flock of the directory", ".", LOCK_EX, true},
      {"an exclusive flock of the file", "OV5.PRO", LOCK_EX, true},
      {"a read lock of the file", "OV5.PRO", hold_ofd_read, true},
      {"another writer's lock", "OV5.PRO", hold_profile_lock, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("OV5.PRO", image_of(Profile{}));
    const Bytes before = read_file("OV5.PRO");
    LockHolder other({c.path}, c.operation);
    ASSERT_TRUE(other.held());
    const Outcome run = run_and_save(c.saved ? save_keys : save_fails_keys);
    other.let_go();
    EXPECT_EQ(run.status, c.saved ? 0 : 1) << run.err;
    if (c.saved) continue;
    EXPECT_EQ(read_file("OV5.PRO"), before);
    const std::string lead =
        "ov5setup: cannot save OV5.PRO: the profile's lock is held by process ";
    EXPECT_EQ(run.err.rfind(lead, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(") of user root\n"), std::string::npos) << run.err;
  }
}

TEST_F(SaveExitTest, TheSavedLineShowsControlCharactersOfItsPathEscaped) {
  // A directory name is anyone's to choose: its escape sequences must not
  // reach the terminal that the line is printed on.
  const std::string hostile = "in\x1b]0;owned\x07\x1b[31mred\x7f";
  ASSERT_EQ(::mkdir(hostile.c_str(), 0755), 0);
  ASSERT_EQ(::chdir(hostile.c_str()), 0);
  const Outcome saved = run_and_save();
  EXPECT_EQ(saved.status, 0);
  EXPECT_EQ(saved.out,
            "Saved " + directory + "/in\\u001b]0;owned\\u0007\\u001b[31mred\\u007f/OV5.PRO\n");
  EXPECT_TRUE(file_exists("OV5.PRO"));
}

}  // namespace
