// The profile writer: the 467-byte layout against its offsets, and a save
// that, broken at any step, leaves the previous "OV5.PRO" byte for byte as
// it was, says so, and leaves no stray file; links, permission bits and
// read-only places as the user set them up.
#include "profile/writer.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "profile/file_io.h"
#include "profile/reader.h"
#include "shell/shell.h"
#include "support/power_on.h"
#include "support/profile_fixture.h"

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

  static ino_t inode_of(const char* name) {
    struct stat info {};
    EXPECT_EQ(::stat(name, &info), 0);
    return info.st_ino;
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

// The calls whose failure a save gets round: the listing of the directory
// for earlier saves' leftovers; anything the new file cannot be given of the
// old one's (owner, mode, access list, attributes, or the look that checks
// them, the fourth look at a file after the walk's two at the name and the
// old file's): the
// old file is then rewritten in place; the locks that mark a save's files as
// live; the second name of the old file (only needed should the last flush
// fail); the directory's opening for that flush (one that cannot be opened
// is not flushed); the closing of descriptors that were only read or whose
// data is flushed; a directory without unnamed files (a named one is made)
// and a directory that takes no new file, where the old file is rewritten
// in place.
bool save_goes_through(Step step, int call, bool in_place) {
  switch (step) {
    case Step::List:
    case Step::SetOwner:
    case Step::SetMode:
    case Step::CopyAccess:
    case Step::CopyAttributes:
    case Step::Lock:
    case Step::Link:
    case Step::Remove:
    case Step::OpenDirectory:
    case Step::CreateUnnamed:
    case Step::Create:
      return true;
    case Step::Inspect:
      // The walk's two looks, the file system's, then the old file's.
      return call > 4;
    case Step::Close:
      // The second is the new file's, after the descriptor of the kernel's
      // own walk to the old one.
      return in_place || call != 2;
    default:
      return false;
  }
}

// The ways a save can go, each reached by refused calls.
enum class Way { Unnamed, Named, InPlace };

const char* way_name(Way way) {
  switch (way) {
    case Way::Unnamed:
      return "unnamed new file";
    case Way::Named:
      return "named new file";
    case Way::InPlace:
      return "in place";
  }
  return "";
}

// What makes a save go that way: a directory without unnamed files, and one
// that takes no new file at all.
std::vector<Step> base_faults(Way way) {
  switch (way) {
    case Way::Unnamed:
      return {};
    case Way::Named:
      return {Step::CreateUnnamed};
    case Way::InPlace:
      return {Step::CreateUnnamed, Step::Create};
  }
  return {};
}

void arm(const std::vector<Step>& base) {
  profile_io::clear_faults();
  for (const Step step : base)
    profile_io::fail_call(step, 1, step == Step::Create ? EACCES : EOPNOTSUPP);
}

bool is_base(const std::vector<Step>& base, Step step) {
  return std::find(base.begin(), base.end(), step) != base.end();
}

void expect_directory(const Names& expected) {
  EXPECT_EQ(directory_entries(), expected);
}

TEST_F(WriterTest, EveryFailurePointLeavesThePreviousProfileIntact) {
  const Bytes old = old_file();
  change_profile();
  const Bytes fresh = image_of(profile);
  const Bytes profile_before = image_of(profile);

  // Beside the old file, unnamed; beside it, named, where the directory has
  // no unnamed files; and in place, where it takes no new file at all.
  int faults = 0, saved_anyway = 0;
  for (const Way way : {Way::Unnamed, Way::Named, Way::InPlace}) {
    SCOPED_TRACE(way_name(way));
    const bool in_place = way == Way::InPlace;
    const std::vector<Step> base = base_faults(way);
    write_file("OV5.PRO", old, 0640);
    arm(base);
    ASSERT_EQ(save_profile(), 0);
    ASSERT_EQ(read_file("OV5.PRO"), fresh);
    EXPECT_STREQ(save_leftover(), "");
    int counts[profile_io::step_count];
    for (int s = 0; s < profile_io::step_count; ++s) counts[s] = profile_io::call_count(Step(s));
    EXPECT_EQ(counts[int(Step::Write)], in_place ? 1 : 76);

    for (int s = 0; s < profile_io::step_count; ++s) {
      const auto step = static_cast<Step>(s);
      for (int call = 1; call <= counts[s]; ++call) {
        if (is_base(base, step)) continue;
        SCOPED_TRACE(std::string(profile_io::step_name(step)) + " call " + std::to_string(call));
        write_file("OV5.PRO", old, 0640);
        arm(base);
        profile_io::fail_call(step, call, EIO);
        const SaveResult saved = save_capturing_stdout();
        ++faults;

        EXPECT_EQ(mode_of("OV5.PRO"), 0640u);
        EXPECT_EQ(image_of(profile), profile_before);
        if (save_goes_through(step, call, in_place)) {
          ++saved_anyway;
          EXPECT_EQ(saved.result, 0);
          EXPECT_EQ(saved.out, "");
          EXPECT_EQ(read_file("OV5.PRO"), fresh);
          if (step == Step::Remove) {
            // The old profile's second name could not be removed: it is
            // left holding the old profile, which is better than nothing.
            const Names names = directory_entries();
            ASSERT_EQ(names.size(), 2u);
            EXPECT_EQ(read_file(names[1].c_str()), old);  // behind "OV5.PRO" in order
            EXPECT_EQ(save_leftover(), names[1]);
            EXPECT_EQ(save_leftover_error(), EIO);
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
  std::printf("EIO walk over a profile: %d injected faults, %d saves went through, %d refused\n",
              faults, saved_anyway, faults - saved_anyway);
}

TEST_F(WriterTest, EveryFailurePointOfAFirstSaveLeavesNoFile) {
  change_profile();
  int faults = 0;
  for (const Way way : {Way::Unnamed, Way::Named}) {
    SCOPED_TRACE(way_name(way));
    const std::vector<Step> base = base_faults(way);
    arm(base);
    ASSERT_EQ(save_profile(), 0);
    int counts[profile_io::step_count];
    for (int s = 0; s < profile_io::step_count; ++s) counts[s] = profile_io::call_count(Step(s));
    ::unlink("OV5.PRO");

    for (int s = 0; s < profile_io::step_count; ++s) {
      const auto step = static_cast<Step>(s);
      for (int call = 1; call <= counts[s]; ++call) {
        if (is_base(base, step)) continue;
        SCOPED_TRACE(std::string(profile_io::step_name(step)) + " call " + std::to_string(call));
        arm(base);
        profile_io::fail_call(step, call, EIO);
        const SaveResult saved = save_capturing_stdout();
        ++faults;
        // The directory's descriptors; a directory that cannot be listed,
        // opened for its flush, or takes no unnamed file; the new file's
        // mark as a live save's.
        if ((step == Step::Close && call > 1) || step == Step::List ||
            step == Step::OpenDirectory || step == Step::CreateUnnamed || step == Step::Lock) {
          EXPECT_EQ(saved.result, 0);
          EXPECT_EQ(read_file("OV5.PRO"), image_of(profile));
          ::unlink("OV5.PRO");
          expect_directory({});
          continue;
        }
        EXPECT_EQ(saved.result, -1);
        EXPECT_EQ(saved.out, "error message");
        EXPECT_STREQ(save_error(), io_error_cause);
        expect_directory({});
      }
    }
  }
  std::printf("EIO walk over a first save: %d injected faults\n", faults);
}

TEST_F(WriterTest, ShortAndInterruptedWritesStillWriteEverything) {
  change_profile();
  for (const bool in_place : {false, true}) {
    for (const int error : {0, EINTR}) {
      for (int call = 1; call <= 76; call += 15) {
        SCOPED_TRACE(std::to_string(in_place) + " " + std::to_string(error) + " " +
                     std::to_string(call));
        write_file("OV5.PRO", old_file());
        arm(base_faults(in_place ? Way::InPlace : Way::Unnamed));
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

// What a user's start-up read and save through "OV5.PRO" in the current
// directory came to, in words: the read, the save's result and its cause.
std::string read_and_save() {
  power_on();
  const ProfileLoad load = read_start_profile();
  const char* read = load == ProfileLoad::Read          ? "read"
                     : load == ProfileLoad::Missing     ? "missing"
                     : load == ProfileLoad::LinkRefused ? "refused"
                                                        : "failed";
  std::string words = std::string(read) + ", ";
  if (save_profile_file("OV5.PRO") == 0) return words + "saved";
  return words + save_error();
}

TEST_F(WriterTest, ALinkAnotherUserMadeInASharedDirectoryIsNeverFollowed) {
  // User A's own file, in A's directory; shared directories of every kind
  // beside it, where a link to that file is made by one user and followed
  // (or not) by another, as the kernel's protected-symlinks rule has it,
  // whatever fs.protected_symlinks says on this machine.
  if (!can_change_users()) return;
  ASSERT_EQ(::chmod(".", 0755), 0);
  ASSERT_EQ(::mkdir("home-a", 0755), 0);
  ASSERT_EQ(::chown("home-a", user_a, user_a), 0);
  const Bytes text = {'A', '\'', 's', '\n'};
  const std::string refused =
      "refused, cannot save OV5.PRO: a link another user made in a shared directory; not "
      "followed";
  struct Case {
    const char* name;
    mode_t mode;       // of the shared directory
    uid_t owner;       // of the shared directory
    uid_t link_owner;  // who made the link
    uid_t saver;       // who saves through it
    bool target_there;
    const char* outcome;
  } cases[] = {
      {"another user's link in a sticky directory for all", 01777, 0, user_b, user_a, true, ""},
      {"the same, to a file not there yet", 01777, 0, user_b, user_a, false, ""},
      {"the same, saved by root", 01777, 0, user_b, 0, true, ""},
      {"the user's own link there", 01777, 0, user_a, user_a, true, "failed, saved"},
      {"the user's own link to a file not there yet", 01777, 0, user_a, user_a, false,
       "missing, saved"},
      {"a link of the directory's owner", 01777, user_b, user_b, user_a, true, "failed, saved"},
      {"another user's link where not everyone may write", 01775, 0, user_b, user_a, true,
       "failed, saved"},
      {"another user's link in a directory that is not sticky", 0777, 0, user_b, user_a, true,
       "failed, saved"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shared = "shared-" + std::to_string(++n);
    const std::string target = "home-a/file-" + std::to_string(n);
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    // B's group, so that B may make the link where others may not.
    ASSERT_EQ(::chown(shared.c_str(), c.owner, user_b), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.mode), 0);
    if (c.target_there) {
      write_file(target.c_str(), text, 0644);
      ASSERT_EQ(::chown(target.c_str(), user_a, user_a), 0);
    }
    const std::string link = shared + "/OV5.PRO";
    const std::string to = "../" + target;
    ASSERT_EQ(
        as_user(c.link_owner, [&] { return std::to_string(::symlink(to.c_str(), link.c_str())); }),
        "0");

    const std::string outcome = as_user(c.saver, [&] {
      return ::chdir(shared.c_str()) == 0 ? read_and_save() : std::string("no directory");
    });
    const bool followed = c.outcome[0] != 0;
    EXPECT_EQ(outcome, followed ? c.outcome : refused);
    char held[64] = {};
    EXPECT_GT(::readlink(link.c_str(), held, sizeof held - 1), 0) << "the link stays a link";
    EXPECT_EQ(std::string(held), to);
    if (followed) {
      EXPECT_EQ(read_file(target.c_str()).size(), 467u);
    } else if (c.target_there) {
      EXPECT_EQ(read_file(target.c_str()), text);
    } else {
      EXPECT_FALSE(file_exists(target.c_str()));
    }
  }

  // On the way, not at the end: A's own link leads through a directory
  // link that B made in the sticky directory.
  ASSERT_EQ(::mkdir("shared", 01777), 0);
  ASSERT_EQ(::chmod("shared", 01777), 0);
  ASSERT_EQ(as_user(user_b, [] { return std::to_string(::symlink("../home-a", "shared/a")); }),
            "0");
  ASSERT_EQ(::mkdir("mine", 0755), 0);
  ASSERT_EQ(::chown("mine", user_a, user_a), 0);
  const std::string outcome = as_user(user_a, [] {
    if (::symlink("../shared/a/file-1", "mine/OV5.PRO") != 0 || ::chdir("mine") != 0)
      return std::string("no link");
    return read_and_save();
  });
  EXPECT_EQ(outcome, refused);
  EXPECT_EQ(read_file("home-a/file-1"), text);
}

TEST_F(WriterTest, PermissionBitsAreKeptAndNewFilesFollowTheUmask) {
  // The set-ID and sticky bits are the file's as much as the others; a
  // replacement that lost them would fall back to a rewrite in place, so the
  // new file is looked for as well.
  struct Case {
    bool exists;
    mode_t old_mode, umask_bits, expected;
  } cases[] = {
      {true, 0600, 022, 0600},   {true, 0664, 077, 0664},   {true, 02640, 022, 02640},
      {true, 01644, 022, 01644}, {true, 06750, 077, 06750}, {false, 0, 022, 0644},
      {false, 0, 027, 0640},     {false, 0, 0, 0666},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.old_mode) + " " + std::to_string(c.expected));
    ::unlink("OV5.PRO");
    if (c.exists) write_file("OV5.PRO", old_file(), c.old_mode);
    const ino_t before = c.exists ? inode_of("OV5.PRO") : 0;
    const mode_t saved_umask = ::umask(c.umask_bits);
    EXPECT_EQ(save_profile(), 0);
    ::umask(saved_umask);
    EXPECT_EQ(mode_of("OV5.PRO"), c.expected);
    if (c.exists) {
      EXPECT_NE(inode_of("OV5.PRO"), before) << "rewritten in place";
    }
  }
}

// The access control list of a file as text, "" when it has none beyond
// its mode.
std::string access_list_of(const char* name) {
  const acl_t list = ::acl_get_file(name, ACL_TYPE_ACCESS);
  if (list == nullptr) return "";
  char* text = ::acl_to_any_text(list, nullptr, ',', 0);
  std::string words = text != nullptr ? text : "";
  ::acl_free(text);
  ::acl_free(list);
  return words;
}

std::string attribute_of(const char* name, const char* attribute) {
  char value[256];
  const ssize_t n = ::getxattr(name, attribute, value, sizeof value);
  return n < 0 ? "" : std::string(value, static_cast<size_t>(n));
}

TEST_F(WriterTest, EverythingTheFileCarriesIsKept) {
  // Mode 0640 with one more user who may write and a note of the user's:
  // the group may read only, though the mask that stat shows as the group's
  // bits says rw.
  constexpr char list[] = "user::rw-,user:4444:rw-,group::r--,mask::rw-,other::---";
  const Bytes old = old_file();
  change_profile();
  struct Case {
    const char* name;
    std::vector<Step> refused;  // what makes the save go its way
    bool replaced;
  } cases[] = {
      {"unnamed new file", {}, true},
      {"named new file", {Step::CreateUnnamed}, true},
      {"the list cannot be given", {Step::CopyAccess}, false},
      {"the attributes cannot be given", {Step::CopyAttributes}, false},
      {"the mode cannot be given", {Step::SetMode}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("OV5.PRO", old, 0640);
    const acl_t access = ::acl_from_text(list);
    ASSERT_NE(access, nullptr);
    ASSERT_EQ(::acl_set_file("OV5.PRO", ACL_TYPE_ACCESS, access), 0) << std::strerror(errno);
    ::acl_free(access);
    ASSERT_EQ(::setxattr("OV5.PRO", "user.note", "kept", 4, 0), 0) << std::strerror(errno);
    const std::string list_before = access_list_of("OV5.PRO");
    ASSERT_NE(list_before.find("user:4444:rw-"), std::string::npos) << list_before;
    const ino_t before = inode_of("OV5.PRO");
    profile_io::clear_faults();
    for (const Step step : c.refused) profile_io::fail_call(step, 1, EOPNOTSUPP);

    ASSERT_EQ(save_profile(), 0);
    EXPECT_EQ(read_file("OV5.PRO"), image_of(profile));
    EXPECT_EQ(inode_of("OV5.PRO") != before, c.replaced);
    EXPECT_EQ(access_list_of("OV5.PRO"), list_before);
    EXPECT_EQ(attribute_of("OV5.PRO", "user.note"), "kept");
    EXPECT_EQ(mode_of("OV5.PRO"), 0660u);  // the mask in the group's place, as before
    expect_directory({"OV5.PRO"});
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

TEST_F(WriterTest, AFailedRewriteInPlaceBringsBackALongerFileWhole) {
  // A profile with bytes behind its last item (a DOS copy padded to its
  // block) is read as any other. A rewrite in place cuts it to the new
  // length first, so that no kill leaves new bytes with the old tail: a
  // failure of the cut gives back every byte; a failure after it gives
  // back every byte a reader takes, the old settings.
  Bytes old = image_of(Profile{});
  old.resize(600, 0x1A);
  change_profile();
  const Bytes cut(old.begin(), old.begin() + 467);
  struct Case {
    Step step;
    int call;
    const Bytes& left;
  } cases[] = {
      {Step::Truncate, 1, old},
      {Step::Flush, 1, cut},
      {Step::Write, 1, cut},
      {Step::Flush, 2, cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(profile_io::step_name(c.step)) + " call " + std::to_string(c.call));
    write_file("OV5.PRO", old, 0640);
    arm(base_faults(Way::InPlace));
    profile_io::fail_call(c.step, c.call, EIO);
    const SaveResult saved = save_capturing_stdout();
    EXPECT_EQ(saved.result, -1);
    EXPECT_STREQ(save_error(), io_error_cause);
    EXPECT_EQ(read_file("OV5.PRO"), c.left);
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

TEST_F(WriterTest, AFirstSaveInADirectoryThatCannotBeReadIsMade) {
  // A drop box (-wx): files can be made and renamed in it, but it cannot be
  // opened to be flushed or listed, which is the kernel's to do there.
  if (!become_ordinary_user()) return;
  ASSERT_EQ(::chmod(".", 0333), 0);
  change_profile();
  const SaveResult saved = save_capturing_stdout();
  EXPECT_EQ(saved.result, 0) << save_error();
  EXPECT_EQ(saved.out, "");
  ASSERT_EQ(::chmod(".", 0755), 0);
  EXPECT_EQ(read_file("OV5.PRO"), image_of(profile));
  expect_directory({"OV5.PRO"});
}

TEST_F(WriterTest, NamesUpToTheLongestTheFileSystemTakesAreSaved) {
  // The save's own second names are cut to fit, on a character's first
  // byte, however long the profile's name is.
  std::string accented;
  while (accented.size() + 2 <= 255) accented += "\xC3\xA9";  // é, two bytes each
  accented += "x";
  const std::string names[] = {std::string(255, 'p'), accented, std::string(230, 'q')};
  change_profile();
  for (const std::string& name : names) {
    for (const Way way : {Way::Unnamed, Way::Named, Way::InPlace}) {
      SCOPED_TRACE(std::to_string(name.size()) + " bytes, " + way_name(way));
      write_file(name.c_str(), old_file(), 0640);
      arm(base_faults(way));
      EXPECT_EQ(save_profile_file(name.c_str()), 0) << save_error();
      EXPECT_EQ(read_file(name.c_str()), image_of(profile));
      expect_directory({name});
      ::unlink(name.c_str());
    }
    // Left behind by a save that could not remove it, its second name is
    // the profile's name cut to a whole character, and fits.
    arm(base_faults(Way::Named));
    profile_io::fail_call(Step::Rename, 1, EIO);
    profile_io::fail_call(Step::Remove, 1, EIO);
    EXPECT_EQ(save_profile_file(name.c_str()), -1);
    const Names left = directory_entries();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_LE(left[0].size(), 255u);
    EXPECT_EQ(left[0].substr(left[0].size() - 13), ".ov5setup-new");
    const std::string kept = left[0].substr(0, left[0].size() - 26);
    EXPECT_EQ(name.compare(0, kept.size(), kept), 0) << kept;
    EXPECT_NE(static_cast<unsigned char>(name[kept.size()]) & 0xC0, 0x80)
        << "cut inside a character";
    ::unlink(left[0].c_str());
  }
}

TEST_F(WriterTest, TheNamesOfASavesFilesCannotBeGuessed) {
  // Names another user could foresee (from the process's number, as they
  // once were) are planted: the save is not stopped by them, and the names
  // it picks share nothing that the next one's could be guessed from.
  const std::string pid = std::to_string(::getpid());
  Names planted;
  for (int n = 0; n < 100; ++n) {
    planted.push_back("OV5.PRO." + pid + "." + std::to_string(n) + ".ov5setup-new");
    write_file(planted.back().c_str(), Bytes(1, 'x'));
  }
  change_profile();
  write_file("OV5.PRO", old_file());
  arm(base_faults(Way::Named));
  ASSERT_EQ(save_profile(), 0) << save_error();
  EXPECT_EQ(read_file("OV5.PRO"), image_of(profile));
  for (const std::string& name : planted) ::unlink(name.c_str());

  // A new file left behind twice, by saves whose rename and every removal
  // fail (and which keep no second name of the old file, which would make
  // the next save a rewrite in place).
  Names left;
  for (int attempt = 0; attempt < 2; ++attempt) {
    arm(base_faults(Way::Named));
    profile_io::fail_call(Step::Link, 1, EIO);
    profile_io::fail_call(Step::Rename, 1, EIO);
    for (int call = 1; call <= 4; ++call) profile_io::fail_call(Step::Remove, call, EIO);
    ASSERT_EQ(save_profile(), -1);
    for (const std::string& name : directory_entries())
      if (name.find(".ov5setup-new") != std::string::npos &&
          std::find(left.begin(), left.end(), name) == left.end())
        left.push_back(name);
  }
  ASSERT_EQ(left.size(), 2u);
  for (const std::string& name : left) {
    SCOPED_TRACE(name);
    ASSERT_EQ(name.size(), sizeof "OV5.PRO.123456789012.ov5setup-new" - 1);
    EXPECT_EQ(name.find(pid), std::string::npos);
  }
  EXPECT_NE(left[0].substr(8, 12), left[1].substr(8, 12));
}

TEST_F(WriterTest, AHugeHardLinkedProfileIsRewrittenWithoutBeingReadWhole) {
  // A terabyte of holes behind the items: rewritten in place (it has a
  // second name), the save takes no more of it than the bytes it covers.
  const Bytes start = image_of(Profile{});
  write_file("OV5.PRO", start, 0640);
  ASSERT_EQ(::truncate("OV5.PRO", off_t{1} << 40), 0) << std::strerror(errno);
  ASSERT_EQ(::link("OV5.PRO", "second-name"), 0);
  change_profile();
  ASSERT_EQ(save_profile(), 0) << save_error();
  EXPECT_EQ(read_file("second-name"), image_of(profile));
  expect_directory({"OV5.PRO", "second-name"});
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

TEST_F(WriterTest, AHardLinkedProfileIsRewrittenForEveryName) {
  const Bytes old = old_file();
  write_file("OV5.PRO", old, 0640);
  ASSERT_EQ(::link("OV5.PRO", "other-name"), 0);
  struct stat before {};
  ASSERT_EQ(::stat("OV5.PRO", &before), 0);
  change_profile();

  ASSERT_EQ(save_profile(), 0);
  EXPECT_EQ(read_file("OV5.PRO"), image_of(profile));
  EXPECT_EQ(read_file("other-name"), image_of(profile));
  struct stat after {};
  ASSERT_EQ(::stat("OV5.PRO", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  expect_directory({"OV5.PRO", "other-name"});

  // Broken at any write, the old bytes come back under both names.
  for (int call = 1; call <= 2; ++call) {
    write_file("OV5.PRO", old, 0640);
    ::unlink("other-name");
    ASSERT_EQ(::link("OV5.PRO", "other-name"), 0);
    profile_io::clear_faults();
    profile_io::fail_call(call == 1 ? Step::Write : Step::Flush, 1, ENOSPC);
    EXPECT_EQ(save_capturing_stdout().result, -1);
    EXPECT_STREQ(save_error(), "cannot save OV5.PRO: No space left on device");
    EXPECT_EQ(read_file("other-name"), old);
    expect_directory({"OV5.PRO", "other-name"});
  }
}

TEST_F(WriterTest, OwnerGroupAndModeOfTheOldFileAreKept) {
  // Root can give the new file the old one's owner: it replaces the old.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  constexpr uid_t other = 65534;
  const Bytes old = old_file();
  write_file("OV5.PRO", old, 0604);
  ASSERT_EQ(::chown("OV5.PRO", other, other), 0);
  struct stat before {};
  ASSERT_EQ(::stat("OV5.PRO", &before), 0);
  change_profile();
  ASSERT_EQ(save_profile(), 0);
  struct stat after {};
  ASSERT_EQ(::stat("OV5.PRO", &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, other);
  EXPECT_EQ(after.st_gid, other);
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  EXPECT_EQ(read_file("OV5.PRO"), image_of(profile));
  expect_directory({"OV5.PRO"});
}

TEST_F(WriterTest, AnotherUsersWritableProfileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to leave a file of root's to another user";
  const Bytes old = old_file();
  write_file("OV5.PRO", old, 0666);  // root's, writable by all
  struct stat before {};
  ASSERT_EQ(::stat("OV5.PRO", &before), 0);
  if (!become_ordinary_user()) return;  // the directory is now the ordinary user's
  change_profile();

  ASSERT_EQ(save_profile(), 0);
  struct stat after {};
  ASSERT_EQ(::stat("OV5.PRO", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_EQ(read_file("OV5.PRO"), image_of(profile));
  expect_directory({"OV5.PRO"});
}

TEST_F(WriterTest, LeftoversOfEndedSavesGoAndNothingElse) {
  const Bytes old = old_file();
  const Names kept = {
      "OV5.PRO",
      "OV5.PRO.Running0New1.ov5setup-new",  // a save still going on
      "OV5.PRO.Running0Old1.ov5setup-old",
      "OV5.PRO.Short0Name1.ov5setup-new",  // not names a save makes
      "OV5.PRO.Not-a-Name12.ov5setup-new",
      "OV5.PRO.12345.0.ov5setup-new",
      "OV5.PRO.5.1.old",  // backups of the user's
      "OV5.PRO.Left0Behind1.new",
      "OV5.PRO.bak",
      "OTHER.PRO.Left0Behind1.ov5setup-new",
  };
  const Names removed = {
      "OV5.PRO.Left0Behind1.ov5setup-new",
      "OV5.PRO.Left0Behind2.ov5setup-new",
      "OV5.PRO.Left0Behind3.ov5setup-old",
  };
  for (const Names* names : {&kept, &removed})
    for (const std::string& name : *names) write_file(name.c_str(), old);
  // Named like a leftover, but a FIFO: never opened to wait for a writer.
  const std::string fifo = "OV5.PRO.Left0Behind4.ov5setup-new";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Held as a save running in another PID namespace holds them.
  const LockHolder running({kept[1], kept[2]}, LOCK_SH);
  ASSERT_TRUE(running.held());
  change_profile();

  for (const Way way : {Way::Unnamed, Way::InPlace}) {
    SCOPED_TRACE(way_name(way));
    for (const std::string& name : removed) write_file(name.c_str(), old);
    arm(base_faults(way));
    ASSERT_EQ(save_profile(), 0);
    Names expected = kept;
    expected.push_back(fifo);
    std::sort(expected.begin(), expected.end());
    expect_directory(expected);
    EXPECT_EQ(read_file("OV5.PRO"), image_of(profile));
  }

  // A kept old file is the profile's only copy when the profile is gone:
  // it stays.
  for (const std::string& name : kept) ::unlink(name.c_str());
  ::unlink(fifo.c_str());
  write_file(removed[2].c_str(), old);
  ASSERT_EQ(save_profile(), 0);
  expect_directory({"OV5.PRO", removed[2]});
}

TEST_F(WriterTest, ASecondNameLeftByAKilledSaveDoesNotMakeTheNextSaveInPlace) {
  // A save killed after it gave the old profile its second name leaves the
  // profile with two links; once that name is gone, the profile has no
  // other, and is replaced as any profile is, not rewritten in place.
  const std::string kept_old = "OV5.PRO.Killed0Save1.ov5setup-old";
  write_file("OV5.PRO", old_file(), 0640);
  ASSERT_EQ(::link("OV5.PRO", kept_old.c_str()), 0);
  const ino_t old_inode = inode_of("OV5.PRO");
  change_profile();

  ASSERT_EQ(save_profile(), 0);
  EXPECT_NE(inode_of("OV5.PRO"), old_inode);
  EXPECT_EQ(read_file("OV5.PRO"), image_of(profile));
  expect_directory({"OV5.PRO"});
}

TEST_F(WriterTest, AFileSizeLimitFailsTheSaveLikeAFullDisk) {
  profile_io::prepare_process();  // SIGXFSZ ignored, as both programs have it
  const Bytes old = image_of(Profile{});
  change_profile();
  struct Case {
    const char* name;
    rlim_t limit;
    Way way;
  } cases[] = {
      {"unnamed, no byte allowed", 0, Way::Unnamed},
      {"unnamed, part of the file", 100, Way::Unnamed},
      {"named", 100, Way::Named},
      {"in place", 100, Way::InPlace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("OV5.PRO", old, 0644);
    arm(base_faults(c.way));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = c.limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Standard output is captured in a file, which the limit holds as well.
    const int16_t result = save_profile_file("OV5.PRO");
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_EQ(result, -1);
    EXPECT_STREQ(save_error(), "cannot save OV5.PRO: File too large");
    EXPECT_EQ(read_file("OV5.PRO"), old);
    expect_directory({"OV5.PRO"});
  }
}

}  // namespace
