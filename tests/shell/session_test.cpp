// Whole-program sessions on the scripted PC: the title screen, the pages,
// changes of every kind, the two questions, and the file that is written,
// compared byte for byte with one built here from the file layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "pc/pc.h"
#include "profile/profile.h"
#include "scripted/scripted.h"
#include "settings/catalogue.h"
#include "shell/shell.h"
#include "support/byte_diff.h"
#include "support/power_on.h"
#include "support/temp_dir.h"

namespace {

namespace sp = pc::scripted;

int run_program(std::vector<std::string> args = {}) {
  std::vector<std::string> storage = {"ov5setup"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  return run(static_cast<int>(storage.size()), argv.data());
}

void push_repeated(int key, int times) {
  for (int i = 0; i < times; ++i) sp::push_key(key);
}

// A version 5.1A profile image built from the file layout, starting from the
// built-in defaults.
struct Image {
  std::vector<unsigned char> bytes = std::vector<unsigned char>(467, 0);

  void number(int offset, int value) {
    bytes[offset] = static_cast<unsigned char>(value & 0xFF);
    bytes[offset + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
  }
  void text(int offset, int size, const std::string& s) {
    for (int i = 0; i < size; ++i)
      bytes[offset + i] = i < static_cast<int>(s.size()) ? static_cast<unsigned char>(s[i]) : 0;
  }

  Image() {
    const unsigned char header[10] = {'O', 'V', ' ', '5', '.', '1', 'A', ' ', 0x1A, 0};
    std::memcpy(bytes.data(), header, 10);
    const int first_numbers[] = {1,    1,    0,    3,    0,    95,   0,    36,   1,
                                 1,    0,    0x17, 0x1E, 0x74, 0x70, 0x04, 0x07, 0x0E,
                                 0x1E, 0x47, 0x07, 0x07, 0x34, 0x30, 0x17, 0x08};
    for (int i = 0; i < 26; ++i) number(10 + 2 * i, first_numbers[i]);
    text(62, 3, "  ");
    text(65, 65, std::string(64, ' '));
    text(130, 9, std::string(8, ' '));
    const int middle_numbers[] = {5, 1, 1, 6, 5, 36, 34, 1, 1, 1, 0, 1, 0, 74, 5, 66, 58, 0, 1, 0};
    for (int i = 0; i < 20; ++i) number(139 + 2 * i, middle_numbers[i]);
    number(179, '(');
    number(181, ')');
    const int last_numbers[] = {1, 2, 2, 2, 1, 0, 0, 70, 66, 58, 0, 5, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 18; ++i) number(183 + 2 * i, last_numbers[i]);
    text(219, 61, std::string(60, ' '));
    text(280, 61, "");
    text(341, 61, "ATDT");
    text(402, 61, "ATH0");
    number(463, 1);
    number(465, 0);
  }
};

class Session : public ::testing::Test {
 protected:
  void SetUp() override { sp::start(); }
  TempDir dir;
};

TEST_F(Session, EscAtTheTitleLeavesAtOnceWithoutTouchingAFile) {
  sp::push_key(KeyEsc);
  EXPECT_EQ(run_program(), 0);
  EXPECT_FALSE(std::filesystem::exists("OV5.PRO"));
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) {
      ASSERT_EQ(sp::char_at(row, col), ' ');
      ASSERT_EQ(sp::attr_at(row, col), 7);
    }
  EXPECT_EQ(pc::cursor().row, 0);
  EXPECT_EQ(pc::cursor().column, 0);
  EXPECT_EQ(pc::cursor().start_line, 6);
  EXPECT_EQ(pc::cursor().end_line, 7);
}

TEST_F(Session, TheTitleScreenWaitsWithTheCursorUnderTheKeyLine) {
  sp::push_key(KeyEsc);
  run_program();
  // The title screen itself is gone by now; the calls show where it waited.
  const auto positions = sp::calls_of(pc::interrupt::video, 0x02);
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.front().in.d.h(), 20);
  EXPECT_EQ(positions.front().in.d.l(), 39);
}

TEST_F(Session, SlashBPresetsSlowOnlyAsTheWholeFirstArgument) {
  struct Case {
    std::vector<std::string> args;
    const char* shown;
  } cases[] = {
      {{"/b"}, "SLOW"},  {{"/B"}, "SLOW"},      {{"-B"}, "FAST"},
      {{"/Bx"}, "FAST"}, {{"x", "/B"}, "FAST"}, {{}, "FAST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    power_on();
    sp::push_keys({KeyEnter, KeyEsc, KeyY});
    EXPECT_EQ(run_program(c.args), 0);
    EXPECT_STREQ(catalogue[1].value_text, c.shown);
    EXPECT_FALSE(std::filesystem::exists("OV5.PRO"));
  }
}

TEST_F(Session, SlashBGivesWayToTheProfile) {
  write_file("OV5.PRO", Image().bytes);
  sp::push_keys({KeyEnter, KeyEsc, KeyY});
  EXPECT_EQ(run_program({"/B"}), 0);
  EXPECT_STREQ(catalogue[1].value_text, "FAST");
}

TEST_F(Session, AnExtendedKeyAtTheTitleContinues) {
  sp::push_keys({KeyF1, KeyEsc, KeyY});
  EXPECT_EQ(run_program(), 0);
  // The value texts are built only once the title screen has been passed.
  EXPECT_STREQ(catalogue[0].value_text, "ON ");
}

TEST_F(Session, EveryKindOfChangeIsSavedByteForByte) {
  sp::push_key(KeyEnter);              // title
  sp::push_key(KeyDown);               // 0 sound: left alone
  sp::push_keys({KeySpace, KeyDown});  // 1 display speed: SLOW
  push_repeated(KeyDown, 13);          // 2..14
  sp::push_text("ATZ");                // 15 modem initialisation
  sp::push_key(KeyDown);
  push_repeated(KeyDown, 3);      // 16, 17, 18 (screen 2 drawn)
  sp::push_keys({'f', KeyDown});  // 19 general colour: GRAY ON BLUE
  push_repeated(KeyDown, 14);     // 20..33 (screen 3 drawn)
  sp::push_keys({'d', KeyDown});  // 34 drive: D:
  sp::push_text("\\ORV");         // 35 path
  sp::push_key(KeyDown);
  sp::push_key(KeyDown);          // 36
  sp::push_keys({'0', KeyDown});  // 37 clear buffer: 0 becomes 1
  sp::push_key(KeyDown);          // 38 (screen 4 drawn next)
  sp::push_key(KeyPgDn);          // 39, first row: screen 5, setting 47
  sp::push_key(KeyPgDn);          // screen 6, setting 65
  sp::push_text("10");            // 65 text width: 10 becomes 18
  sp::push_key(KeyF10);
  sp::push_key('y');

  EXPECT_EQ(run_program(), 0);

  Image expected;
  expected.number(12, 0);
  // A typed text is stored with its field's width, even when only passed.
  expected.text(280, 61, "ATZ" + std::string(57, ' '));
  expected.text(341, 61, "ATDT" + std::string(56, ' '));
  expected.text(402, 61, "ATH0" + std::string(56, ' '));
  expected.number(32, 0x18);
  expected.text(62, 3, "D:");
  expected.text(65, 65, "\\ORV" + std::string(60, ' '));
  expected.number(139, 1);
  expected.number(197, 18);
  EXPECT_SAME_BYTES(read_file("OV5.PRO"), expected.bytes);
  EXPECT_EQ(sp::keys_left(), 0u);
}

TEST_F(Session, AnEmptyDrivePassedOnTheWayIsSavedEmpty) {
  // "1:" is no drive: the reader empties it, and passing its field keeps it
  // empty, its zero byte before the colon.
  Image old;
  old.text(62, 3, "1:");
  write_file("OV5.PRO", old.bytes);
  sp::push_keys({KeyEnter, KeyPgDn, KeyPgDn});  // screen 3, setting 34
  sp::push_keys({KeyDown, KeyF10, KeyY});
  EXPECT_EQ(run_program(), 0);
  Image expected;
  expected.text(62, 3, std::string("\0:", 2));
  EXPECT_SAME_BYTES(read_file("OV5.PRO"), expected.bytes);
  EXPECT_EQ(sp::keys_left(), 0u);
}

TEST_F(Session, NothingChangedSavesTheBuiltInDefaults) {
  sp::push_keys({KeyEnter, KeyCtrlW, KeyEnter});
  EXPECT_EQ(run_program(), 0);
  EXPECT_SAME_BYTES(read_file("OV5.PRO"), Image().bytes);
}

TEST_F(Session, QuittingWithoutSavingLeavesTheFileAsItWas) {
  std::vector<unsigned char> old = Image().bytes;
  old[10] = 0;  // sound off, so that the run is quiet too
  write_file("OV5.PRO", old);
  sp::push_keys({KeyEnter, KeySpace, KeyDown, KeySpace, KeyCtrlQ, KeyEnter});
  EXPECT_EQ(run_program(), 0);
  EXPECT_EQ(read_file("OV5.PRO"), old);
  EXPECT_TRUE(sp::tones().empty());
}

TEST_F(Session, DecliningEitherQuestionResumesAtTheSameSetting) {
  // Down to setting 2, decline both questions, then change it and save.
  sp::push_keys({KeyEnter, KeyDown, KeyDown, KeyEsc, KeyN, KeyF10, 'n', KeySpace, KeyF10, KeyY});
  EXPECT_EQ(run_program(), 0);
  Image expected;
  expected.number(14, 1);  // snow check YES
  EXPECT_SAME_BYTES(read_file("OV5.PRO"), expected.bytes);
}

TEST_F(Session, EscAtTheQuestionIsRefusedWithTheErrorTone) {
  sp::push_keys({KeyEnter, KeyEsc});
  sp::push_keys({KeyEsc});  // refused
  sp::push_keys({KeyY});
  EXPECT_EQ(run_program(), 0);
  const auto& tones = sp::tones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].divisor, 1193180 / 700);
  EXPECT_EQ(tones[1].divisor, 1193180 / 400);
}

TEST_F(Session, MonoChosenAndNotSavedStillShapesTheExit) {
  // Setting 18 is the first of screen 2.
  sp::push_keys({KeyEnter, KeyPgDn, KeySpace, KeyEsc, KeyY});
  EXPECT_EQ(run_program(), 0);
  EXPECT_FALSE(std::filesystem::exists("OV5.PRO"));
  EXPECT_EQ(sp::attr_at(0, 0), 2);
  EXPECT_EQ(sp::attr_at(24, 79), 2);
  EXPECT_EQ(pc::cursor().start_line, 11);
  EXPECT_EQ(pc::cursor().end_line, 13);
}

TEST_F(Session, EscOnSetting40AndNoDrawsScreensTwoToFourAndResumesThere) {
  sp::push_keys({KeyEnter, KeyPgDn, KeyPgDn, KeyPgDn});  // screen 4, setting 39
  sp::push_keys({KeyDown, KeyEsc});                      // setting 40
  sp::push_keys({KeyN});
  sp::push_text("12");  // lands in setting 40 if the loop resumed there
  sp::push_keys({KeyF10, KeyY});
  EXPECT_EQ(run_program(), 0);
  Image expected;
  expected.number(145, 12);
  expected.text(62, 3, " :");  // the drive field was passed on the way
  // Whole-screen clears: the title, screen 1, three PgDn, then screens 2, 3
  // and 4 again after the declined question, and the exit.
  int clears = 0;
  for (const auto& call : sp::calls_of(pc::interrupt::video, 0x06))
    if (call.in.c.x == 0 && call.in.d.x == 0x184F && call.in.a.l() == 0) ++clears;
  EXPECT_EQ(clears, 9);
  EXPECT_SAME_BYTES(read_file("OV5.PRO"), expected.bytes);
}

}  // namespace
