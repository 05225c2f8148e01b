// The profile writer: the 467-byte layout against its offsets, and a save
// that, broken at any step, leaves the previous "OV5.PRO" byte for byte as
// it was, says so, and leaves no stray file; links, permission bits and
// read-only places as the user set them up.
#include "profile/writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "profile/file_io.h"
#include "profile/reader.h"
#include "profile_fixture.h"
#include "shell/shell.h"

namespace {

using profile_io::Step;

constexpr char io_error_cause[] = "cannot save OV5.PRO: Input/output error";
constexpr char denied_cause[] = "cannot save OV5.PRO: Permission denied";

using Names = std::vector<std::string>;

struct SaveResult {
  int16_t result;
  std::string out;  // what went to standard output
};

SaveResult save_capturing_stdout() {
  testing::internal::CaptureStdout();
  const int16_t result = save_profile();
  return {result, testing::internal::GetCapturedStdout()};
}

class WriterTest : public ProfileTest {
 protected:
  // The profile on disk before a save: a 5.00 file, so that old and new
  // differ in length as well as in content.
  Bytes old_file() {
    Profile old;
    old.sound = 0;
    old.page_width = 132;
    Bytes bytes = image_of(old);
    bytes.resize(213);
    put_tag(bytes, "OV 5.00");
    return bytes;
  }

  // A profile that differs from the built-in defaults, being saved.
  void change_profile() {
    profile.pad_char = '*';
    profile.color_title = 0x1E;
    std::strcpy(profile.modem_init, "AT&F");
  }
};

TEST_F(WriterTest, LayoutMatchesTheOffsetsByteForByte) {
  struct NumberAt {
    size_t offset;
    int16_t Profile::*field;
  } numbers[] = {
      {10, &Profile::sound},
      {12, &Profile::display_speed},
      {14, &Profile::snow_check},
      {16, &Profile::border_type},
      {18, &Profile::auto_enter},
      {20, &Profile::pad_char},
      {22, &Profile::date_format},
      {24, &Profile::money_sign},
      {26, &Profile::block_exit_key},
      {28, &Profile::equal_search},
      {30, &Profile::monitor_type},
      {32, &Profile::color_general},
      {34, &Profile::color_general_hi},
      {36, &Profile::color_main_menu},
      {38, &Profile::color_main_menu_hi},
      {40, &Profile::color_sub_menu},
      {42, &Profile::color_sub_menu_hi},
      {44, &Profile::color_input},
      {46, &Profile::color_field},
      {48, &Profile::color_error},
      {50, &Profile::color_title},
      {52, &Profile::color_plus},
      {54, &Profile::color_help},
      {56, &Profile::color_help_hi},
      {58, &Profile::color_exit},
      {60, &Profile::color_shadow},
      {139, &Profile::clear_buffer_every},
      {141, &Profile::report_disk_space},
      {143, &Profile::labels_across},
      {145, &Profile::label_vertical_spacing},
      {147, &Profile::label_lines},
      {149, &Profile::label_horizontal_spacing},
      {151, &Profile::label_line_chars},
      {153, &Profile::label_tab},
      {155, &Profile::labels_per_record},
      {157, &Profile::label_remove_blanks},
      {159, &Profile::subtotal_single},
      {161, &Profile::use_linefeeds},
      {163, &Profile::use_formfeeds},
      {165, &Profile::page_width},
      {167, &Profile::report_left_margin},
      {169, &Profile::page_length},
      {171, &Profile::lines_per_page},
      {173, &Profile::report_top_margin},
      {175, &Profile::zeros_as_blanks},
      {177, &Profile::parenthesize_negatives},
      {183, &Profile::use_commas},
      {185, &Profile::title_position},
      {187, &Profile::heading_position},
      {189, &Profile::footer_position},
      {191, &Profile::report_remove_blanks},
      {193, &Profile::report_pause},
      {195, &Profile::report_output},
      {197, &Profile::letter_text_width},
      {199, &Profile::letter_paper_length},
      {201, &Profile::letter_text_lines},
      {203, &Profile::letter_top_margin},
      {205, &Profile::letter_left_margin},
      {207, &Profile::letter_formfeeds},
      {209, &Profile::letter_pause},
      {211, &Profile::letter_output},
      {213, &Profile::check_printer},
      {215, &Profile::file_locking},
      {217, &Profile::modem_port},
      {463, &Profile::long_distance_1},
      {465, &Profile::auto_fast_index},
  };
  struct TextAt {
    size_t offset, size;
    char* (*field)(Profile&);
  } texts[] = {
      {62, 3, [](Profile& p) { return p.data_drive; }},
      {65, 65, [](Profile& p) { return p.data_path; }},
      {130, 9, [](Profile& p) { return p.startup_database; }},
      {280, 61, [](Profile& p) { return p.modem_init; }},
      {341, 61, [](Profile& p) { return p.modem_predial; }},
      {402, 61, [](Profile& p) { return p.modem_hangup; }},
  };

  // Every value distinct, out of range and with a high byte, since nothing
  // is checked on the way out; every text buffer full of its own bytes.
  Profile p;
  int16_t value = 0x1200;
  for (const NumberAt& n : numbers) p.*n.field = ++value;
  p.negative_brackets = {0x2201, 0x2202};
  for (const TextAt& t : texts) {
    char* buffer = t.field(p);
    for (size_t i = 0; i < t.size; ++i) buffer[i] = static_cast<char>('A' + (t.offset + i) % 26);
    buffer[1] = 0;  // the bytes behind the zero go out as well
  }
  std::strcpy(p.modem_init, "\x01\xFF");  // a reserved-text look-alike must not leak

  profile = p;
  ASSERT_EQ(save_profile(), 0);
  const Bytes file = read_file("OV5.PRO");
  ASSERT_EQ(file.size(), 467u);

  const Bytes header = {0x4F, 0x56, 0x20, 0x35, 0x2E, 0x31, 0x41, 0x20, 0x1A, 0x00};
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 10), header);
  value = 0x1200;
  for (const NumberAt& n : numbers) EXPECT_EQ(get16(file, n.offset), ++value) << n.offset;
  EXPECT_EQ(get16(file, 179), 0x2201);
  EXPECT_EQ(get16(file, 181), 0x2202);
  for (const TextAt& t : texts)
    EXPECT_EQ(std::memcmp(file.data() + t.offset, t.field(p), t.size), 0) << t.offset;
  for (size_t i = 219; i <= 278; ++i) EXPECT_EQ(file[i], ' ') << i;
  EXPECT_EQ(file[279], 0);
  EXPECT_EQ(image_of(p), file);
}

TEST_F(WriterTest, DefaultsAreWrittenAsTheyStandAndReadBackChecked) {
  ASSERT_EQ(save_profile(), 0);
  Bytes file = read_file("OV5.PRO");
  EXPECT_EQ(file, image_of(Profile{}));
  EXPECT_EQ(get16(file, 24), 36);  // money_sign

  // Unchecked on the way out; the reader's checks apply on the way in.
  profile.page_length = 120;
  profile.monitor_type = 1;
  profile.border_type = 2;
  profile.color_title = 200;
  const Bytes before = image_of(profile);
  ASSERT_EQ(save_profile(), 0);
  EXPECT_EQ(image_of(profile), before);  // saving changes nothing
  file = read_file("OV5.PRO");
  EXPECT_EQ(get16(file, 169), 120);
  EXPECT_EQ(get16(file, 16), 2);
  EXPECT_EQ(get16(file, 50), 200);
  profile = Profile{};
  ASSERT_EQ(load_profile(), 0);
  EXPECT_EQ(profile.page_length, 66);
  EXPECT_EQ(profile.border_type, 0);
  EXPECT_EQ(profile.color_title, 15);
}

TEST_F(WriterTest, AnOlderProfileIsSavedAs51AWithTheDefaultsItLacked) {
  write_file("OV5.PRO", old_file());
  ASSERT_EQ(load_profile(), 0);
  ASSERT_EQ(save_profile(), 0);
  const Bytes file = read_file("OV5.PRO");
  ASSERT_EQ(file.size(), 467u);
  EXPECT_EQ(std::memcmp(file.data(), "OV 5.1A ", 8), 0);
  EXPECT_EQ(get16(file, 10), 0);
  EXPECT_EQ(get16(file, 165), 132);
  const Bytes defaults = image_of(Profile{});
  EXPECT_TRUE(std::equal(file.begin() + 213, file.end(), defaults.begin() + 213));
}

// What a save broken at one call must do: either go through whole (for the
// steps that have a way round) or fail, say so, and leave the old file.
struct Expectation {
  Step step;
  int call;
};

// The calls whose failure a save gets round: the owner of the new file
// (only root can give it away), the second name of the old file (only
// needed should the last flush fail), the closing of descriptors that were
// only read or whose data is flushed, and a directory that takes no new
// file, where the old file is rewritten in place.
bool save_goes_through(Step step, int call, bool in_place) {
  switch (step) {
    case Step::SetOwner:
    case Step::Link:
    case Step::Remove:
    case Step::OpenDirectory:
    case Step::Create:
      return true;
    case Step::Close:
      return in_place || call > 1;
    default:
      return false;
  }
}

void expect_directory(const Names& expected) {
  EXPECT_EQ(directory_entries(), expected);
}

TEST_F(WriterTest, EveryFailurePointLeavesThePreviousProfileIntact) {
  const Bytes old = old_file();
  change_profile();
  const Bytes fresh = image_of(profile);
  const Bytes profile_before = image_of(profile);

  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "beside");
    // The directory refusing a new file sends the save to the old one.
    const auto arm_base = [&] {
      profile_io::clear_faults();
      if (in_place) profile_io::fail_call(Step::Create, 1, EACCES);
    };
    write_file("OV5.PRO", old, 0640);
    arm_base();
    ASSERT_EQ(save_profile(), 0);
    ASSERT_EQ(read_file("OV5.PRO"), fresh);
    int counts[profile_io::step_count];
    for (int s = 0; s < profile_io::step_count; ++s) counts[s] = profile_io::call_count(Step(s));
    EXPECT_EQ(counts[int(Step::Write)], in_place ? 1 : 76);

    for (int s = 0; s < profile_io::step_count; ++s) {
      const auto step = static_cast<Step>(s);
      for (int call = 1; call <= counts[s]; ++call) {
        if (in_place && step == Step::Create) continue;
        SCOPED_TRACE(std::string(profile_io::step_name(step)) + " call " + std::to_string(call));
        write_file("OV5.PRO", old, 0640);
        arm_base();
        profile_io::fail_call(step, call, EIO);
        const SaveResult saved = save_capturing_stdout();

        EXPECT_EQ(mode_of("OV5.PRO"), 0640u);
        EXPECT_EQ(image_of(profile), profile_before);
        if (save_goes_through(step, call, in_place)) {
          EXPECT_EQ(saved.result, 0);
          EXPECT_EQ(saved.out, "");
          EXPECT_EQ(read_file("OV5.PRO"), fresh);
          if (step == Step::Remove) {
            // The old profile's second name could not be removed: it is
            // left holding the old profile, which is better than nothing.
            const Names names = directory_entries();
            ASSERT_EQ(names.size(), 2u);
            EXPECT_EQ(read_file(names[1].c_str()), old);  // behind "OV5.PRO" in order
            ::unlink(names[1].c_str());
          }
        } else {
          EXPECT_EQ(saved.result, -1);
          EXPECT_EQ(saved.out, "error message");
          EXPECT_STREQ(save_error(), io_error_cause);
          EXPECT_EQ(read_file("OV5.PRO"), old);
        }
        expect_directory({"OV5.PRO"});
      }
    }
  }
}

TEST_F(WriterTest, EveryFailurePointOfAFirstSaveLeavesNoFile) {
  change_profile();
  ASSERT_EQ(save_profile(), 0);
  int counts[profile_io::step_count];
  for (int s = 0; s < profile_io::step_count; ++s) counts[s] = profile_io::call_count(Step(s));
  ::unlink("OV5.PRO");

  for (int s = 0; s < profile_io::step_count; ++s) {
    const auto step = static_cast<Step>(s);
    for (int call = 1; call <= counts[s]; ++call) {
      SCOPED_TRACE(std::string(profile_io::step_name(step)) + " call " + std::to_string(call));
      profile_io::clear_faults();
      profile_io::fail_call(step, call, EIO);
      const SaveResult saved = save_capturing_stdout();
      if (step == Step::Close && call > 1) {
        EXPECT_EQ(saved.result, 0);  // the directory's descriptor
        ::unlink("OV5.PRO");
        continue;
      }
      EXPECT_EQ(saved.result, -1);
      EXPECT_EQ(saved.out, "error message");
      EXPECT_STREQ(save_error(), io_error_cause);
      expect_directory({});
    }
  }
}

TEST_F(WriterTest, ShortAndInterruptedWritesStillWriteEverything) {
  change_profile();
  for (const bool in_place : {false, true}) {
    for (const int error : {0, EINTR}) {
      for (int call = 1; call <= 76; call += 15) {
        SCOPED_TRACE(std::to_string(in_place) + " " + std::to_string(error) + " " +
                     std::to_string(call));
        write_file("OV5.PRO", old_file());
        profile_io::clear_faults();
        if (in_place) profile_io::fail_call(Step::Create, 1, EACCES);
        profile_io::fail_call(Step::Write, call, error);
        profile_io::fail_call(Step::Write, call + 1, error);
        EXPECT_EQ(save_profile(), 0);
        EXPECT_EQ(read_file("OV5.PRO"), image_of(profile));
        expect_directory({"OV5.PRO"});
      }
    }
  }
}

TEST_F(WriterTest, LastFlushFailingWithoutHardLinksStillReports) {
  // Without a second name for the old file there is no way back once the
  // rename is made; the save must at least not claim success.
  write_file("OV5.PRO", old_file());
  change_profile();
  profile_io::fail_call(Step::Link, 1, EPERM);
  profile_io::fail_call(Step::FlushDirectory, 1, EIO);
  const SaveResult saved = save_capturing_stdout();
  EXPECT_EQ(saved.result, -1);
  EXPECT_EQ(saved.out, "error message");
  EXPECT_EQ(read_file("OV5.PRO"), image_of(profile));  // whole and flushed
  expect_directory({"OV5.PRO"});
}

TEST_F(WriterTest, DirectoryThatCannotBeFlushedIsNoFailure) {
  write_file("OV5.PRO", old_file());
  profile_io::fail_call(Step::FlushDirectory, 1, EINVAL);
  EXPECT_EQ(save_profile(), 0);
  EXPECT_EQ(read_file("OV5.PRO"), image_of(profile));
  expect_directory({"OV5.PRO"});
}

TEST_F(WriterTest, SymbolicLinksStayLinks) {
  ASSERT_EQ(::mkdir("real", 0755), 0);
  ASSERT_EQ(::mkdir("other", 0755), 0);
  write_file("real/profile.dat", old_file(), 0600);
  ASSERT_EQ(::symlink("real/profile.dat", "hop"), 0);
  ASSERT_EQ(::symlink("hop", "OV5.PRO"), 0);
  const std::string absolute = directory + "/other/new.pro";
  ASSERT_EQ(::symlink(absolute.c_str(), "other/dangling"), 0);
  change_profile();

  ASSERT_EQ(save_profile(), 0);
  char target[256] = {};
  ASSERT_GT(::readlink("OV5.PRO", target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "hop");
  EXPECT_EQ(read_file("real/profile.dat"), image_of(profile));
  EXPECT_EQ(mode_of("real/profile.dat"), 0600u);
  expect_directory({"OV5.PRO", "hop", "other", "real"});
  EXPECT_EQ(directory_entries("real"), Names{"profile.dat"});

  // A link to a file not there yet gets the file, in the link's target's
  // directory; the link stays.
  ASSERT_EQ(::unlink("OV5.PRO"), 0);
  ASSERT_EQ(::symlink("other/dangling", "OV5.PRO"), 0);
  ASSERT_EQ(save_profile(), 0);
  EXPECT_EQ(read_file("other/new.pro"), image_of(profile));
  EXPECT_EQ(directory_entries("other"), (Names{"dangling", "new.pro"}));
}

TEST_F(WriterTest, PermissionBitsAreKeptAndNewFilesFollowTheUmask) {
  struct Case {
    bool exists;
    mode_t old_mode, umask_bits, expected;
  } cases[] = {
      {true, 0600, 022, 0600}, {true, 0664, 077, 0664}, {false, 0, 022, 0644},
      {false, 0, 027, 0640},   {false, 0, 0, 0666},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ::unlink("OV5.PRO");
    if (c.exists) write_file("OV5.PRO", old_file(), c.old_mode);
    const mode_t saved_umask = ::umask(c.umask_bits);
    EXPECT_EQ(save_profile(), 0);
    ::umask(saved_umask);
    EXPECT_EQ(mode_of("OV5.PRO"), c.expected);
  }
}

TEST_F(WriterTest, ReadOnlyProfileIsRefusedAndKept) {
  if (!become_ordinary_user()) return;
  const Bytes old = old_file();
  write_file("OV5.PRO", old, 0444);
  const SaveResult saved = save_capturing_stdout();
  EXPECT_EQ(saved.result, -1);
  EXPECT_EQ(saved.out, "error message");
  EXPECT_STREQ(save_error(), denied_cause);
  EXPECT_EQ(read_file("OV5.PRO"), old);
  expect_directory({"OV5.PRO"});
}

TEST_F(WriterTest, ReadOnlyDirectoryRewritesAWritableProfileInPlace) {
  if (!become_ordinary_user()) return;
  struct Case {
    const char* name;
    Bytes old;
  } cases[] = {
      {"shorter", old_file()},
      {"longer", Bytes(600, 'x')},
  };
  change_profile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::chmod(".", 0755), 0);
    write_file("OV5.PRO", c.old, 0640);
    struct stat before {};
    ASSERT_EQ(::stat("OV5.PRO", &before), 0);
    ASSERT_EQ(::chmod(".", 0555), 0);

    EXPECT_EQ(save_profile(), 0);
    EXPECT_EQ(read_file("OV5.PRO"), image_of(profile));
    struct stat after {};
    ASSERT_EQ(::stat("OV5.PRO", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    expect_directory({"OV5.PRO"});
  }
}

TEST_F(WriterTest, ReadOnlyDirectoryWithoutProfileIsReported) {
  if (!become_ordinary_user()) return;
  ASSERT_EQ(::chmod(".", 0555), 0);
  const SaveResult saved = save_capturing_stdout();
  EXPECT_EQ(saved.result, -1);
  EXPECT_EQ(saved.out, "error message");
  EXPECT_STREQ(save_error(), denied_cause);
  expect_directory({});
}

TEST_F(WriterTest, SomethingOtherThanAFileIsNeverReplaced) {
  ASSERT_EQ(::mkdir("OV5.PRO", 0755), 0);
  EXPECT_EQ(save_capturing_stdout().result, -1);
  EXPECT_STREQ(save_error(), "cannot save OV5.PRO: Is a directory");
  ASSERT_EQ(::rmdir("OV5.PRO"), 0);

  ASSERT_EQ(::mkfifo("OV5.PRO", 0644), 0);
  EXPECT_EQ(save_capturing_stdout().result, -1);
  EXPECT_STREQ(save_error(), "cannot save OV5.PRO: Not a regular file");
  expect_directory({"OV5.PRO"});

  ASSERT_EQ(::unlink("OV5.PRO"), 0);
  ASSERT_EQ(::symlink("OV5.PRO", "OV5.PRO"), 0);
  EXPECT_EQ(save_capturing_stdout().result, -1);
  EXPECT_STREQ(save_error(), "cannot save OV5.PRO: Too many levels of symbolic links");
}

}  // namespace
