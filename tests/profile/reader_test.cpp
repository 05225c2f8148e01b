// The profile reader on the scripted PC: the three versions, damaged and
// foreign files with their message, every replacement rule, a read-only
// profile, and what a report on a file says.
#include "profile/reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "profile/file_io.h"
#include "scripted/scripted.h"
#include "shell/shell.h"
#include "support/power_on.h"
#include "support/profile_fixture.h"

namespace {

// Writes profile files byte by byte into the test's directory, reads them, and compares the shared
// global profile, the read report, the screen, the tones and the keys left. A test changes an
// image of the defaults at fixed offsets or cuts it short, saves it as OV5.PRO and calls one of
// the readers. load_profile shows this message and waits for a key when a file is damaged, so such
// tests must queue a key first; read_profile_file and read_start_profile report to their caller
// and take none. Loops over cases reset the profile, since values from the last read would stay in
// it.
constexpr char message[] = "Error reading profile so default values are being used.";

// GoogleTest builds a new fixture object for a test, so a test may change or cut the file image
// without harm to the next.
class ReaderTest : public ProfileTest {
 protected:
  // A 5.1A file of the built-in defaults, to be changed by each case.
  Bytes file = image_of(Profile{});

  // Looks at the bottom row from column 0; sizeof counts the closing zero, which is not on the
  // screen.
  bool message_shown() { return pc::scripted::text_at(24, 0, sizeof message - 1) == message; }
  // Compares the two profiles as the bytes they would be saved as.
  bool profile_unchanged() { return image_of(profile) == image_of(Profile{}); }
};

TEST_F(ReaderTest, MissingFileIsSilentAndChangesNothing) {
  // Nothing should take this key; finding it still queued at the end shows that the reader did not
  // stop to wait.
  pc::scripted::push_key('x');
  // A missing file gives -1 just as a damaged one does; what sets them apart is that no message
  // comes.
  EXPECT_EQ(load_profile(), -1);
  EXPECT_TRUE(profile_unchanged());
  EXPECT_FALSE(message_shown());
  EXPECT_TRUE(pc::scripted::tones().empty());
  EXPECT_EQ(pc::scripted::keys_left(), 1u);
}

TEST_F(ReaderTest, EveryVersionReadsItsItemsAndLeavesTheRest) {
  // Values that differ from the defaults in each part of the file, and the
  // fields that older versions lack set beforehand, to see them kept.
  Profile stored;
  stored.sound = 0;
  stored.pad_char = '*';
  stored.color_title = 0x1F;
  std::strcpy(stored.startup_database, "ADDRESS ");
  stored.letter_output = 2;
  stored.check_printer = 1;
  stored.modem_port = 3;
  std::strcpy(stored.modem_init, "ATZ");
  std::strcpy(stored.modem_predial, "ATDP");
  std::strcpy(stored.modem_hangup, "ATH1");
  stored.long_distance_1 = 0;
  stored.auto_fast_index = 1;
  const Bytes full = image_of(stored);

  // The numbers and texts after the length are the values expected after the read. A 5.00 file
  // ends before modem_port at 217, so the values set beforehand stay, even when 467 bytes are
  // there. A 5.10 file does bring modem_port, but its three modem texts become "", "ATDT" and
  // "ATH0", whatever it stores there.
  struct Case {
    const char* name;
    const char* tag;
    size_t bytes;
    int16_t check_printer, modem_port, long_distance_1, auto_fast_index;
    const char *init, *predial, *hangup;
  } cases[] = {
      {"5.00 exactly", "OV 5.00", 213, 0, 2, 1, 0, "", "ATDT", "ATH0"},
      {"5.00 and more", "OV 5.00", 467, 0, 2, 1, 0, "", "ATDT", "ATH0"},
      {"5.10", "OV 5.10", 463, 1, 3, 1, 0, "", "ATDT", "ATH0"},
      {"5.1A", "OV 5.1A", 467, 1, 3, 0, 1, "ATZ", "ATDP", "ATH1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    profile = Profile{};
    profile.modem_port = 2;  // outside what a 5.00 file holds
    std::strcpy(profile.modem_init, "KEPT");
    // The image is cut first and the tag put on afterwards, so the older versions hold the same
    // item values as the newest and differ in tag and length.
    Bytes bytes(full.begin(), full.begin() + static_cast<long>(c.bytes));
    put_tag(bytes, c.tag);
    write_file("OV5.PRO", bytes);

    EXPECT_EQ(load_profile(), 0);
    EXPECT_FALSE(message_shown());
    EXPECT_EQ(profile.sound, 0);
    EXPECT_EQ(profile.pad_char, '*');
    EXPECT_EQ(profile.color_title, 0x1F);
    EXPECT_STREQ(profile.startup_database, "ADDRESS ");
    EXPECT_EQ(profile.letter_output, 2);
    EXPECT_EQ(profile.check_printer, c.check_printer);
    EXPECT_EQ(profile.modem_port, c.modem_port);
    EXPECT_EQ(profile.long_distance_1, c.long_distance_1);
    EXPECT_EQ(profile.auto_fast_index, c.auto_fast_index);
    // modem_init is the one text where leaving it alone and resetting it look different: a 5.00
    // file keeps KEPT, a 5.10 file empties it although ATZ is stored.
    if (std::strcmp(c.tag, "OV 5.00") == 0) {
      EXPECT_STREQ(profile.modem_init, "KEPT");
    } else {
      EXPECT_STREQ(profile.modem_init, c.init);
    }
    EXPECT_STREQ(profile.modem_predial, c.predial);
    EXPECT_STREQ(profile.modem_hangup, c.hangup);
  }
  EXPECT_TRUE(pc::scripted::tones().empty());
}

TEST_F(ReaderTest, DamagedAndForeignFilesShowTheMessageAndChangeNothing) {
  // The header has ten bytes but the version is told by the first seven, so other bytes at 7 to 9
  // must not make the file foreign.
  Bytes odd_tail = file;
  odd_tail[7] = 'X';
  odd_tail[8] = 'Y';
  odd_tail[9] = 'Z';
  Bytes foreign = file;
  put_tag(foreign, "OV 4.00");
  Bytes lower = file;
  put_tag(lower, "ov 5.1a");

  struct Case {
    const char* name;
    Bytes bytes;
    int16_t result;
  } cases[] = {
      {"empty", Bytes{}, -1},
      {"nine bytes", Bytes(file.begin(), file.begin() + 9), -1},
      {"header only", Bytes(file.begin(), file.begin() + 10), -1},
      {"version 4.00", foreign, -1},
      {"tag in small letters", lower, -1},
      {"5.1A tag, other bytes at 7 to 9", odd_tail, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last case expects an empty message line and its key still queued, so the message and
    // keys of the cases before it must be gone.
    power_on();
    write_file("OV5.PRO", c.bytes);
    pc::scripted::push_key(' ');
    EXPECT_EQ(load_profile(), c.result);
    EXPECT_EQ(message_shown(), c.result != 0);
    // The message takes the one key; a good read leaves it.
    EXPECT_EQ(pc::scripted::keys_left(), c.result != 0 ? 0u : 1u);
    if (c.result != 0) {
      EXPECT_TRUE(profile_unchanged());
    }
  }
}

// modem_init takes the 61 bytes from 280 to 340, so 20 of them arrive. Items before it are taken
// from the file, and those after it are not reached.
TEST_F(ReaderTest, FileCutAfter300BytesKeepsWhatArrived) {
  put16(file, 10, 0);                     // sound
  put16(file, 217, 2);                    // modem_port, item 67
  put_text_bytes(file, 280, "ATZ", 61);   // modem_init, cut at 300
  put_text_bytes(file, 341, "ATDP", 61);  // modem_predial
  put16(file, 463, 0);                    // long_distance_1
  file.resize(300);
  write_file("OV5.PRO", file);
  std::strcpy(profile.modem_init, "BEFORE");
  std::strcpy(profile.modem_predial, "BEFORE");
  pc::scripted::push_key(' ');

  ProfileReadReport report;
  EXPECT_EQ(read_profile_file("OV5.PRO", &report), -1);
  EXPECT_EQ(profile.sound, 0);
  EXPECT_EQ(profile.modem_port, 2);
  // The cut item keeps what it held, with its check run on it.
  EXPECT_STREQ(profile.modem_init, "BEFORE");
  EXPECT_STREQ(profile.modem_predial, "BEFORE");
  EXPECT_EQ(profile.long_distance_1, 1);
  EXPECT_EQ(report.version, ProfileVersion::V51A);
  // The 20 bytes of the cut item are counted too.
  EXPECT_EQ(report.bytes_taken, 300);
  EXPECT_EQ(report.failed_row, 70);
  EXPECT_STREQ(profile_rows[70].field, "modem_init");
  // An early end of the file is no system error, so no errno is reported and failed_row alone
  // tells where it stopped.
  EXPECT_EQ(report.error, 0);
}

TEST_F(ReaderTest, ReadingStoppedInsideAnItemKeepsItsValue) {
  // "/B" set display_speed 0; a file that ends one byte into it leaves it.
  profile.display_speed = 0;
  put16(file, 10, 0);
  // sound fills bytes 10 and 11 and display_speed starts at 12, so 13 bytes hold one half of it.
  file.resize(13);
  write_file("OV5.PRO", file);
  pc::scripted::push_key(' ');
  EXPECT_EQ(load_profile(), -1);
  EXPECT_EQ(profile.sound, 0);
  EXPECT_EQ(profile.display_speed, 0);
}

TEST_F(ReaderTest, TheItemWhoseReadFailedStillGoesThroughItsCheck) {
  // The built-in two spaces of data_drive are no drive: checked, they go.
  file.resize(63);
  write_file("OV5.PRO", file);
  pc::scripted::push_key(' ');
  EXPECT_EQ(load_profile(), -1);
  EXPECT_STREQ(profile.data_drive, "");
}

TEST_F(ReaderTest, MessageInTheColourReadSoFarWithBlipAndKeyWait) {
  // Both values lie before the cut at 100, so they are already in the profile when the message is
  // shown: sound 1 gives one tone and sound 0 none, and the colour is the file's own.
  struct Case {
    int16_t sound;
    int16_t color_error;
    size_t tones;
  } cases[] = {{1, 0x2A, 1}, {0, 0x13, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sound);
    power_on();
    Bytes bytes = file;
    put16(bytes, 10, c.sound);
    put16(bytes, 48, c.color_error);
    bytes.resize(100);
    write_file("OV5.PRO", bytes);
    pc::scripted::push_keys({'a', 'b'});
    // The message is 55 characters long; what stands to the right of it must be left as it was.
    const std::string rest_of_row = pc::scripted::row_text(24).substr(55);
    EXPECT_EQ(load_profile(), -1);
    EXPECT_TRUE(message_shown());
    for (int column = 0; column < 55; ++column)
      EXPECT_EQ(pc::scripted::attr_at(24, column), c.color_error);
    EXPECT_EQ(pc::scripted::row_text(24).substr(55), rest_of_row);
    EXPECT_EQ(pc::scripted::tones().size(), c.tones);
    EXPECT_EQ(pc::scripted::keys_left(), 1u);  // exactly one key was taken
  }
}

// A bad value does not make the read fail: it is replaced and load_profile still returns 0. Some
// limits come from items read earlier, so order matters. label_lines 0 becomes 4 under spacing 10
// but 2 under spacing 2, and report_top_margin 20 becomes 8, which is 66 - 58. A value can also be
// cut to its low byte before its check: pad_char 0x012A gives 42, while money_sign 0x019C is
// refused although its low byte, 156, would pass.
TEST_F(ReaderTest, OutOfRangeValuesBecomeTheirRowsConstants) {
  struct Case {
    const char* name;
    // A list, because a rule that depends on other items needs those stored as well.
    std::initializer_list<std::pair<size_t, int16_t>> stored;  // offset, value
    // A pointer to member lets one loop check whichever field the case is about.
    int16_t Profile::*field;
    int16_t expected;
  } cases[] = {
      {"color_title 128", {{50, 128}}, &Profile::color_title, 15},
      {"color_error 128", {{48, 128}}, &Profile::color_error, 79},
      {"color_help -1", {{54, -1}}, &Profile::color_help, 120},
      {"sound 2", {{10, 2}}, &Profile::sound, 1},
      {"sound -1", {{10, -1}}, &Profile::sound, 1},
      {"monitor_type 2", {{30, 2}}, &Profile::monitor_type, 0},
      {"labels_per_record 999", {{155, 999}}, &Profile::labels_per_record, 999},
      {"labels_per_record 1000", {{155, 1000}}, &Profile::labels_per_record, 1},
      {"label_vertical_spacing 150", {{145, 150}}, &Profile::label_vertical_spacing, 6},
      {"label_horizontal_spacing 100", {{149, 100}}, &Profile::label_horizontal_spacing, 37},
      {"page_length 120", {{169, 120}}, &Profile::page_length, 66},
      {"label_lines 50 under spacing 6", {{145, 6}, {147, 50}}, &Profile::label_lines, 6},
      {"label_lines 0 under spacing 10", {{145, 10}, {147, 0}}, &Profile::label_lines, 4},
      {"label_lines 0 under spacing 2", {{145, 2}, {147, 0}}, &Profile::label_lines, 2},
      {"label_line_chars 0 under 20", {{149, 20}, {151, 0}}, &Profile::label_line_chars, 20},
      {"report_left_margin 80 of 74", {{165, 74}, {167, 80}}, &Profile::report_left_margin, 5},
      {"report_left_margin 73 of 74", {{165, 74}, {167, 73}}, &Profile::report_left_margin, 73},
      {"report_top_margin 20 of 66 and 58",
       {{169, 66}, {171, 58}, {173, 20}},
       &Profile::report_top_margin,
       8},
      {"report_top_margin 66 of 66",
       {{169, 66}, {171, 58}, {173, 66}},
       &Profile::report_top_margin,
       0},
      {"lines_per_page 80 of 66", {{169, 66}, {171, 80}}, &Profile::lines_per_page, 66},
      {"lines_per_page -3 of 40", {{169, 40}, {171, -3}}, &Profile::lines_per_page, 40},
      {"letter_text_width 17", {{197, 17}}, &Profile::letter_text_width, 70},
      {"letter_paper_length 101", {{199, 101}}, &Profile::letter_paper_length, 66},
      {"letter_text_lines 80 of 100", {{199, 100}, {201, 80}}, &Profile::letter_text_lines, 58},
      {"letter_text_lines 80 of 66", {{199, 66}, {201, 80}}, &Profile::letter_text_lines, 66},
      {"letter_top_margin 50 of 66 and 58",
       {{199, 66}, {201, 58}, {203, 50}},
       &Profile::letter_top_margin,
       8},
      {"letter_top_margin 45 of 100 and 10",
       {{199, 100}, {201, 10}, {203, 45}},
       &Profile::letter_top_margin,
       0},
      {"letter_left_margin 70 of 70", {{197, 70}, {205, 70}}, &Profile::letter_left_margin, 5},
      {"letter_left_margin 41 of 60", {{197, 60}, {205, 41}}, &Profile::letter_left_margin, 5},
      {"pad_char 0x012A", {{20, 0x012A}}, &Profile::pad_char, 42},
      {"pad_char A", {{20, 'A'}}, &Profile::pad_char, 95},
      {"pad_char 254", {{20, 254}}, &Profile::pad_char, 254},
      {"pad_char 0", {{20, 0}}, &Profile::pad_char, 95},
      {"money_sign 0", {{24, 0}}, &Profile::money_sign, 36},
      {"money_sign 36", {{24, 36}}, &Profile::money_sign, 36},
      {"money_sign 155", {{24, 155}}, &Profile::money_sign, 36},
      {"money_sign 156", {{24, 156}}, &Profile::money_sign, 156},
      {"money_sign 157", {{24, 157}}, &Profile::money_sign, 157},
      {"money_sign 158", {{24, 158}}, &Profile::money_sign, 36},
      {"money_sign 0x019C", {{24, 0x019C}}, &Profile::money_sign, 36},
      {"footer_position 3", {{189, 3}}, &Profile::footer_position, 3},
      {"title_position 3", {{185, 3}}, &Profile::title_position, 2},
      {"modem_port 4", {{217, 4}}, &Profile::modem_port, 0},
      {"auto_fast_index 5", {{465, 5}}, &Profile::auto_fast_index, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    profile = Profile{};
    // Starting from the default image means that just the listed items differ, so a wrong result
    // points at the rule under test.
    Bytes bytes = file;
    for (const auto& [offset, value] : c.stored) put16(bytes, offset, value);
    write_file("OV5.PRO", bytes);
    EXPECT_EQ(load_profile(), 0);
    EXPECT_EQ(profile.*c.field, c.expected);
  }
}

// The opening half is stored at 179 and the closing one at 181. They need not match, so '<' with
// ']' stays; a half that is wrong for its side becomes '(' or ')' without touching the other, as
// 'x' with '>' shows.
TEST_F(ReaderTest, BracketHalvesAreCheckedEachOnItsOwn) {
  struct Case {
    int16_t opening, closing, expected_opening, expected_closing;
  } cases[] = {
      {'<', ']', '<', ']'},
      {'x', '>', '(', '>'},
      {0x015B, ')', '[', ')'},  // "[" in the low byte
      {')', '(', '(', ')'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opening);
    Bytes bytes = file;
    put16(bytes, 179, c.opening);
    put16(bytes, 181, c.closing);
    write_file("OV5.PRO", bytes);
    EXPECT_EQ(load_profile(), 0);
    EXPECT_EQ(profile.negative_brackets.opening, c.expected_opening);
    EXPECT_EQ(profile.negative_brackets.closing, c.expected_closing);
  }
}

TEST_F(ReaderTest, TextsArePaddedCutCheckedAndTrimmed) {
  // The cases cover four treatments. A drive is made capital and emptied if it is no letter; a
  // path is filled with spaces to 64; a database name of nine bytes without a zero loses its last,
  // as the field needs room for one; modem texts lose their trailing spaces.
  struct Case {
    const char* name;
    size_t offset, size;
    const char* stored;  // at most size bytes; a zero ends it unless it fills the item
    char* (*field)(Profile&);
    std::string expected;
  } cases[] = {
      {"drive c:", 62, 3, "c:", [](Profile& p) { return p.data_drive; }, "C:"},
      {"drive 5:", 62, 3, "5:", [](Profile& p) { return p.data_drive; }, ""},
      {"drive empty", 62, 3, "", [](Profile& p) { return p.data_drive; }, ""},
      {"drive d", 62, 3, "d", [](Profile& p) { return p.data_drive; }, "D "},
      {"path of seven", 65, 65, "C:\\DATA", [](Profile& p) { return p.data_path; },
       "C:\\DATA" + std::string(57, ' ')},
      {"database without zero", 130, 9, "ABCDEFGHI", [](Profile& p) { return p.startup_database; },
       "ABCDEFGH"},
      {"modem three letters", 280, 61, "ATZ          ", [](Profile& p) { return p.modem_init; },
       "ATZ"},
      {"modem spaces", 341, 61, "     ", [](Profile& p) { return p.modem_predial; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    profile = Profile{};
    Bytes bytes = file;
    // The item is cleared first, so nothing of the default text is left behind a shorter one.
    std::memset(bytes.data() + c.offset, 0, c.size);
    // strlen leaves the closing zero out, so a text as long as its item is stored with no zero at
    // all.
    std::memcpy(bytes.data() + c.offset, c.stored, std::strlen(c.stored));
    write_file("OV5.PRO", bytes);
    EXPECT_EQ(load_profile(), 0);
    EXPECT_EQ(c.field(profile), c.expected);
  }
  // A path is always held at its full width.
  EXPECT_EQ(std::strlen(profile.data_path), 64u);
}

TEST_F(ReaderTest, MonochromeProfileKeepsItsOwnColoursButNotItsBorder) {
  // border_type is stored before monitor_type, so the 2 has already been read when the monochrome
  // monitor sets it to 0. The colours come later in the file and so overwrite the monochrome set.
  put16(file, 16, 2);     // border_type
  put16(file, 30, 1);     // monitor_type
  put16(file, 32, 0x1F);  // color_general
  put16(file, 50, 128);   // color_title: replaced by 15, not the mono 0x70
  put16(file, 48, 0x47);  // color_error
  write_file("OV5.PRO", file);
  EXPECT_EQ(load_profile(), 0);
  EXPECT_EQ(profile.monitor_type, 1);
  EXPECT_EQ(profile.border_type, 0);
  EXPECT_EQ(profile.color_general, 0x1F);
  EXPECT_EQ(profile.color_title, 15);
  EXPECT_EQ(profile.color_error, 0x47);
  // This colour was not changed in the file, so the file's default wins over the monochrome set as
  // well.
  EXPECT_EQ(profile.color_input, Profile{}.color_input);
}

TEST_F(ReaderTest, MonochromeSetStaysWhenTheColoursNeverArrive) {
  put16(file, 30, 1);
  // monitor_type at 30 and 31 arrives whole, and the monochrome set is put in place at once, not
  // at the end of the read.
  file.resize(33);  // one byte into color_general
  write_file("OV5.PRO", file);
  pc::scripted::push_key(' ');
  EXPECT_EQ(load_profile(), -1);
  EXPECT_EQ(profile.border_type, 0);
  EXPECT_EQ(profile.color_general, 0x07);
  EXPECT_EQ(profile.color_error, 0x0F);
  // The message comes in the monochrome set's error colour.
  EXPECT_EQ(pc::scripted::attr_at(24, 0), 0x0F);
}

TEST_F(ReaderTest, ReadOnlyProfileInReadOnlyDirectoryIsLoaded) {
  // The superuser passes over file permissions, so without another user the test would show
  // nothing and returns.
  if (!become_ordinary_user()) return;
  put16(file, 10, 0);
  put16(file, 50, 0x1F);
  write_file("OV5.PRO", file, 0444);
  // With the directory closed to writing too, a reader that needed to create or change something
  // beside the profile would fail here.
  ASSERT_EQ(::chmod(".", 0555), 0);
  ASSERT_NE(::access("OV5.PRO", W_OK), 0);  // really read-only for this user
  EXPECT_EQ(load_profile(), 0);
  EXPECT_EQ(profile.sound, 0);
  EXPECT_EQ(profile.color_title, 0x1F);
}

// A profile that is there but cannot be opened is not taken for none: the
// user is told before defaults could be saved over it.
TEST_F(ReaderTest, UnreadableFileGivesTheMessage) {
  if (!become_ordinary_user()) return;
  // Mode 0200 lets the owner write but not read, so the file is there and opening it for reading
  // fails.
  write_file("OV5.PRO", file, 0200);
  pc::scripted::push_key(' ');
  EXPECT_EQ(load_profile(), -1);
  EXPECT_EQ(pc::scripted::keys_left(), 0u);
  EXPECT_TRUE(message_shown());
  EXPECT_TRUE(profile_unchanged());
}

// The file format's own read tells what happened and leaves the screen, the
// speaker and the keyboard to its caller; the file is closed when it returns.
TEST_F(ReaderTest, StartUpReadSaysWhatHappenedAndShowsNothing) {
  // Missing and Failed are kept apart by whether a file is there: an open that fails with EACCES
  // is Failed, one that fails with ENOENT counts as Missing even though the file was seen to
  // exist.
  struct Case {
    const char* name;
    int write_bytes;  // -1: no file
    int open_error;   // errno of a failed open, 0: none
    ProfileLoad load;
  } cases[] = {
      {"no file", -1, 0, ProfileLoad::Missing},
      {"whole 5.1A file", 467, 0, ProfileLoad::Read},
      {"cut inside an item", 100, 0, ProfileLoad::Failed},
      {"header only", 10, 0, ProfileLoad::Failed},
      {"there but not to be opened", 467, EACCES, ProfileLoad::Failed},
      {"gone when opened", 467, ENOENT, ProfileLoad::Missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    power_on();
    // A fault set for one case must not reach the next.
    profile_io::clear_faults();
    ::unlink("OV5.PRO");
    if (c.write_bytes >= 0)
      write_file("OV5.PRO", Bytes(file.begin(), file.begin() + c.write_bytes));
    if (c.open_error != 0) profile_io::fail_call(profile_io::Step::OpenRead, 1, c.open_error);
    // The key is there to be left alone: a reader that waited for one would take it, and the count
    // below would show it.
    pc::scripted::push_key(' ');
    std::string screen_before;
    for (int row = 0; row < 25; ++row) screen_before += pc::scripted::row_text(row);

    EXPECT_EQ(read_start_profile(), c.load);
    std::string screen_after;
    for (int row = 0; row < 25; ++row) screen_after += pc::scripted::row_text(row);
    // The whole screen is compared, since a start-up read may write nowhere, not just keep off the
    // message line.
    EXPECT_EQ(screen_after, screen_before);
    EXPECT_TRUE(pc::scripted::tones().empty());
    EXPECT_EQ(pc::scripted::keys_left(), 1u);
    // Every descriptor it opened, the directory's included, is closed.
    const bool opened = c.write_bytes >= 0 && c.open_error == 0;
    EXPECT_EQ(profile_io::call_count(profile_io::Step::Close),
              (opened ? 1 : 0) + profile_io::call_count(profile_io::Step::OpenPath));
  }
}

TEST_F(ReaderTest, DirectoryNamedLikeTheProfileGivesTheMessage) {
  // A directory is something with the profile's name, so it must not be treated as a missing file.
  ASSERT_EQ(::mkdir("OV5.PRO", 0755), 0);
  pc::scripted::push_key(' ');
  EXPECT_EQ(load_profile(), -1);
  EXPECT_TRUE(message_shown());
  EXPECT_TRUE(profile_unchanged());
}

TEST_F(ReaderTest, ShortAndInterruptedReadsStillReadEverything) {
  put16(file, 10, 0);
  // auto_fast_index is the last item of the file, so finding it right shows that no byte was lost
  // or read twice on the way.
  put16(file, 465, 1);
  write_file("OV5.PRO", file);
  // Calls 1, 12, 23 and so on up to 78 come back short without an error, and the third is
  // interrupted; the reader has to go on from where it stopped.
  for (int call = 1; call <= 80; call += 11) profile_io::fail_call(profile_io::Step::Read, call, 0);
  profile_io::fail_call(profile_io::Step::Read, 3, EINTR);
  EXPECT_EQ(load_profile(), 0);
  EXPECT_EQ(profile.sound, 0);
  EXPECT_EQ(profile.auto_fast_index, 1);
}

TEST_F(ReaderTest, FailedReadAtAnyRowShowsTheMessage) {
  write_file("OV5.PRO", file);
  // One read per row after the header's.
  for (int call : {1, 2, 40, 76}) {
    SCOPED_TRACE(call);
    power_on();
    profile_io::clear_faults();
    profile_io::fail_call(profile_io::Step::Read, call, EIO);
    pc::scripted::push_key(' ');
    ProfileReadReport report;
    EXPECT_EQ(read_profile_file("OV5.PRO", &report), -1);
    EXPECT_EQ(report.error, EIO);
    // Call 1 reads the header, which belongs to no row. Call 2 is row 0, so call 40 fails at row
    // 38 and call 76 at row 74.
    EXPECT_EQ(report.failed_row, call == 1 ? -1 : call - 2);
    profile_io::clear_faults();
    // The fault is set again because the first read has already used up the call it was meant for.
    profile_io::fail_call(profile_io::Step::Read, call, EIO);
    EXPECT_EQ(load_profile(), -1);
    EXPECT_TRUE(message_shown());
    // One key was queued for two reads, so it also shows that read_profile_file took none.
    EXPECT_EQ(pc::scripted::keys_left(), 0u);
  }
}

TEST_F(ReaderTest, ReportTellsWhatTheFileHeldAndWhatWasUsed) {
  put_tag(file, "OV 5.10");
  put16(file, 10, 2);     // sound: replaced by 1
  put16(file, 50, 0x1F);  // color_title: kept
  put_text_bytes(file, 62, "c:", 3);
  put_text_bytes(file, 65, "X", 65);  // padded, not replaced
  put_text_bytes(file, 280, "ATZ", 61);
  // 463 bytes is where a 5.10 file ends; long_distance_1 would start there.
  file.resize(463);
  write_file("OV5.PRO", file);

  ProfileReadReport report;
  EXPECT_EQ(read_profile_file("OV5.PRO", &report), 0);
  EXPECT_TRUE(report.opened);
  EXPECT_EQ(report.version, ProfileVersion::V510);
  EXPECT_EQ(report.failed_row, -1);
  EXPECT_EQ(report.rows_checked, 73);  // items 0 to 71, item 49 in two
  EXPECT_EQ(report.bytes_taken, 463);
  EXPECT_EQ(std::memcmp(report.bytes, file.data(), 463), 0);

  // The report keeps both sides of a replacement: the 2 from the file and the 1 used in its place.
  const RowOutcome& sound = report.rows[0];
  EXPECT_TRUE(sound.whole && sound.replaced);
  EXPECT_EQ(sound.file_value, 2);
  EXPECT_EQ(sound.checked_value, 1);
  EXPECT_FALSE(report.rows[20].replaced);  // color_title
  EXPECT_TRUE(report.rows[26].replaced);   // data_drive made capital
  EXPECT_FALSE(report.rows[27].replaced);  // data_path only padded
  // Its bytes were read, but an older file's modem_init is emptied, so the stored ATZ counts as
  // replaced.
  EXPECT_TRUE(report.rows[70].replaced);   // modem_init emptied in a 5.10 file
  EXPECT_FALSE(report.rows[71].replaced);  // modem_predial was "ATDT" already
  // A row that the version does not have is marked as not whole, although the read as a whole
  // succeeded.
  EXPECT_FALSE(report.rows[73].whole);     // long_distance_1: not in 5.10

  ProfileReadReport missing;
  EXPECT_EQ(read_profile_file("NONE.PRO", &missing), -1);
  EXPECT_FALSE(missing.opened);
  EXPECT_EQ(missing.error, ENOENT);
}

// Bytes held in memory read as the same bytes in a file do: the profile
// and the report alike, whole, cut, of another version, or foreign.
TEST_F(ReaderTest, BytesInMemoryReadAsTheSameFileDoes) {
  Bytes replaced = file;
  put16(replaced, 10, 2);
  put_text_bytes(replaced, 62, "c:", 3);
  Bytes older = file;
  put_tag(older, "OV 5.10");
  older.resize(463);
  Bytes foreign = file;
  put_tag(foreign, "OV 4.00");
  // The cut at 300 falls inside a text and the one at 182 between the two bytes of the closing
  // bracket, so both kinds of item are seen half read.
  const Bytes images[] = {file,
                          replaced,
                          older,
                          Bytes(file.begin(), file.begin() + 300),
                          Bytes(file.begin(), file.begin() + 182),
                          foreign,
                          Bytes{}};
  for (const Bytes& image : images) {
    SCOPED_TRACE(image.size());
    write_file("OV5.PRO", image);
    // Both reads must start from the same profile, as items that a cut file does not reach keep
    // what was there before.
    profile = Profile{};
    ProfileReadReport from_file;
    const int16_t file_result = read_profile_file("OV5.PRO", &from_file);
    const Bytes file_profile = image_of(profile);
    profile = Profile{};
    ProfileReadReport from_memory;
    EXPECT_EQ(parse_profile_image(image.data(), image.size(), &from_memory), file_result);
    EXPECT_EQ(image_of(profile), file_profile);
    EXPECT_EQ(from_memory.error, from_file.error);
    EXPECT_EQ(from_memory.version, from_file.version);
    EXPECT_EQ(from_memory.rows_checked, from_file.rows_checked);
    EXPECT_EQ(from_memory.failed_row, from_file.failed_row);
    EXPECT_EQ(from_memory.bytes_taken, from_file.bytes_taken);
    // The whole buffer is compared, so the part beyond the last byte taken has to be equal in both
    // reports too.
    EXPECT_EQ(std::memcmp(from_memory.bytes, from_file.bytes, sizeof from_file.bytes), 0);
    // Rows that were not reached are compared as well, so their outcomes must have the same
    // starting values from either source.
    for (int16_t i = 0; i < profile_row_count; ++i) {
      const RowOutcome& a = from_memory.rows[i];
      const RowOutcome& b = from_file.rows[i];
      EXPECT_TRUE(a.whole == b.whole && a.replaced == b.replaced && a.file_value == b.file_value &&
                  a.checked_value == b.checked_value)
          << "row " << i;
    }
  }
}

TEST_F(ReaderTest, ReadFixedTextLeavesTheBufferAloneWhenCut) {
  write_file("T", Bytes{'A', 'B'});
  ProfileFile f{::open("T", O_RDONLY)};
  char buffer[5] = "WXYZ";
  // Three bytes are asked for and the file has two: the text goes into the buffer once it is
  // complete, not piece by piece.
  EXPECT_EQ(read_fixed_text(buffer, 3, f), -1);
  EXPECT_STREQ(buffer, "WXYZ");
  ::close(f.fd);

  write_file("T", Bytes{'A', 0, 'Q', 'R'});
  f.fd = ::open("T", O_RDONLY);
  // The zero ends the text after A; Q and R are read but dropped. Size 4 means three characters
  // and a closing zero, so two spaces fill it up.
  EXPECT_EQ(read_fixed_text(buffer, 4, f), 1);
  EXPECT_STREQ(buffer, "A  ");
  ::close(f.fd);
}

// The setup program is never held up by a FIFO named OV5.PRO, with a writer
// that sends nothing or with none: it is a profile that cannot be read.
TEST_F(ReaderTest, AFifoAtStartUpIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo("OV5.PRO", 0644), 0);
  for (const bool writer : {false, true}) {
    SCOPED_TRACE(writer ? "a silent writer" : "no writer");
    // Opening a FIFO for reading and writing does not wait for a partner on Linux, and it makes
    // this process the writer that sends nothing. Without it the FIFO has no writer, where a plain
    // open for reading would block.
    const int held = writer ? ::open("OV5.PRO", O_RDWR | O_NONBLOCK) : -1;
    profile = Profile{};
    EXPECT_EQ(read_start_profile(), ProfileLoad::Failed);
    // Refusing the FIFO must also leave the defaults as they were, with no item half read.
    EXPECT_EQ(image_of(profile), image_of(Profile{}));
    if (held >= 0) ::close(held);
  }
}

}  // namespace
