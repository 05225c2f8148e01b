// A whole session typed at a real terminal: escape sequences in, what the
// user sees on an emulated xterm out, and the profile that is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_fixture.h"
#include "profile/profile.h"
#include "profile/writer.h"
#include "pty_terminal.h"
#include "support/byte_diff.h"

namespace {

using e2e::Key;
using e2e::PtyTerminal;
using e2e::start_ms;
using e2e::step_ms;

// Keys typed at the program, each answer awaited.
class Typing : public e2e::ProgramTest {
 protected:
  // The answer to the last key is complete once it has begun and the output
  // has paused. Waiting for it to begin keeps a busy machine, which may run
  // the program later than the pause lasts, from reading the screen too
  // early; a key with no answer costs the first wait's second.
  void settle(size_t output_before) {
    term.wait_until([&] { return term.output().size() > output_before; }, 1000);
    settle();
  }
  // After a wait that has seen the answer begin.
  void settle() { ASSERT_TRUE(term.wait_quiet(60, step_ms)) << term.dump(); }
  void press(Key k) {
    const size_t before = term.output().size();
    term.press(k);
    settle(before);
  }
  void type(const char* text) {
    const size_t before = term.output().size();
    term.type(text);
    settle(before);
  }

  PtyTerminal term;
};

class Session : public Typing {
 protected:
  void SetUp() override {
    ASSERT_TRUE(term.start(options())) << term.error();
    ASSERT_TRUE(e2e::wait_for_title(term)) << term.dump();
    term.press(Key::Enter);
    ASSERT_TRUE(term.wait_for_screen_text("General Defaults  (Screen 1 of 6)", step_ms));
    settle();
  }

  void expect_cell(int row, int column, int foreground, int background) {
    const e2e::Cell c = term.cell(row, column);
    EXPECT_EQ(c.foreground, foreground) << "row " << row << " column " << column;
    EXPECT_EQ(c.background, background) << "row " << row << " column " << column;
  }
};

TEST_F(Session, ChangesOfEveryKindAreShownAndSaved) {
  // The first page as the user meets it: values in white at column 43, the
  // current title highlighted, the help box black on light grey.
  EXPECT_EQ(term.text(2, 43, 4), "FAST");
  expect_cell(2, 43, 15, 0);
  expect_cell(1, 2, 15, 0);
  expect_cell(2, 2, 7, 0);
  EXPECT_EQ(term.text(20, 2, 12), "Blips and Er");
  expect_cell(20, 1, 0, 7);
  expect_cell(22, 78, 0, 7);
  EXPECT_EQ(term.text(23, 17, 46), "Press the <Spacebar> to toggle through options");

  press(Key::Down);
  press(Key::Left);  // Display speed: SLOW
  EXPECT_EQ(term.text(2, 43, 4), "SLOW");
  press(Key::Down);
  EXPECT_EQ(term.cell(2, 2).foreground, 7);
  EXPECT_EQ(term.cell(3, 2).foreground, 15);

  press(Key::PgDn);  // screen 2, row 3: General Highlight Color
  ASSERT_TRUE(term.wait_for_screen_text("Color Defaults  (Screen 2 of 6)", step_ms));
  type("b");  // YELLOW ON BLUE becomes YELLOW ON GREEN
  EXPECT_EQ(term.text(3, 43, 21), "YELLOW ON GREEN      ");
  expect_cell(3, 43, 14, 2);  // drawn in the colours it names

  press(Key::PgDn);  // screen 3, row 3: database file name
  ASSERT_TRUE(term.wait_for_screen_text("Data Entry Defaults", step_ms));
  type("ORV");
  press(Key::Up);  // path
  type("\\DATA");
  press(Key::Up);  // drive
  type("e");
  press(Key::Enter);
  EXPECT_EQ(term.text(1, 43, 1), "E");

  press(Key::PgDn);  // screen 4, row 2: vertical label spacing
  ASSERT_TRUE(term.wait_for_screen_text("Label Printing Defaults", step_ms));
  type("0");  // out of range: becomes 6
  press(Key::Down);
  EXPECT_EQ(term.text(2, 43, 3), "6  ");

  // The quit question, declined: centred on row 24, its marker in the
  // input colour (yellow on black), and the key line back afterwards.
  press(Key::Esc);
  EXPECT_EQ(term.text(24, 19, 42), "Do you want to Quit without saving? [Y/N] ");
  expect_cell(24, 19, 0, 7);
  EXPECT_EQ(term.text(24, 61, 1), "Y");
  expect_cell(24, 61, 14, 0);
  EXPECT_EQ(term.cursor().row, 24);
  EXPECT_EQ(term.cursor().column, 61);
  type("n");
  EXPECT_EQ(term.text(24, 8, 6), "<PgDn>");

  press(Key::F10);
  EXPECT_EQ(term.text(24, 18, 44), "Do you want to save changes and Quit? [Y/N] ");
  term.type("y");
  ASSERT_TRUE(term.wait_exit(step_ms));
  ASSERT_TRUE(term.exit_status()->exited);
  EXPECT_EQ(term.exit_status()->code, 0);
  // Once the normal screen is back, the file written is named in full.
  const std::string& out = term.output();
  const size_t normal_screen = out.rfind(e2e::alternate_off);
  ASSERT_NE(normal_screen, std::string::npos);
  EXPECT_NE(
      out.find("Saved " + std::filesystem::canonical(dir.path() / "OV5.PRO").string() + "\r\n",
               normal_screen),
      std::string::npos)
      << out.substr(normal_screen);

  Profile expected;
  expected.display_speed = 0;
  expected.color_general_hi = 0x2E;
  std::snprintf(expected.startup_database, sizeof expected.startup_database, "ORV     ");
  std::snprintf(expected.data_path, sizeof expected.data_path, "%-64s", "\\DATA");
  std::snprintf(expected.data_drive, sizeof expected.data_drive, "E:");
  unsigned char image[profile_file_size];
  encode_profile(expected, image);
  EXPECT_SAME_BYTES(read_file(dir.path() / "OV5.PRO"),
                    std::vector<unsigned char>(image, image + sizeof image));
}

// A line feed, which alacritty's and tmux's keypad Enter and Ctrl-J send,
// is Enter wherever Enter is taken: on a list, in a typed field, in the
// save question.
TEST_F(Session, ALineFeedIsEnter) {
  type("\n");  // on "Sound": the next setting
  EXPECT_EQ(term.cell(1, 2).foreground, 7) << term.dump();
  EXPECT_EQ(term.cell(2, 2).foreground, 15) << term.dump();

  press(Key::PgDn);
  press(Key::PgDn);  // screen 3, row 2: the path
  ASSERT_TRUE(term.wait_for_screen_text("Data Entry Defaults", step_ms));
  press(Key::Up);  // drive
  type("e");
  type("\n");  // ends the field's edit: the next setting
  EXPECT_EQ(term.text(1, 43, 1), "E") << term.dump();
  EXPECT_EQ(term.cell(1, 2).foreground, 7) << term.dump();
  EXPECT_EQ(term.cell(2, 2).foreground, 15) << term.dump();

  press(Key::F10);
  EXPECT_EQ(term.text(24, 18, 44), "Do you want to save changes and Quit? [Y/N] ");
  term.type("\n");  // the marked answer, Y
  ASSERT_TRUE(term.wait_exit(step_ms)) << term.dump();
  ASSERT_TRUE(term.exit_status()->exited);
  EXPECT_EQ(term.exit_status()->code, 0);
  Profile expected;
  std::snprintf(expected.data_drive, sizeof expected.data_drive, "E:");
  unsigned char image[profile_file_size];
  encode_profile(expected, image);
  EXPECT_SAME_BYTES(read_file(dir.path() / "OV5.PRO"),
                    std::vector<unsigned char>(image, image + sizeof image));
}

}  // namespace

namespace {

// A save that fails says so on row 24 and, once the full screen is gone,
// where the user can read it; leaving without a good save after it, the
// status tells a script.
class FailedSave : public e2e::ProgramTest {};

TEST_F(FailedSave, TheMessageAndItsCauseFollowTheNormalScreen) {
  std::filesystem::create_directory(dir.path() / "OV5.PRO");  // cannot be replaced
  PtyTerminal term;
  ASSERT_TRUE(term.start(options())) << term.error();
  ASSERT_TRUE(e2e::wait_for_title(term)) << term.dump();
  term.press(Key::Enter);
  // The directory cannot be read as a profile either: the message waits.
  ASSERT_TRUE(term.wait_for_screen_text("Error reading profile", step_ms)) << term.dump();
  term.press(Key::Enter);
  ASSERT_TRUE(term.wait_for_screen_text("General Defaults", step_ms)) << term.dump();
  term.press(Key::F10);
  ASSERT_TRUE(term.wait_for_screen_text("save changes and Quit?", step_ms)) << term.dump();
  term.type("y");
  ASSERT_TRUE(
      term.wait_for_text(24, 0, "error message: cannot save OV5.PRO: Is a directory", step_ms))
      << term.dump();
  term.press(Key::Enter);
  ASSERT_TRUE(term.wait_for_screen_text("<F10> to save", step_ms)) << term.dump();
  term.press(Key::Esc);
  ASSERT_TRUE(term.wait_for_screen_text("Quit without saving?", step_ms)) << term.dump();
  term.type("y");
  ASSERT_TRUE(term.wait_exit(step_ms));
  ASSERT_TRUE(term.exit_status()->exited);
  EXPECT_EQ(term.exit_status()->code, 1);

  const std::string& out = term.output();
  const size_t normal_screen = out.rfind(e2e::alternate_off);
  ASSERT_NE(normal_screen, std::string::npos);
  const std::string after = out.substr(normal_screen);
  EXPECT_NE(after.find("error message\r\nov5setup: cannot save OV5.PRO: Is a directory\r\n"),
            std::string::npos)
      << after;
  EXPECT_TRUE(term.screen().contains("ov5setup: cannot save OV5.PRO")) << term.dump();
}

}  // namespace

namespace {

// A terminal of 24 rows, the default of most terminal windows: the whole
// program in it, one row that carries nothing left out at every moment.
class Session24 : public Typing {
 protected:
  bool start() {
    e2e::PtyOptions o = options();
    o.rows = 24;
    return term.start(o);
  }
  // The terminal row that shows the text, or -1.
  int row_of(const std::string& text) const {
    for (int row = 0; row < 24; ++row)
      if (term.row_text(row).find(text) != std::string::npos) return row;
    return -1;
  }
};

TEST_F(Session24, EveryScreenAndBothQuestionsFitIn24Rows) {
  ASSERT_TRUE(start()) << term.error();
  // The title: its bottom border goes, everything with words in it stays.
  ASSERT_TRUE(term.wait_for_screen_text("To exit the Setup program, press <Esc>", start_ms))
      << term.dump();
  settle();
  EXPECT_EQ(term.text(0, 8, 4), "╔══╗");
  EXPECT_EQ(row_of("SETUP PROGRAM"), 2);
  EXPECT_EQ(row_of("To continue with the program, press any key."), 19);
  EXPECT_EQ(term.text(23, 8, 6), "║  ║ ║");
  EXPECT_EQ(term.cursor().row, 20);
  EXPECT_EQ(term.cursor().column, 39);

  term.press(Key::Enter);
  ASSERT_TRUE(term.wait_for_screen_text("General Defaults  (Screen 1 of 6)", step_ms))
      << term.dump();
  settle();
  const char* titles[] = {"General Defaults  (Screen 1 of 6)",
                          "Color Defaults  (Screen 2 of 6)",
                          "Data Entry Defaults",
                          "Label Printing Defaults",
                          "Printing and Report Defaults",
                          "Form Letter Defaults"};
  for (int screen = 0; screen < 6; ++screen) {
    SCOPED_TRACE(titles[screen]);
    if (screen > 0) press(Key::PgDn);
    ASSERT_TRUE(term.wait_for_screen_text(titles[screen], step_ms)) << term.dump();
    settle();
    // Title at the top, the key line on the last row, the help box and
    // its prompt just above it: only a blank row went.
    EXPECT_EQ(row_of(titles[screen]), 0) << term.dump();
    EXPECT_EQ(term.text(23, 8, 16), "<PgDn> next page") << term.dump();
    EXPECT_EQ(term.cell(19, 1).background, 7) << "the help box\n" << term.dump();
    EXPECT_EQ(term.cell(21, 1).background, 7) << "the help box\n" << term.dump();
    EXPECT_NE(term.row_text(22), std::string(80, ' ')) << "the prompt\n" << term.dump();
  }

  // On the data entry screen a typed value shows, the cursor in its field.
  press(Key::PgUp);
  press(Key::PgUp);
  press(Key::PgUp);
  ASSERT_TRUE(term.wait_for_screen_text("Data Entry Defaults", step_ms)) << term.dump();
  press(Key::Down);
  press(Key::Down);  // the file name
  type("ORV");
  EXPECT_EQ(term.text(3, 43, 3), "ORV") << term.dump();
  EXPECT_TRUE(term.cursor().visible);
  EXPECT_EQ(term.cursor().row, 3);
  EXPECT_EQ(term.cursor().column, 46);

  // The quit question on the last row, the cursor behind it; declined.
  press(Key::Esc);
  EXPECT_EQ(term.text(23, 19, 43), "Do you want to Quit without saving? [Y/N] Y") << term.dump();
  EXPECT_EQ(term.cursor().row, 23);
  EXPECT_EQ(term.cursor().column, 61);
  type("n");
  EXPECT_EQ(term.text(23, 8, 16), "<PgDn> next page") << term.dump();

  // The save question, accepted: the file is written.
  press(Key::F10);
  EXPECT_EQ(term.text(23, 18, 44), "Do you want to save changes and Quit? [Y/N] ") << term.dump();
  EXPECT_EQ(term.cursor().row, 23);
  term.type("y");
  ASSERT_TRUE(term.wait_exit(step_ms));
  EXPECT_EQ(term.exit_status()->code, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "OV5.PRO"));
}

TEST_F(Session24, TheReadErrorMessageShows) {
  std::filesystem::create_directory(dir.path() / "OV5.PRO");  // cannot be read
  ASSERT_TRUE(start()) << term.error();
  ASSERT_TRUE(term.wait_for_screen_text("To exit the Setup program", start_ms)) << term.dump();
  settle();
  term.press(Key::Enter);
  ASSERT_TRUE(term.wait_for_screen_text("Error reading profile", step_ms)) << term.dump();
  settle();
  const int message_row = row_of("Error reading profile");
  EXPECT_EQ(message_row, 23) << term.dump();
  EXPECT_EQ(row_of("To continue with the program, press any key."), 19) << term.dump();
  term.press(Key::Enter);
  ASSERT_TRUE(term.wait_for_screen_text("General Defaults", step_ms)) << term.dump();
  term.press(Key::Esc);
  ASSERT_TRUE(term.wait_for_screen_text("Quit without saving?", step_ms)) << term.dump();
  term.type("y");
  ASSERT_TRUE(term.wait_exit(step_ms));
  EXPECT_EQ(term.exit_status()->code, 0);
}

}  // namespace
