// The whole program saving on the scripted PC while each step of the save
// fails in turn: the old "OV5.PRO" stays byte for byte, no stray file is
// left, "error message" goes to standard output, the cause to standard
// error and to row 24, the user's changes stay to be saved again, and
// leaving without a good save ends with status 1; a good save with 0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "console/keyboard.h"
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
};

// A key at the title, F10 on the first page, and "Y" to the save question.
constexpr std::initializer_list<int> save_keys = {KeyEnter, KeyF10, KeyY};
// After a failed save: a key for its message, then Esc and "Y" to leave.
constexpr std::initializer_list<int> save_fails_keys = {KeyEnter, KeyF10, KeyY,
                                                        KeyEnter, KeyEsc, KeyY};

Outcome run_and_save(std::initializer_list<int> keys = save_keys) {
  power_on();
  pc::scripted::push_keys(keys);
  char name[] = "ov5setup";
  char* argv[] = {name, nullptr};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = run(1, argv);
  Outcome outcome{status, testing::internal::GetCapturedStdout(),
                  testing::internal::GetCapturedStderr()};
  EXPECT_EQ(pc::scripted::keys_left(), 0u);
  return outcome;
}

class SaveExitTest : public ProfileTest {};

TEST_F(SaveExitTest, EveryFailedStepEndsWithStatusOneAndTheOldProfile) {
  Profile stored;
  stored.sound = 0;  // a quiet run
  stored.color_title = 0x1F;
  std::strcpy(stored.data_drive, "C:");  // as a load leaves it, so that it saves unchanged
  const Bytes old = image_of(stored);
  write_file("OV5.PRO", old, 0640);

  profile_io::clear_faults();
  const Outcome good = run_and_save();
  ASSERT_EQ(good.status, 0);
  EXPECT_EQ(good.out, "Saved " + directory + "/OV5.PRO\n");
  EXPECT_EQ(good.err, "");
  // The profile loaded at start-up is what went back to disk.
  EXPECT_EQ(read_file("OV5.PRO"), old);
  int counts[profile_io::step_count];
  for (int s = 0; s < profile_io::step_count; ++s) counts[s] = profile_io::call_count(Step(s));

  // Steps with a way round (see the writer's tests) are left out here.
  const Step fatal[] = {Step::Inspect, Step::OpenExisting, Step::SetMode, Step::Write,
                        Step::Flush,   Step::LinkUnnamed,  Step::Rename,  Step::FlushDirectory};
  int runs = 0;
  for (const Step step : fatal) {
    for (int call = 1; call <= counts[int(step)]; ++call) {
      SCOPED_TRACE(std::string(profile_io::step_name(step)) + " call " + std::to_string(call));
      // Another profile on disk, so that the save would change it.
      Bytes before = old;
      put16(before, 50, 0x2E);
      write_file("OV5.PRO", before, 0640);
      profile_io::clear_faults();
      profile_io::fail_call(step, call, EIO);
      const Outcome failed = run_and_save(save_fails_keys);
      EXPECT_EQ(failed.status, 1);
      EXPECT_EQ(failed.out, "error message");
      EXPECT_EQ(failed.err, "ov5setup: cannot save OV5.PRO: Input/output error\n");
      EXPECT_EQ(read_file("OV5.PRO"), before);
      EXPECT_EQ(mode_of("OV5.PRO"), 0640u);
      EXPECT_EQ(directory_entries(), std::vector<std::string>{"OV5.PRO"});
      ++runs;
    }
  }
  EXPECT_GT(runs, 80);
}

TEST_F(SaveExitTest, ProfileThatCannotBeCreatedEndsWithStatusOne) {
  profile_io::fail_call(Step::CreateUnnamed, 1, EACCES);
  profile_io::fail_call(Step::Create, 1, EACCES);
  const Outcome failed = run_and_save(save_fails_keys);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "error message");
  EXPECT_EQ(failed.err, "ov5setup: cannot save OV5.PRO: Permission denied\n");
  EXPECT_EQ(directory_entries(), std::vector<std::string>{});
}

TEST_F(SaveExitTest, AFailedSaveKeepsTheChangesForASecondTry) {
  Profile stored;
  std::strcpy(stored.data_drive, "C:");
  const Bytes old = image_of(stored);
  write_file("OV5.PRO", old, 0640);
  power_on();
  // Sound turned off on the first page, then saved on a full disk.
  pc::scripted::push_keys({KeyEnter, KeySpace, KeyDown, KeyF10, KeyY});
  pc::scripted::push_key(KeyEnter);         // read the message
  pc::scripted::push_keys({KeyF10, KeyY});  // space has been freed
  profile_io::fail_call(Step::Write, 40, ENOSPC);

  std::string message_row;
  uint8_t message_attribute = 0;
  std::string row_after;
  int reads = 0;
  pc::scripted::ScopedKeyHook look([&] {
    ++reads;
    if (reads == 6) {  // the key that dismisses the message
      message_row = pc::scripted::row_text(24);
      message_attribute = pc::scripted::attr_at(24, 0);
    }
    if (reads == 7) row_after = pc::scripted::row_text(24);  // F10 on the page again
  });
  char name[] = "ov5setup";
  char* argv[] = {name, nullptr};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = run(1, argv);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(status, 0);
  EXPECT_EQ(pc::scripted::keys_left(), 0u);
  std::string expected_row = "error message: cannot save OV5.PRO: No space left on device";
  expected_row.resize(80, ' ');
  EXPECT_EQ(message_row, expected_row);
  EXPECT_EQ(message_attribute, profile.color_error);
  EXPECT_NE(row_after.find("<F10> to save"), std::string::npos) << row_after;
  EXPECT_EQ(out, "error message\nSaved " + directory + "/OV5.PRO\n");
  EXPECT_EQ(err, "ov5setup: cannot save OV5.PRO: No space left on device\n");
  Profile saved = stored;
  saved.sound = 0;
  EXPECT_EQ(read_file("OV5.PRO"), image_of(saved));
  EXPECT_EQ(mode_of("OV5.PRO"), 0640u);
  EXPECT_EQ(directory_entries(), std::vector<std::string>{"OV5.PRO"});
}

TEST_F(SaveExitTest, TwoFailedSavesAndNoGoodOneEndWithStatusOneEachLineApart) {
  const Bytes old = image_of(Profile{});
  write_file("OV5.PRO", old);
  profile_io::fail_call(Step::Write, 1, ENOSPC);
  profile_io::fail_call(Step::Write, 2, ENOSPC);
  const Outcome run = run_and_save({KeyEnter, KeySpace, KeyF10, KeyY, KeyEnter,  // fails
                                    KeyF10, KeyY, KeyEnter,                      // fails again
                                    KeyEsc, KeyY});                              // leaves
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "error message\nerror message");
  EXPECT_EQ(read_file("OV5.PRO"), old);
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
