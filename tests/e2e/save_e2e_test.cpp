// Saving in a pseudo-terminal where the system refuses: a full file system
// that is mended while the program waits, file-size limits down to none, and
// standard error closed. The message on row 24, the user's changes kept for a second
// try, what is printed after the full screen, the exit status, the terminal
// given back and no stray file. And where another program changes the
// profile while it is on the screen: the question before saving over it.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "profile/profile.h"
#include "profile/writer.h"
#include "pty_terminal.h"

namespace {

using e2e::Key;
using e2e::PtyOptions;
using e2e::PtyTerminal;
using e2e::step_ms;

std::vector<std::string> entries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<unsigned char> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> image(const Profile& p) {
  unsigned char bytes[profile_file_size];
  encode_profile(p, bytes);
  return {bytes, bytes + sizeof bytes};
}

class SaveRefused : public e2e::ProgramTest {
 protected:
  // The test's directory goes once its own file system is gone from it.
  void TearDown() override {
    if (mounted_) umount2(directory().c_str(), MNT_DETACH);
  }

  // The stored profile, as a load leaves it, so that only the change differs.
  void write_stored_profile() {
    profile = stored();
    ASSERT_EQ(save_profile_file((directory() + "/OV5.PRO").c_str()), 0) << save_error();
  }
  static Profile stored() {
    Profile p;
    std::strcpy(p.data_drive, "C:");
    return p;
  }

  // From the title to a save of the first page with the sound turned off.
  void turn_sound_off_and_save(PtyTerminal& term) {
    ASSERT_TRUE(e2e::wait_for_title(term)) << term.dump();
    term.press(Key::Enter);
    ASSERT_TRUE(term.wait_for_screen_text("General Defaults", step_ms)) << term.dump();
    term.type(" ");
    ASSERT_TRUE(term.wait_for_text(1, 43, "OFF", step_ms)) << term.dump();
    save(term);
  }
  static void save(PtyTerminal& term) {
    term.press(Key::F10);
    ASSERT_TRUE(term.wait_for_text(24, 18, "Do you want to save changes and Quit?", step_ms))
        << term.dump();
    term.type("y");
  }
  // The failure's line on row 24 in the error colour, until a key.
  static void expect_failure_shown(PtyTerminal& term, const std::string& cause) {
    const std::string line = "error message: cannot save OV5.PRO: " + cause;
    ASSERT_TRUE(term.wait_for_text(24, 0, line, step_ms)) << term.dump();
    const e2e::Cell cell = term.cell(24, 0);
    EXPECT_EQ(cell.foreground, 7) << "the built-in color_error: light grey on red";
    EXPECT_EQ(cell.background, 4);
    term.type(" ");
    ASSERT_TRUE(term.wait_for_screen_text("<F10> to save", step_ms)) << term.dump();
    EXPECT_EQ(term.text(1, 43, 3), "OFF") << "the change is still there";
  }
  static void leave_without_saving(PtyTerminal& term) {
    term.press(Key::Esc);
    ASSERT_TRUE(term.wait_for_screen_text("Quit without saving?", step_ms)) << term.dump();
    term.type("y");
    ASSERT_TRUE(term.wait_exit(step_ms)) << term.dump();
  }
  static std::string after_full_screen(const PtyTerminal& term) {
    const std::string& out = term.output();
    const size_t off = out.rfind(e2e::alternate_off);
    return off == std::string::npos ? "" : out.substr(off);
  }
  static void expect_terminal_given_back(const PtyTerminal& term) {
    // What came last, for a failure seen once among many runs under load.
    const std::string& out = term.output();
    const std::string tail = out.substr(out.size() > 400 ? out.size() - 400 : 0);
    EXPECT_FALSE(term.screen().alternate_screen()) << testing::PrintToString(tail) << term.dump();
    EXPECT_TRUE(term.cursor().visible) << testing::PrintToString(tail);
  }

  bool mounted_ = false;
};

TEST_F(SaveRefused, AFullFileSystemMendedWhileTheProgramWaitsTakesTheSecondSave) {
  // A small file system of the test's own, in a mount namespace of its own.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "no mount namespace here: " << std::strerror(errno);
  ASSERT_EQ(mount("tmpfs", directory().c_str(), "tmpfs", 0, "size=64k,mode=0755"), 0)
      << std::strerror(errno);
  mounted_ = true;
  write_stored_profile();
  const std::vector<unsigned char> old = bytes_of(directory() + "/OV5.PRO");
  {
    std::ofstream filler(directory() + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) filler.flush();
  }

  PtyTerminal term;
  ASSERT_TRUE(term.start(options())) << term.error();
  turn_sound_off_and_save(term);
  ASSERT_TRUE(term.wait_for_text(24, 0, "error message", step_ms)) << term.dump();
  EXPECT_EQ(bytes_of(directory() + "/OV5.PRO"), old);
  EXPECT_EQ(entries(directory()), (std::vector<std::string>{"OV5.PRO", "filler"}));
  expect_failure_shown(term, "No space left on device");

  std::filesystem::remove(directory() + "/filler");  // the user makes room
  save(term);
  ASSERT_TRUE(term.wait_exit(step_ms)) << term.dump();
  ASSERT_TRUE(term.exit_status()->exited);
  EXPECT_EQ(term.exit_status()->code, 0);
  Profile changed = stored();
  changed.sound = 0;
  EXPECT_EQ(bytes_of(directory() + "/OV5.PRO"), image(changed));
  EXPECT_EQ(entries(directory()), std::vector<std::string>{"OV5.PRO"});
  EXPECT_NE(
      after_full_screen(term).find("error message\r\n"
                                   "ov5setup: cannot save OV5.PRO: No space left on device\r\n"
                                   "Saved " +
                                   directory() + "/OV5.PRO\r\n"),
      std::string::npos)
      << after_full_screen(term);
  expect_terminal_given_back(term);
}

// Under any file-size limit, even none at all or one shorter than the
// messages: the save fails as a full disk does, and "error message" and the
// cause are printed whole once the screen is given back, for what holds
// them meanwhile is no file the limit applies to.
TEST_F(SaveRefused, AFileSizeLimitIsAFailedSaveAndTheTerminalIsGivenBack) {
  for (const char* limit : {"--fsize=100", "--fsize=10", "--fsize=0"}) {
    SCOPED_TRACE(limit);
    write_stored_profile();
    const std::vector<unsigned char> old = bytes_of(directory() + "/OV5.PRO");
    PtyOptions o = options();
    o.program = "/usr/bin/prlimit";
    o.arguments = {limit, e2e::ov5setup_path};
    if (access(o.program.c_str(), X_OK) != 0) GTEST_SKIP() << "prlimit is not installed";
    PtyTerminal term;
    ASSERT_TRUE(term.start(o)) << term.error();
    turn_sound_off_and_save(term);
    expect_failure_shown(term, "File too large");
    leave_without_saving(term);
    ASSERT_TRUE(term.exit_status()->exited) << "not ended by SIGXFSZ";
    EXPECT_EQ(term.exit_status()->code, 1);
    EXPECT_EQ(bytes_of(directory() + "/OV5.PRO"), old);
    EXPECT_EQ(entries(directory()), std::vector<std::string>{"OV5.PRO"});
    EXPECT_NE(after_full_screen(term).find(
                  "error message\r\nov5setup: cannot save OV5.PRO: File too large\r\n"),
              std::string::npos)
        << after_full_screen(term);
    expect_terminal_given_back(term);
  }
}

TEST_F(SaveRefused, WithStandardErrorClosedTheMessageStillReachesStandardOutput) {
  // A link into a directory that is not there: no profile to read, and none
  // that can be written.
  std::filesystem::create_symlink("missing/OV5.PRO", directory() + "/OV5.PRO");
  PtyOptions o = options();
  o.program = "/bin/sh";
  o.arguments = {"-c", "exec 2>&-; exec \"$0\"", e2e::ov5setup_path};
  PtyTerminal term;
  ASSERT_TRUE(term.start(o)) << term.error();
  turn_sound_off_and_save(term);
  expect_failure_shown(term, "No such file or directory");
  leave_without_saving(term);
  ASSERT_TRUE(term.exit_status()->exited);
  EXPECT_EQ(term.exit_status()->code, 1);
  const std::string after = after_full_screen(term);
  EXPECT_NE(after.find("error message"), std::string::npos) << after;
  EXPECT_EQ(after.find("cannot save"), std::string::npos) << "the cause went to /dev/null";
  expect_terminal_given_back(term);
}

TEST_F(SaveRefused, AChangeByOv5proWhileThePagesAreShownIsSavedOverOnlyWhenTheUserSaysSo) {
  write_stored_profile();
  PtyTerminal term;
  ASSERT_TRUE(term.start(options())) << term.error();
  ASSERT_TRUE(e2e::wait_for_title(term)) << term.dump();
  term.press(Key::Enter);
  ASSERT_TRUE(term.wait_for_screen_text("General Defaults", step_ms)) << term.dump();
  term.type(" ");
  ASSERT_TRUE(term.wait_for_text(1, 43, "OFF", step_ms)) << term.dump();

  // Meanwhile, in another shell.
  const std::string other =
      "cd '" + directory() + "' && '" OV5PRO_PATH "' set OV5.PRO page_width=132";
  ASSERT_EQ(std::system(other.c_str()), 0);
  Profile theirs = stored();
  theirs.page_width = 132;
  ASSERT_EQ(bytes_of(directory() + "/OV5.PRO"), image(theirs));

  const std::string question = "OV5.PRO was changed since it was read. Save over it? [Y/N]";
  save(term);
  ASSERT_TRUE(term.wait_for_text(24, 11, question, step_ms)) << term.dump();
  const e2e::Cell cell = term.cell(24, 11);
  EXPECT_EQ(cell.foreground, 0) << "black on light grey, as the other questions";
  EXPECT_EQ(cell.background, 7);
  term.type("n");
  ASSERT_TRUE(term.wait_for_text(24, 8, "<PgDn> next page", step_ms)) << term.dump();
  EXPECT_EQ(term.text(24, 0, 8), "        ");
  EXPECT_EQ(term.text(1, 43, 3), "OFF") << "the change is still there";
  EXPECT_EQ(bytes_of(directory() + "/OV5.PRO"), image(theirs));

  save(term);
  ASSERT_TRUE(term.wait_for_text(24, 11, question, step_ms)) << term.dump();
  term.type("y");
  ASSERT_TRUE(term.wait_exit(step_ms)) << term.dump();
  EXPECT_EQ(term.exit_status()->code, 0);
  Profile ours = stored();
  ours.sound = 0;
  EXPECT_EQ(bytes_of(directory() + "/OV5.PRO"), image(ours));
  EXPECT_EQ(entries(directory()), std::vector<std::string>{"OV5.PRO"});
  expect_terminal_given_back(term);
}

}  // namespace
