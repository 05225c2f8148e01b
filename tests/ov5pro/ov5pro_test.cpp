// The ov5pro program run as a user runs it, in a directory of its own: its
// output, its exit status and the files it leaves, against profiles built here
// from the file layout and against the setup program's own load and save.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "ov5pro_runner.h"
#include "profile/reader.h"
#include "profile/writer.h"
#include "scripted/scripted.h"
#include "settings/catalogue.h"
#include "settings/value_texts.h"
#include "shell/shell.h"
#include "support/byte_diff.h"
#include "support/power_on.h"
#include "support/profile_fixture.h"
#include "text/cp437.h"

namespace {

// Turns code page 437 text, one byte per character, into the UTF-8 that ov5pro prints, by looking
// each byte up in the glyph table. Byte 156 gives £, which is two bytes in UTF-8, so the result
// may be longer than the input.
std::string utf8(std::string_view cp437) {
  std::string out;
  // The index is cast to unsigned char because plain char may be signed: byte 0xDB would otherwise
  // become a negative index and read in front of the table.
  for (const char byte : cp437)
    text::append_utf8(out, text::cp437_glyphs[static_cast<unsigned char>(byte)]);
  return out;
}

// Finds a field's row in the file layout by name, so that the tests need no offsets of their own.
// An unknown name marks the test as failed but does not end it; the first row is returned only
// because a reference must refer to something.
const ProfileRow& row_named(const char* field) {
  for (const ProfileRow& row : profile_rows)
    if (std::strcmp(row.field, field) == 0) return row;
  ADD_FAILURE() << "no row " << field;
  return profile_rows[0];
}

// Puts a 16-bit number into an image at the place the layout gives the field. Nothing is checked
// against the field's range, which is how the tests make files with values the reader must
// replace. Texts go in with put_text_bytes instead, which needs the width as well.
void put_field(Bytes& image, const char* field, int16_t value) {
  put16(image, row_named(field).offset, value);
}

// The bytes of a profile straight from its built-in values, 467 of them, without a pass through
// the reader. They still hold the blank drive that the reader turns into an empty one, so a file
// that was loaded and saved differs from this image.
Bytes defaults_image() {
  return image_of(Profile{});
}

// The first `size` bytes of an image, with another version's tag.
Bytes older(Bytes image, const char* tag7, size_t size) {
  // The image is a copy, so the caller's stays whole. The tag must be 7 characters long, like the
  // one it replaces. The tests cut a 5.00 profile at 213 bytes and a 5.10 one at 463, where the
  // items those versions know end; any other size leaves bytes behind the last item or an item cut
  // short.
  put_tag(image, tag7);
  image.resize(size);
  return image;
}

// The profile as the setup program holds it after loading `name`.
Profile loaded(const char* name) {
  // The reader fills the program-wide profile, and an item it does not read keeps the value it
  // had. The reset to built-in values keeps what an earlier load left there out of the result. The
  // caller gets a copy that later loads do not change.
  profile = Profile{};
  read_profile_file(name, nullptr);
  return profile;
}

// What the setup program itself writes over "OV5.PRO" when it is started,
// shown the first screen and told to save at once: its own load and save.
Bytes setup_program_load_and_save() {
  // Runs the setup program inside the test process, as the measure for what ov5pro must write. The
  // keys are queued before run is called, as nobody is there to type them once it waits for input.
  // "OV5.PRO" must already lie in the current directory, and it is overwritten.
  power_on();
  pc::scripted::push_keys({KeyEnter, KeyF10, KeyY});
  char name[] = "ov5setup";
  char* argv[] = {name, nullptr};
  // An EXPECT and not an ASSERT, since an ASSERT returns without a value and so cannot stand in a
  // function that returns one. After a failure the file is still read back and returned.
  EXPECT_EQ(run(1, argv), 0);
  return read_file("OV5.PRO");
}

// Adds nothing to the fixture; it only gives the tests of the program a suite name of their own.
class Ov5pro : public ProfileTest {};

TEST_F(Ov5pro, ShowOfTheDefaultsIsEveryPageAsTheSetupProgramShowsIt) {
  ASSERT_EQ(ov5pro({"new"}).status, 0);
  const Outcome run = ov5pro({"show"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");

  // As the setup program shows the file after loading it: the reader turns
  // the built-in blank drive into an empty one, the rest are as built in.
  power_on();
  ASSERT_EQ(read_profile_file("OV5.PRO", nullptr), 0);
  build_value_texts();
  std::string expected = "\"OV5.PRO\": version 5.1A\n";
  for (int16_t s = 0; s < screen_count; ++s) {
    expected += std::string("\n") + screen_titles[s] + "\n";
    for (int16_t n = screen_first[s]; n < screen_first[s + 1]; ++n) {
      std::string title = catalogue[n].title;
      std::string value = utf8(catalogue[n].value_text);
      value.erase(value.find_last_not_of(' ') + 1);
      title.erase(title.find_last_not_of(' ') + 1);
      if (!value.empty()) title.resize(40, ' ');
      expected += "  " + title + (value.empty() ? "" : " " + value) + "\n";
    }
  }
  EXPECT_EQ(run.out, expected);
  // The glyphs of code page 437 arrive as UTF-8, without the spaces that
  // fill the page's field.
  EXPECT_NE(run.out.find("  Menu border type                         ▐▀▀▌\n"), std::string::npos);
  EXPECT_NE(run.out.find("  General Color                            WHITE ON BLUE\n"),
            std::string::npos);
}

// Prepares values that need care in JSON and looks for whole lines in the output, then checks the
// list as a whole: as many objects as there are settings, and each named by a field of the file
// layout, without a repeat.
TEST_F(Ov5pro, ShowJsonGivesEveryStoredValueAndTextEscaped) {
  Bytes image = defaults_image();
  // A stored text may hold what no one can type: quotes, backslashes, and
  // the PC's symbols below 32.
  put_text_bytes(image, row_named("modem_init").offset, "A\"B\\C\x01", 61);
  // 156 is £ in code page 437. JSON gives both forms: the stored number as "value" and the
  // character as "text".
  put_field(image, "money_sign", 156);
  // The text of the brackets and of the drive is all they hold, which the
  // page shows in part.
  put_field(image, "negative_brackets.closing", '>');
  // Three bytes: the letter, the second character and the closing zero. The bar is no colon, yet
  // the reader keeps it, so it must show up in the JSON as it stands.
  put_text_bytes(image, row_named("data_drive").offset, "T|", 3);
  write_file("OV5.PRO", image);

  const Outcome run = ov5pro({"show", "--json"});
  EXPECT_EQ(run.status, 0);
  // rfind with position 0 can match only at the very start, so a result of 0 means that the output
  // begins with this text. The same test for a beginning is used throughout these tests.
  EXPECT_EQ(
      run.out.rfind("{\n  \"file\": \"OV5.PRO\",\n  \"version\": \"5.1A\",\n  \"complete\": true,\n"
                    "  \"settings\": [\n",
                    0),
      0u);
  // Samples of each form a value takes: number, text and pair. Colour 23 is 1 * 16 + 7, WHITE (7)
  // on BLUE (1). The numbers are those of the settings on the screens, not the item numbers check
  // prints: modem_init is setting 15 here and item 69 there. Number 72 is the last object and so
  // has no comma.
  const char* objects[] = {
      R"j({"number": 0, "screen": 0, "title": "Do you want the sound On or Off", "field": "sound", "value": 1, "text": "ON "},)j",
      R"j({"number": 5, "screen": 0, "title": "Space Character", "field": "pad_char", "value": 95, "text": "_"},)j",
      R"j({"number": 7, "screen": 0, "title": "Default Monetary Sign", "field": "money_sign", "value": 156, "text": "£"},)j",
      R"j({"number": 15, "screen": 0, "title": "Modem Initialization string", "field": "modem_init", "value": "A\"B\\C☺", "text": "A\"B\\C☺"},)j",
      R"j({"number": 19, "screen": 1, "title": "General Color", "field": "color_general", "value": 23, "text": "WHITE ON BLUE        "},)j",
      R"j({"number": 34, "screen": 2, "title": "Database Drive to store database", "field": "data_drive", "value": "T|", "text": "T|"},)j",
      R"j({"number": 57, "screen": 4, "title": "Type of Brackets for neg. numbers", "field": "negative_brackets", "value": [40, 62], "text": "(>"},)j",
      R"j({"number": 72, "screen": 5, "title": "Print to the Screen, Printer, or Disk", "field": "letter_output", "value": 0, "text": "SCREEN "})j",
  };
  // With the indent in front and the line end behind, an object matches only as the whole rest of
  // a line, so a wrong or lacking comma fails as well.
  for (const char* object : objects)
    EXPECT_NE(run.out.find(std::string("    ") + object + "\n"), std::string::npos) << object;
  size_t count = 0;
  // The step of one after each find moves past the start of the match; without it the same object
  // would be found again without end.
  for (size_t at = 0; (at = run.out.find("{\"number\": ", at)) != std::string::npos; ++at) ++count;
  EXPECT_EQ(count, static_cast<size_t>(setting_count));
  // Every setting is named by the field of its row in the file layout, each
  // name once.
  std::vector<std::string> fields;
  for (size_t at = 0; (at = run.out.find("\"field\": \"", at)) != std::string::npos;) {
    // 10 is the length of the searched text from the quote before field to the quote that opens
    // the name. From there the name runs to the next quote, and the next search goes on from
    // inside this object.
    at += 10;
    fields.push_back(run.out.substr(at, run.out.find('"', at) - at));
  }
  // An ASSERT, so that the checks below work on a full list: it also makes sure that the output is
  // long enough for the last six characters to be taken from it.
  ASSERT_EQ(fields.size(), static_cast<size_t>(setting_count));
  for (const std::string& field : fields) {
    bool in_layout = false;
    // Brackets are one setting but two rows in the layout, so "negative_brackets" has no row of
    // its own and is accepted by way of "negative_brackets.opening".
    for (const ProfileRow& row : profile_rows)
      in_layout = in_layout || field == row.field || field + ".opening" == row.field;
    EXPECT_TRUE(in_layout) << field;
    EXPECT_EQ(std::count(fields.begin(), fields.end(), field), 1) << field;
  }
  EXPECT_EQ(run.out.substr(run.out.size() - 6), "  ]\n}\n");
}

// What check prints after its first line, and its exit status.
struct CheckCase {
  // Shown with a failure through SCOPED_TRACE, since all cases share the same checks.
  const char* name;
  Bytes image;
  std::string report;
  // 1 when a value was replaced or the reading stopped early, otherwise 0. Items that an older
  // version does not have, and bytes behind the last item, are reported but leave the status at 0.
  int status;
};

TEST_F(Ov5pro, CheckReportsExactlyTheReadersReplacements) {
  std::vector<CheckCase> cases;
  cases.push_back({"as written", defaults_image(), "nothing replaced\n", 0});
  {
    Bytes image = defaults_image();
    put_field(image, "sound", 2);
    // 128 is the first value past the colour pairs, which run from 0 to 127 (7 * 16 + 15).
    put_field(image, "color_title", 128);
    put_field(image, "label_lines", 50);  // with label_vertical_spacing 6
    // This one is missing from the report on purpose: the reader keeps 999 labels per record, so
    // check must not call it replaced.
    put_field(image, "labels_per_record", 999);
    cases.push_back({"out of range", image,
                     "item 0 sound: 2 in the file, 1 used\n"
                     "item 20 color_title: 128 in the file, 15 used\n"
                     "item 33 label_lines: 50 in the file, 6 used\n",
                     1});
  }
  {
    Bytes image = defaults_image();
    // Monitor type 1 is monochrome, which allows no border: the built-in border 3 is valid when
    // item 3 is read and becomes 0 only when monitor_type is checked. Check has to compare the
    // file with the final result to notice this, and it names the later item as the cause.
    put_field(image, "monitor_type", 1);
    put_text_bytes(image, row_named("data_drive").offset, "c:", 3);
    // '}' is 125 and is replaced by ')' which is 41. The opening half is valid and goes
    // unreported, so the halves are judged one by one.
    put_field(image, "negative_brackets.closing", '}');
    cases.push_back({"changed by another item, texts, halves", image,
                     "item 3 border_type: 3 in the file, 0 used (changed by a later item's check)\n"
                     "item 26 data_drive: \"c:\" in the file, \"C:\" used\n"
                     "item 49 negative_brackets.closing: 125 in the file, 41 used\n",
                     1});
  }
  {
    Bytes image = defaults_image();
    // 300 falls inside modem_init, which fills the 61 bytes from 280 to 340. An item is read whole
    // or not at all, so item 69 counts among those that keep their built-in values.
    image.resize(300);
    cases.push_back({"cut 5.1A", image,
                     "reading stopped at item 69 modem_init: the file ends after 300 bytes, within "
                     "the item (bytes 280 to 340); items 69 to 73 are not read and keep their "
                     "built-in values\n",
                     1});
  }
  {
    // The opening half read (and replaced), the closing one cut.
    Bytes image = defaults_image();
    put_field(image, "negative_brackets.opening", '{');
    // The closing half lies in bytes 181 and 182. The offset plus one keeps 182 bytes, numbered 0
    // to 181, which is only the first byte of that number. The report must then split item 49: its
    // opening half was read and replaced, its closing half was not read.
    image.resize(row_named("negative_brackets.closing").offset + 1u);
    cases.push_back({"cut within the closing bracket", image,
                     "item 49 negative_brackets.opening: 123 in the file, 40 used\n"
                     "reading stopped at item 49 negative_brackets.closing: the file ends after "
                     "182 bytes, within the item (bytes 181 to 182); the closing half of item 49 "
                     "and items 50 to 73 are not read and keep their built-in values\n",
                     1});
  }
  // 213 bytes are the whole of a 5.00 profile, so the absent items are no damage: the reading is
  // complete and the status stays 0.
  cases.push_back({"5.00", older(defaults_image(), "OV 5.00", 213),
                   "items 65 to 73 are not in a 5.00 profile; their built-in values are used\n"
                   "nothing replaced\n",
                   0});
  {
    // The tag decides how much is read, not the size: 467 - 213 leaves 254 bytes that a 5.00
    // reader has no items for.
    Bytes image = older(defaults_image(), "OV 5.00", 467);
    cases.push_back({"5.00 with bytes behind it", image,
                     "items 65 to 73 are not in a 5.00 profile; their built-in values are used\n"
                     "254 bytes behind the last item (from byte 213) are not read\n"
                     "nothing replaced\n",
                     0});
  }
  {
    // The four bytes between 463 and 467 are items 72 and 73. The modem strings do have a place in
    // a 5.10 file, but the reader does not take them over, so a text found there counts as
    // replaced by an empty one.
    Bytes image = older(defaults_image(), "OV 5.10", 463);
    put_text_bytes(image, row_named("modem_init").offset, "ATZ", 61);
    cases.push_back({"5.10 modem strings", image,
                     "item 69 modem_init: \"ATZ\" in the file, \"\" used\n"
                     "items 72 and 73 are not in a 5.10 profile; their built-in values are used\n",
                     1});
  }

  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("OV5.PRO", c.image);
    const Outcome run = ov5pro({"check"});
    EXPECT_EQ(run.status, c.status);
    // The version is taken from the image itself: in the tag "OV 5.1A" characters 3 to 6 are
    // "5.1A". The test for 7 bytes keeps the iterators inside an image too short to hold a tag.
    EXPECT_EQ(run.out, "\"OV5.PRO\": version " +
                           std::string(c.image.size() >= 7
                                           ? std::string(c.image.begin() + 3, c.image.begin() + 7)
                                           : "") +
                           ", " + std::to_string(c.image.size()) + " bytes\n" + c.report);
    EXPECT_EQ(run.err, "");
  }
}

// A file that yields no profile at all gives status 2, a message and no output, alike for check
// and show. A file that begins as a profile and breaks off is another matter, handled at the end:
// show prints it and returns 1.
TEST_F(Ov5pro, CheckAndShowOfAFileThatCannotBeRead) {
  struct Case {
    const char* name;
    bool present;
    Bytes bytes;
    const char* message;
  };
  Bytes foreign = defaults_image();
  put_tag(foreign, "OV 4.00");
  const Bytes whole = defaults_image();
  // The header is 10 bytes long, so 9 bytes of a good profile test the limit from below. The
  // foreign file has its full length, which leaves the tag as the only reason to refuse it.
  const Case cases[] = {
      {"missing", false, {}, "ov5pro: \"OV5.PRO\": No such file or directory\n"},
      {"empty",
       true,
       {},
       "ov5pro: \"OV5.PRO\": not a profile: 0 bytes, fewer than its 10-byte header\n"},
      {"short", true, Bytes(whole.begin(), whole.begin() + 9),
       "ov5pro: \"OV5.PRO\": not a profile: 9 bytes, fewer than its 10-byte header\n"},
      {"foreign tag", true, foreign,
       "ov5pro: \"OV5.PRO\": not a profile: it starts with none of \"OV 5.00\", \"OV 5.10\", \"OV "
       "5.1A\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink("OV5.PRO");
    // The file was removed just before, so a case that is not present runs without one, whatever
    // the previous case wrote.
    if (c.present) write_file("OV5.PRO", c.bytes);
    for (const char* command : {"check", "show"}) {
      const Outcome run = ov5pro({command});
      EXPECT_EQ(run.status, 2) << command;
      EXPECT_EQ(run.out, "") << command;
      EXPECT_EQ(run.err, c.message) << command;
    }
  }

  // A damaged file is shown as the setup program shows it, with a warning.
  Bytes cut = defaults_image();
  // sound is item 0, far in front of the cut, so OFF on the page shows that the items read before
  // the damage are used and not dropped for the built-in ones.
  put_field(cut, "sound", 0);
  cut.resize(300);
  write_file("OV5.PRO", cut);
  const Outcome run = ov5pro({"show"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("  Do you want the sound On or Off          OFF\n"), std::string::npos);
  EXPECT_EQ(run.err,
            "ov5pro: \"OV5.PRO\": damaged: reading stopped at item 69 modem_init: the file ends "
            "after 300 bytes, within the item (bytes 280 to 340); items 69 to 73 are not read and "
            "keep their built-in values\n");
}

// One accepted assignment: the change it makes to the built-in defaults and
// what it reports on standard error.
struct Good {
  // Given to one run of set in this order, which matters where one value limits another.
  std::vector<std::string> assignments;
  // Applied to the defaults as loaded, not as built in. The cases use lambdas without captures,
  // since only those convert to a plain function pointer.
  void (*change)(Profile&);
  // The whole of standard error, so an empty text means that set must accept the value without any
  // remark.
  std::string err;
};

// Set with the case's assignments on a profile of the built-in defaults:
// status 0, the case's messages, and the file the case's change makes,
// which is returned.
Profile expect_set(const Good& c) {
  write_file("OV5.PRO", defaults_image());
  const Profile before = loaded("OV5.PRO");
  Profile expected = before;
  c.change(expected);
  std::vector<std::string> args = {"set", "OV5.PRO"};
  args.insert(args.end(), c.assignments.begin(), c.assignments.end());
  const Outcome run = ov5pro(args);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, c.err);
  // A change that leaves the settings as the file holds them (sound=ON)
  // leaves the file as it was.
  if (image_of(expected) == image_of(before)) {
    EXPECT_EQ(run.out, "");
    EXPECT_SAME_BYTES(read_file("OV5.PRO"), defaults_image());
  } else {
    EXPECT_EQ(run.out, "Saved OV5.PRO\n");
    EXPECT_SAME_BYTES(read_file("OV5.PRO"), image_of(expected));
  }
  return expected;
}

TEST_F(Ov5pro, SetAppliesEveryKindOfValueAsTheSettingEditorDoes) {
  // A setting goes by field name or by number, and words match in either case. Colours are
  // background * 16 + foreground: BLACK ON WHITE is 7 * 16 + 0 = 112, LT MAGENTA ON MAGENTA 5 * 16
  // + 13 = 93, YELLOW ON BLUE 1 * 16 + 14 = 30. Where the expected text differs, set corrected a
  // value or warns of what the reader will do to it.
  const Good cases[] = {
      {{"sound=off"}, [](Profile& p) { p.sound = 0; }, ""},
      {{"0=OFF"}, [](Profile& p) { p.sound = 0; }, ""},
      {{"sound=On"}, [](Profile& p) { p.sound = 1; }, ""},
      {{"border_type=╔══╗"}, [](Profile& p) { p.border_type = 2; }, ""},
      {{"pad_char=■"}, [](Profile& p) { p.pad_char = 254; }, ""},
      {{"date_format=dd-mm-yyyy"}, [](Profile& p) { p.date_format = 3; }, ""},
      {{"6=DD-MM-YY"}, [](Profile& p) { p.date_format = 2; }, ""},
      {{"money_sign=£"}, [](Profile& p) { p.money_sign = 156; }, ""},
      {{"money_sign=¥", "money_sign=$"}, [](Profile& p) { p.money_sign = 36; }, ""},
      {{"block_exit_key=<enter>"}, [](Profile& p) { p.block_exit_key = 0; }, ""},
      {{"negative_brackets=[]"},
       [](Profile& p) {
         // Brackets are stored as character codes, '[' as 91 and ']' as 93, which is why the case
         // "[91,93]" below must make the same file.
         p.negative_brackets.opening = '[';
         p.negative_brackets.closing = ']';
       },
       ""},
      {{"footer_position=last", "report_output=DISK"},
       [](Profile& p) {
         p.footer_position = 3;
         p.report_output = 2;
       },
       ""},
      // The reader turns a border of a monochrome profile into NONE.
      {{"monitor_type=mono"},
       [](Profile& p) { p.monitor_type = 1; },
       "ov5pro: border_type: \"▐▀▀▌\" is stored, but reading the file makes it \"NONE\" (ov5pro "
       "check tells why)\n"},
      {{"color_input=BLACK ON WHITE"}, [](Profile& p) { p.color_input = 112; }, ""},
      {{"19=lt  magenta on magenta"}, [](Profile& p) { p.color_general = 93; }, ""},
      {{"modem_init=ATZ S0=1"},
       [](Profile& p) { std::snprintf(p.modem_init, sizeof p.modem_init, "%-60s", "ATZ S0=1"); },
       ""},
      {{"modem_hangup="},
       [](Profile& p) { std::snprintf(p.modem_hangup, sizeof p.modem_hangup, "%60s", ""); },
       ""},
      {{"data_path=\\ORVANTA\\DATA"},
       [](Profile& p) {
         // A text is stored filled with blanks to the width of its field, here 64, so the expected
         // bytes must have the blanks too. An empty text becomes a field full of blanks in the
         // same way.
         std::snprintf(p.data_path, sizeof p.data_path, "%-64s", "\\ORVANTA\\DATA");
       },
       ""},
      {{"startup_database=CLIENTS"},
       [](Profile& p) { std::snprintf(p.startup_database, sizeof p.startup_database, "CLIENTS "); },
       ""},
      {{"data_drive=d"}, [](Profile& p) { std::snprintf(p.data_drive, 3, "D:"); }, ""},
      {{"data_drive=E:"}, [](Profile& p) { std::snprintf(p.data_drive, 3, "E:"); }, ""},
      {{"data_drive="}, [](Profile& p) { std::memset(p.data_drive, 0, 3); }, ""},
      // What show and show --json print is taken back: texts with the spaces
      // that fill them to their width, and the stored value of an option or
      // a colour.
      {{"sound=0"}, [](Profile& p) { p.sound = 0; }, ""},
      {{"date_format=DD-MM-YY  "}, [](Profile& p) { p.date_format = 2; }, ""},
      {{"pad_char=176"}, [](Profile& p) { p.pad_char = 176; }, ""},
      {{"money_sign=157"}, [](Profile& p) { p.money_sign = 157; }, ""},
      {{"footer_position=3"}, [](Profile& p) { p.footer_position = 3; }, ""},
      {{"negative_brackets=[60, 41]"},
       [](Profile& p) {
         // The list form gives the halves as stored numbers, and the two need not belong together:
         // 60 and 41 make "<" with ")", each being valid in its own place.
         p.negative_brackets.opening = '<';
         p.negative_brackets.closing = ')';
       },
       ""},
      {{"negative_brackets=(>"},
       [](Profile& p) {
         p.negative_brackets.opening = '(';
         p.negative_brackets.closing = '>';
       },
       ""},
      {{"negative_brackets=[91,93]"},
       [](Profile& p) {
         // The same form without the blank after the comma.
         p.negative_brackets.opening = '[';
         p.negative_brackets.closing = ']';
       },
       ""},
      {{"color_input=112"}, [](Profile& p) { p.color_input = 112; }, ""},
      {{"color_exit=YELLOW ON BLUE       "}, [](Profile& p) { p.color_exit = 30; }, ""},
      {{"label_vertical_spacing=9  "}, [](Profile& p) { p.label_vertical_spacing = 9; }, ""},
      {{"data_path=" + std::string(64, ' ')},
       [](Profile& p) { std::snprintf(p.data_path, sizeof p.data_path, "%64s", ""); },
       ""},
      {{"modem_init=ATZ" + std::string(70, ' ')},
       [](Profile& p) { std::snprintf(p.modem_init, sizeof p.modem_init, "%-60s", "ATZ"); },
       ""},
      {{"labels_across=0"}, [](Profile& p) { p.labels_across = 0; }, ""},
      {{"labels_across="}, [](Profile& p) { p.labels_across = 0; }, ""},
      {{"data_drive=C: "}, [](Profile& p) { std::snprintf(p.data_drive, 3, "C:"); }, ""},
      {{"labels_across=3"}, [](Profile& p) { p.labels_across = 3; }, ""},
      {{"page_width=5"}, [](Profile& p) { p.page_width = 5; }, ""},
      {{"page_width=-1"},
       [](Profile& p) { p.page_width = 80; },
       "ov5pro: page_width: -1 corrected to 80: below 1\n"},
      {{"label_vertical_spacing=-3"},
       [](Profile& p) { p.label_vertical_spacing = 6; },
       "ov5pro: label_vertical_spacing: -3 corrected to 6: below 1\n"},
      {{"label_lines=9"},
       [](Profile& p) { p.label_lines = 6; },
       "ov5pro: label_lines: 9 corrected to 6: above label_vertical_spacing (6)\n"},
      {{"report_left_margin=80"},
       [](Profile& p) { p.report_left_margin = 0; },
       "ov5pro: report_left_margin: 80 corrected to 0: not below page_width (74)\n"},
      // In order: the margin is held to the width just set.
      {{"page_width=100", "report_left_margin=80"},
       [](Profile& p) {
         // 80 is below the new width of 100 and is kept. The same margin alone, in the case above,
         // is held against the built-in width of 74 and becomes 0.
         p.page_width = 100;
         p.report_left_margin = 80;
       },
       ""},
      {{"report_left_margin=-5"},
       [](Profile& p) { p.report_left_margin = -5; },
       "ov5pro: report_left_margin: -5 is stored, but reading the file makes it 5 (ov5pro check "
       "tells why)\n"},
      {{"report_top_margin=20"},
       [](Profile& p) { p.report_top_margin = 8; },
       "ov5pro: report_top_margin: 20 corrected to 8: above page_length - lines_per_page (8)\n"},
      {{"letter_text_width=10", "letter_paper_length=200"},
       [](Profile& p) {
         // Two corrections in one run: each value goes to the limit it passed, 10 up to 18 and 200
         // down to 100, and each gets a line of its own in the order given.
         p.letter_text_width = 18;
         p.letter_paper_length = 100;
       },
       "ov5pro: letter_text_width: 10 corrected to 18: below 18\n"
       "ov5pro: letter_paper_length: 200 corrected to 100: above 100\n"},
      {{"letter_left_margin=50"},
       [](Profile& p) { p.letter_left_margin = 40; },
       "ov5pro: letter_left_margin: 50 corrected to 40: above 40\n"},
      {{"letter_text_width=30", "letter_left_margin=35"},
       [](Profile& p) {
         p.letter_text_width = 30;
         // 35 is within the fixed limit of 40 but not below the width of 30 just set. That makes
         // it 0, while 50 in the case before goes down to 40: the two rules correct differently.
         p.letter_left_margin = 0;
       },
       "ov5pro: letter_left_margin: 35 corrected to 0: not below letter_text_width (30)\n"},
  };
  for (const Good& c : cases) {
    SCOPED_TRACE(c.assignments.front());
    // Each call writes the defaults anew first, so no case sees the values of the one before.
    expect_set(c);
  }
}

TEST_F(Ov5pro, SetRefusesABadValueAndLeavesTheFileAsItWas) {
  struct Bad {
    std::vector<std::string> assignments;
    std::string message;
  };
  // A refusal quotes the value and says what would do. A stored number is accepted only if it
  // belongs to the list, and "00" is refused though "0" is not. The two overlong forms both carry
  // the bits of 65, the letter A: 1 * 64 + 1. Setting numbers end at 72, so 73 is refused although
  // check has an item 73.
  const Bad cases[] = {
      {{"sound=maybe"}, "ov5pro: sound: \"maybe\" is not one of OFF, ON\n"},
      {{"pad_char=x"}, "ov5pro: pad_char: \"x\" is not one of _, *, -, ., », ░, ▒, ▓, ≡, ∙, ■\n"},
      {{"money_sign=€"}, "ov5pro: money_sign: \"€\" is not one of $, £, ¥\n"},
      {{"date_format=MM-DD"},
       "ov5pro: date_format: \"MM-DD\" is not one of MM-DD-YY, MM-DD-YYYY, DD-MM-YY, DD-MM-YYYY\n"},
      {{"page_width=abc"}, "ov5pro: page_width: \"abc\" is not a number\n"},
      {{"page_width="}, "ov5pro: page_width: \"\" is not a number\n"},
      {{"page_width=7-"}, "ov5pro: page_width: \"7-\" is not a number\n"},
      {{"page_width=1000"},
       "ov5pro: page_width: \"1000\" is longer than the 3 characters the field holds\n"},
      {{"labels_across=6"},
       "ov5pro: labels_across: \"6\" cannot be typed here; the field takes 1, 2, 3, 4, 5\n"},
      {{"color_input=pink on blue"},
       "ov5pro: color_input: \"pink on blue\" has no foreground colour; the foreground is one "
       "of BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, WHITE, GRAY, LT BLUE, LT GREEN, LT "
       "CYAN, LT RED, LT MAGENTA, YELLOW, LT WHITE\n"},
      {{"color_input=black on gray"},
       "ov5pro: color_input: \"black on gray\" has GRAY as background, which only a foreground "
       "can be; the background is one of BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, WHITE\n"},
      {{"color_input=128"},
       "ov5pro: color_input: \"128\" is not a colour pair such as \"LT CYAN ON BLUE\" (a "
       "foreground, ON, a background) nor a stored value 0 to 127\n"},
      // A stored value is one the list holds, as the reader would keep it.
      {{"sound=2"}, "ov5pro: sound: \"2\" is not one of OFF, ON\n"},
      {{"pad_char=65"}, "ov5pro: pad_char: \"65\" is not one of _, *, -, ., », ░, ▒, ▓, ≡, ∙, ■\n"},
      {{"money_sign=37"}, "ov5pro: money_sign: \"37\" is not one of $, £, ¥\n"},
      {{"negative_brackets=[60, 60]"},
       "ov5pro: negative_brackets: \"[60, 60]\" is not one of (), <>, []\n"},
      {{"negative_brackets=[40 41]"},
       "ov5pro: negative_brackets: \"[40 41]\" is not one of (), <>, []\n"},
      {{"labels_across=00"},
       "ov5pro: labels_across: \"00\" cannot be typed here; the field takes 1, 2, 3, 4, 5\n"},
      {{"data_drive=1"},
       "ov5pro: data_drive: \"1\" is not a drive letter A to Z (or empty for none)\n"},
      // A small letter in either place is none the reader keeps.
      {{"data_drive=cd"},
       "ov5pro: data_drive: \"cd\" is not a drive letter A to Z (or empty for none)\n"},
      {{"data_drive=Cd"},
       "ov5pro: data_drive: \"Cd\" is not a drive letter A to Z (or empty for none)\n"},
      {{"startup_database=CUSTOMERS"},
       "ov5pro: startup_database: \"CUSTOMERS\" is 9 characters long; the field holds 8\n"},
      {{"modem_init=" + std::string(61, 'A')},
       ("ov5pro: modem_init: \"" + std::string(61, 'A') +
        "\" is 61 characters long; the field holds 60\n")},
      {{"modem_init=AT\xff"}, "ov5pro: modem_init: the value is not valid UTF-8\n"},
      // An overlong form of "A" is no UTF-8, however plain the letter.
      {{"modem_init=AT\xe0\x81\x81"}, "ov5pro: modem_init: the value is not valid UTF-8\n"},
      {{"data_path=\xc1\x81"}, "ov5pro: data_path: the value is not valid UTF-8\n"},
      {{"modem_init=AT☃"},
       "ov5pro: modem_init: \"AT☃\" has U+2603, which code page 437 does not have\n"},
      {{"frobnicate=1"},
       "ov5pro: \"frobnicate\" is not a setting: give a field name such as page_width, or a "
       "setting number 0 to 72 (ov5pro show --json lists them)\n"},
      {{"73=1"},
       "ov5pro: \"73\" is not a setting: give a field name such as page_width, or a setting "
       "number 0 to 72 (ov5pro show --json lists them)\n"},
      // One refusal among good assignments: none of them is written.
      {{"sound=off", "page_width=abc", "page_width=0"},
       "ov5pro: page_width: \"abc\" is not a number\n"},
  };
  Bytes image = defaults_image();
  // The built-in page length is 66, which a save would store in place of 120, so equal bytes
  // afterwards prove that no save took place. It also makes each run begin with the remark on one
  // replaced value, which the expected text has in front.
  put_field(image, "page_length", 120);  // replaced on reading, so a save would show
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.assignments.front());
    write_file("OV5.PRO", image);
    std::vector<std::string> args = {"set", "OV5.PRO"};
    args.insert(args.end(), c.assignments.begin(), c.assignments.end());
    const Outcome run = ov5pro(args);
    EXPECT_EQ(run.status, 1);
    // The complete text: the remark on reading, the refusal, and the closing line. In the last
    // case page_width=0 follows the bad value and must add nothing.
    EXPECT_EQ(run.err,
              "ov5pro: \"OV5.PRO\": 1 stored value was replaced on reading, as the setup "
              "program replaces them (ov5pro check tells which)\n" +
                  c.message + "ov5pro: \"OV5.PRO\": nothing written\n");
    EXPECT_EQ(read_file("OV5.PRO"), image);
    // The profile must be the only entry, so no half-written or temporary file stays behind.
    EXPECT_EQ(directory_entries(), std::vector<std::string>{"OV5.PRO"});
  }
}

TEST_F(Ov5pro, SetWithoutAssignmentsWritesWhatTheSetupProgramWrites) {
  Bytes replaced = older(defaults_image(), "OV 5.00", 213);
  put_field(replaced, "sound", 2);
  put_field(replaced, "date_format", 3);
  put_field(replaced, "monitor_type", 1);
  Bytes modems = older(defaults_image(), "OV 5.10", 463);
  put_text_bytes(modems, row_named("modem_hangup").offset, "ATH", 61);
  const Bytes files[] = {older(defaults_image(), "OV 5.00", 213), replaced, modems,
                         defaults_image()};
  for (const Bytes& file : files) {
    write_file("OV5.PRO", file);
    const Bytes expected = setup_program_load_and_save();
    write_file("OV5.PRO", file);
    const Outcome run = ov5pro({"set", "OV5.PRO"});
    EXPECT_EQ(run.status, 0) << run.err;
    const Bytes written = read_file("OV5.PRO");
    // The built-in defaults read as the setup program's save of them: the
    // file holds them already.
    if (file == defaults_image()) {
      EXPECT_EQ(run.out, "");
      EXPECT_SAME_BYTES(written, file);
    } else {
      EXPECT_EQ(run.out, "Saved OV5.PRO\n");
      EXPECT_SAME_BYTES(written, expected);
    }
  }
}

TEST_F(Ov5pro, SetRefusesAFileItCannotReadWholeAndReportsAFailedSave) {
  // No file lies there yet. Set changes a profile and does not make one, so it refuses and leaves
  // the directory without the file.
  Outcome run = ov5pro({"set", "OV5.PRO", "sound=off"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ov5pro: \"OV5.PRO\": No such file or directory; nothing written\n");
  EXPECT_FALSE(file_exists("OV5.PRO"));

  Bytes cut = defaults_image();
  cut.resize(300);
  write_file("OV5.PRO", cut);
  // Set would write a whole profile, giving the items behind the cut their built-in values for
  // good. It refuses instead, where show would print what it could read.
  run = ov5pro({"set", "OV5.PRO", "sound=off"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("ov5pro: \"OV5.PRO\": damaged: reading stopped at item 69 modem_init"),
            std::string::npos);
  EXPECT_EQ(read_file("OV5.PRO"), cut);

  // A profile the user may read but not change: the save fails, the file
  // stays.
  if (!become_ordinary_user()) return;
  // The file's mode rules out writing into it, and the directory's mode below rules out putting a
  // new file in its place, so no way of saving is left. This part needs an ordinary user, as root
  // is not held back by either mode.
  write_file("OV5.PRO", defaults_image(), 0444);
  ASSERT_EQ(::chmod(".", 0555), 0);
  run = ov5pro({"set", "OV5.PRO", "sound=off"});
  ::chmod(".", 0755);
  EXPECT_EQ(run.status, 1);
  // Only the beginning is compared; the cause that follows comes from the system.
  EXPECT_EQ(run.err.rfind("ov5pro: cannot save \"OV5.PRO\": ", 0), 0u) << run.err;
  EXPECT_EQ(read_file("OV5.PRO"), defaults_image());
}

TEST_F(Ov5pro, NewWritesTheDefaultsAndReplacesAFileOnlyWhenForced) {
  Outcome run = ov5pro({"new"});
  EXPECT_EQ(run.status, 0);
  // The very bytes of the built-in profile: new does not pass them through the reader, so the
  // blank drive stays blank here, unlike in a file written by set.
  EXPECT_EQ(read_file("OV5.PRO"), defaults_image());

  Bytes other = defaults_image();
  // The file must differ from the defaults for the refusal to come: new accepts a file that
  // already holds the bytes it would write, even without --force.
  put_field(other, "sound", 0);
  write_file("other.pro", other);
  run = ov5pro({"new", "other.pro"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ov5pro: \"other.pro\" exists; ov5pro new --force replaces it\n");
  EXPECT_EQ(read_file("other.pro"), other);

  run = ov5pro({"new", "--force", "other.pro"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read_file("other.pro"), defaults_image());
}

TEST_F(Ov5pro, HelpVersionAndUsageErrors) {
  Outcome run = ov5pro({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("Usage: ov5pro COMMAND", 0), 0u);
  EXPECT_EQ(run.err, "");

  run = ov5pro({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.out.rfind("ov5pro (ov5setup) " OV5_VERSION "\nCopyright (C) 2026 the ov5setup authors.\n"
                    "License MIT: <https://opensource.org/licenses/MIT>.\n",
                    0),
      0u);

  const std::vector<std::string> usage_errors[] = {
      {},
      {"frobnicate"},
      {"show", "--colour"},
      {"show", "a.pro", "b.pro"},
      {"check", "--json"},
      {"show", "--force"},
      {"set"},
      {"set", "OV5.PRO", "sound"},
      {"set", "OV5.PRO", "=on"},
      {"copy", "OV5.PRO"},
      {"copy", "OV5.PRO", "-"},
      {"copy", "a", "b", "c"},
      {"new", "-n"},
      {"diff", "--dry-run", "a", "b"},
      {"show", "--wait", "1"},
      {"set", "--wait", "OV5.PRO", "sound=OFF"},
      {"set", "--wait=-1", "OV5.PRO", "sound=OFF"},
      {"set", "--wait=86401", "OV5.PRO", "sound=OFF"},
      {"new", "--wait", "1s"},
      {"new", "--wait=+5"},
      {"new", "--wait"},
  };
  // A fault in the options of a command shows the usage of that command.
  run = ov5pro({"show", "--jsn"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "ov5pro: unknown option \"--jsn\"\n"
            "usage: ov5pro show [--json] [FILE]\n"
            "Try 'ov5pro --help' for more information.\n");
  run = ov5pro({"new", "--wait", "soon"});
  EXPECT_EQ(run.err,
            "ov5pro: --wait needs a number of seconds, 0 to 86400: \"soon\"\n"
            "usage: ov5pro new [--force] [FILE]\n"
            "Try 'ov5pro --help' for more information.\n");
  run = ov5pro({"--frobnicate", "set", "OV5.PRO", "sound=OFF"});
  EXPECT_EQ(run.err.find("   or: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("usage: ov5pro set [-n] FILE"), std::string::npos) << run.err;
  for (const auto& args : usage_errors) {
    SCOPED_TRACE(args.empty() ? "(none)" : args.back());
    run = ov5pro(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("\nusage: ov5pro "), std::string::npos);
    EXPECT_EQ(run.err.substr(run.err.size() - 42), "Try 'ov5pro --help' for more information.\n");
  }
  EXPECT_FALSE(file_exists("OV5.PRO"));
}

}  // namespace

namespace {

// A profile of values whose assignments need the shell's quoting.
Bytes quoting_image() {
  // Eleven settings are changed from their built-in values, and each gives one line in
  // quoting_diff below, so the two must be changed together.
  Profile p;
  p.sound = 0;
  p.border_type = 2;
  p.block_exit_key = 0;
  p.equal_search = 0;
  std::snprintf(p.modem_init, sizeof p.modem_init, "AT&F S0=1");
  // A quote inside the text is the hard case for quoting: nothing can stand for it between single
  // quotes.
  std::snprintf(p.modem_predial, sizeof p.modem_predial, "it's");
  p.color_input = 112;
  std::snprintf(p.data_drive, sizeof p.data_drive, "D:");
  std::snprintf(p.data_path, sizeof p.data_path, "%-64s", "\\DATA");
  p.page_width = 132;
  // A pair from two different kinds of brackets, which diff writes as the two stored numbers.
  p.negative_brackets = {'<', ')'};
  return image_of(p);
}

// The lines follow the settings' numbers: sound is 0, modem_init 15, data_drive 34,
// negative_brackets 57. Words the shell takes as they are stay bare, the rest is put in single
// quotes, and a quote within closes them, adds an escaped one and opens them again. Blanks that
// only fill a field are left out, as is the colon of the drive.
constexpr char quoting_diff[] =
    "sound=OFF\n"
    "border_type='╔══╗'\n"
    "block_exit_key='<ENTER>'\n"
    "equal_search=EXACT\n"
    "modem_init='AT&F S0=1'\n"
    "modem_predial='it'\\''s'\n"
    "color_input='BLACK ON WHITE'\n"
    "data_drive=D\n"
    "data_path='\\DATA'\n"
    "page_width=132\n"
    "negative_brackets='[60, 41]'\n";

// The statuses are those of the diff tool: 0 for the same settings, 1 for different ones, 2 for
// trouble. Status 1 is therefore no failure here.
TEST_F(Ov5pro, DiffPrintsTheAssignmentsQuotedForAShellWithDiffsStatuses) {
  write_file("A.PRO", defaults_image());
  write_file("B.PRO", quoting_image());
  Outcome run = ov5pro({"diff", "A.PRO", "B.PRO"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, quoting_diff);
  EXPECT_EQ(run.err, "");

  // Each line, given to the shell, is the one argument NAME=VALUE.
  size_t start = 0;
  for (size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = run.out.substr(start, end - start);
    // The shell's printf uses its format once for every argument, so a line that fell apart into
    // two words would print two bars. One bar at the very end proves that the quoting kept it
    // together.
    std::FILE* shell = ::popen(("printf '%s|' " + line).c_str(), "r");
    ASSERT_NE(shell, nullptr);
    char words[256] = {};
    // Reads one byte less than the buffer holds; n gives the true length, so the comparison below
    // does not depend on a closing zero.
    const size_t n = std::fread(words, 1, sizeof words - 1, shell);
    ::pclose(shell);
    const size_t equals = line.find('=');
    std::string value = line.substr(equals + 1);
    // The shell's word, unquoted by hand.
    std::string expected = line.substr(0, equals + 1);
    if (value.front() == '\'') {
      // Goes from behind the opening quote to in front of the closing one. At the four characters
      // that stand for a quote, i moves on three and so lands on the last of them, itself a quote,
      // which is then added. 'it'\''s' is 9 long: i takes 1 and 2, jumps from 3 to 6, takes 7 and
      // stops, giving it's.
      for (size_t i = 1; i + 1 < value.size(); ++i) {
        if (value.compare(i, 4, "'\\''") == 0) i += 3;
        expected.push_back(value[i]);
      }
    } else {
      expected.append(value);
    }
    expected.push_back('|');
    EXPECT_EQ(std::string(words, n), expected);
  }

  // The same settings: nothing, whatever the versions and bytes behind them.
  write_file("OLD.PRO", older(defaults_image(), "OV 5.00", 213));
  // OLD.PRO lacks the items from 65 on, and the built-in values used for them are those A.PRO
  // holds, so the two compare equal although the files differ in length and tag.
  for (const char* other : {"A.PRO", "OLD.PRO"}) {
    run = ov5pro({"diff", "A.PRO", other});
    EXPECT_EQ(run.status, 0) << other;
    EXPECT_EQ(run.out, "") << other;
  }
  // From standard input, either side, and a pipe as well as a file.
  for (const bool pipe : {false, true}) {
    // The same bytes as B.PRO, so the same lines must come out, whether standard input can be
    // rewound or not.
    const Bytes b = quoting_image();
    run = ov5pro({"diff", "A.PRO", "-"}, {std::string(b.begin(), b.end()), pipe});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, quoting_diff);
  }

  // A file that cannot be read whole: 2, nothing on standard output.
  Bytes cut = defaults_image();
  cut.resize(300);
  write_file("CUT.PRO", cut);
  run = ov5pro({"diff", "A.PRO", "CUT.PRO"});
  // Status 2 keeps a broken file apart from one that merely differs, which a script relies on when
  // it accepts 1.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("ov5pro: \"CUT.PRO\": damaged: reading stopped at item 69", 0), 0u);
  run = ov5pro({"diff", "MISSING.PRO", "A.PRO"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "ov5pro: \"MISSING.PRO\": No such file or directory\n");
  // Too few names, too many, and standard input on both sides, which could be read only once.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"diff", "A.PRO"}, {"diff", "-", "-"}, {"diff", "a", "b", "c"}})
    EXPECT_EQ(ov5pro(args).status, 2) << args.size();
}

// The README's two ways, with cat for ssh: one installation's profile
// driven onto another's, a non-zero status when the source fails (an ssh
// that ends at once, a file cut short) and 0 when it works.
TEST_F(Ov5pro, TheReadmesExamplesCarryAProfileOntoAnotherOrFail) {
  // One directory for each installation, so that both profiles can bear their usual name.
  ASSERT_EQ(::mkdir("head", 0755), 0);
  ASSERT_EQ(::mkdir("branch", 0755), 0);
  write_file("head/OV5.PRO", quoting_image());
  const std::string tool = OV5PRO_BINARY;
  // The source is to be put in front of this pipe. Its failure shows only through copy, whose
  // status is the pipeline's: copy must refuse an empty or cut input by itself.
  const std::string copy = " | " + tool + " copy - branch/OV5.PRO";
  // As the README writes it for a script: diff's 1 is "they differ".
  const std::string diff_then_set = "bash -c 'set -o pipefail; {} | " + tool +
                                    " diff branch/OV5.PRO - > changes; [ $? -le 1 ] && " + tool +
                                    " set branch/OV5.PRO - < changes'";
  // Puts the source where the form has "{}", or in front of a form without that mark.
  auto with = [](std::string form, const std::string& source) {
    const size_t at = form.find("{}");
    if (at == std::string::npos) return source + form;
    return form.replace(at, 2, source);
  };
  for (const std::string& form : {copy, diff_then_set}) {
    SCOPED_TRACE(form);
    // A 5.00 profile, which a save would turn into a 5.1A one of another length, so even a write
    // that changed no setting would be noticed.
    const Bytes branch = older(defaults_image(), "OV 5.00", 213);
    // The first source fails without output, the second ends with status 0 after 300 of the bytes,
    // the third gives nothing and still reports success. The last two can be told only from the
    // input itself.
    for (const char* failing : {"false", "head -c 300 head/OV5.PRO", "true"}) {
      write_file("branch/OV5.PRO", branch);
      const int status = std::system((with(form, failing) + " 2>/dev/null").c_str());
      EXPECT_NE(status, 0) << failing;
      EXPECT_EQ(read_file("branch/OV5.PRO"), branch) << failing;
    }
    // In the second round diff finds nothing and "changes" is empty; set must take an empty list
    // as success.
    for (int run = 0; run < 2; ++run) {  // and once more, when nothing changes
      ASSERT_EQ(std::system(with(form, "cat head/OV5.PRO").c_str()), 0) << run;
      const Outcome diff = ov5pro({"diff", "branch/OV5.PRO", "head/OV5.PRO"});
      EXPECT_EQ(diff.status, 0);
      EXPECT_EQ(diff.out, "");
    }
  }
}

TEST_F(Ov5pro, SetReadsAssignmentLinesInTheirPlaceFromStandardInputAndFiles) {
  // One sample of each thing a list may contain: a comment, an empty line, an indent, both kinds
  // of quotes, a comment behind a value and a CR before the line end. In the data_path line the
  // file has two backslashes for each one meant, as in a shell word without quotes.
  const std::string lines =
      "# the branch offices\n"
      "sound=OFF\n"
      "\n"
      "   color_input='BLACK ON WHITE'   # the marker\n"
      "modem_init=\"ATZ S0=1\"\r\n"
      "data_path=\\\\ORVANTA\\\\DATA\n"
      "page_width=100\n"
      "report_left_margin=80";  // the last line without its line end
  // Builds the result from the built-in values rather than by loading a file. Only sound and
  // page_length differ between the runs below, as these show which of two assignments came last.
  auto expected = [](int16_t sound, int16_t page_length) {
    Profile p;
    p.sound = sound;
    p.color_input = 112;
    std::snprintf(p.modem_init, sizeof p.modem_init, "%-60s", "ATZ S0=1");
    std::snprintf(p.data_path, sizeof p.data_path, "%-64s", "\\ORVANTA\\DATA");
    p.page_width = 100;
    p.report_left_margin = 80;
    p.page_length = page_length;
    p.data_drive[0] = 0;  // as the reader leaves the built-in blank drive
    p.data_drive[1] = 0;
    return image_of(p);
  };

  // The command line's assignments and the lines, in the order given.
  write_file("OV5.PRO", defaults_image());
  // The list stands where the "-" is: its sound=OFF comes after sound=ON and wins, and
  // page_length=70 is applied after it, hence expected(0, 70).
  Outcome run = ov5pro({"set", "OV5.PRO", "sound=ON", "-", "page_length=70"}, {lines, true});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_SAME_BYTES(read_file("OV5.PRO"), expected(0, 70));

  write_file("OV5.PRO", defaults_image());
  write_file("branch.txt", Bytes(lines.begin(), lines.end()));
  // Here the list comes first and sound=ON last, so sound ends as 1. The page length is not named
  // and stays at its built-in 66.
  run = ov5pro({"set", "OV5.PRO", "--from", "branch.txt", "sound=ON"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_SAME_BYTES(read_file("OV5.PRO"), expected(1, 66));
  write_file("OV5.PRO", defaults_image());
  run = ov5pro({"set", "OV5.PRO", "--from=branch.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_SAME_BYTES(read_file("OV5.PRO"), expected(0, 66));

  // Every bad line is told with its number; nothing is written.
  const std::string bad =
      "sound\n"
      "color_input=BLACK ON WHITE\n"
      "modem_init='ATZ\n"
      "frobnicate=1\n"
      "page_width=abc\n"
      "sound=OFF\n";
  write_file("OV5.PRO", defaults_image());
  // The reading goes on after a bad line, so one run tells of all five. The sixth line is good but
  // must not be applied, since a list is written whole or not at all.
  run = ov5pro({"set", "OV5.PRO", "-"}, {bad});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "ov5pro: standard input: line 1: not an assignment NAME=VALUE: \"sound\"\n"
            "ov5pro: standard input: line 2: the value goes on after a blank; quote a value "
            "with blanks, as in 'LT CYAN ON BLUE': \"color_input=BLACK ON WHITE\"\n"
            "ov5pro: standard input: line 3: a ' is not closed: \"modem_init='ATZ\"\n"
            "ov5pro: standard input: line 4: \"frobnicate\" is not a setting: give a field name "
            "such as page_width, or a setting number 0 to 72 (ov5pro show --json lists them)\n"
            "ov5pro: standard input: line 5: page_width: \"abc\" is not a number\n"
            "ov5pro: \"OV5.PRO\": nothing written\n");
  EXPECT_EQ(read_file("OV5.PRO"), defaults_image());

  run = ov5pro({"set", "OV5.PRO", "--from", "missing.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ov5pro: \"missing.txt\": No such file or directory; nothing written\n");
  // Mistakes in the command line, not in a list, so the status is 2: standard input named twice or
  // as the file to write, --from without its file, and forms the other commands do not take.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"set", "OV5.PRO", "-", "-"},
                                               {"set", "-", "sound=OFF"},
                                               {"set", "OV5.PRO", "--from"},
                                               {"show", "--from", "branch.txt"},
                                               {"new", "-"}})
    EXPECT_EQ(ov5pro(args).status, 2) << args[1] << " " << args.back();
  EXPECT_EQ(read_file("OV5.PRO"), defaults_image());

  // A byte order mark before the first line says nothing, as a CR after
  // each says nothing; one further on is part of its line, and shown.
  write_file("OV5.PRO", defaults_image());
  run = ov5pro({"set", "OV5.PRO", "-"}, {"\xef\xbb\xbfsound=OFF\r\n\xef\xbb\xbfpage_width=9\r\n"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "ov5pro: standard input: line 2: not an assignment NAME=VALUE: "
            "\"\\ufeffpage_width=9\"\n"
            "ov5pro: \"OV5.PRO\": nothing written\n");
  run = ov5pro({"set", "OV5.PRO", "-"}, {"\xef\xbb\xbfsound=OFF\r\n"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Read from the stored bytes: had the mark counted as part of the name, the line would have been
  // refused and sound would still be 1.
  EXPECT_EQ(get16(read_file("OV5.PRO"), row_named("sound").offset), 0);
}

// A line longer than any assignment is refused as it arrives, quoted by
// its start only: a runaway input is no message of megabytes.
TEST_F(Ov5pro, ALineLongerThanAnyAssignmentIsRefusedByItsStart) {
  write_file("OV5.PRO", defaults_image());
  const Bytes held = read_file("OV5.PRO");
  const std::string input = "sound=OFF\n" + std::string(300000, 'x') + "\n";
  const Outcome run = ov5pro({"set", "OV5.PRO", "-"}, {input});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ov5pro: standard input: line 2: longer than 65536 bytes, no assignment: \"" +
                         std::string(40, 'x') + "\"...; nothing written\n");
  EXPECT_EQ(read_file("OV5.PRO"), held);
}

TEST_F(Ov5pro, ShowAndCheckReadTheProfileFromStandardInput) {
  write_file("OV5.PRO", defaults_image());
  const Bytes image = defaults_image();
  const std::string bytes(image.begin(), image.end());
  const std::string shown = ov5pro({"show"}).out;
  for (const bool pipe : {false, true}) {
    Outcome run = ov5pro({"show", "-"}, {bytes, pipe});
    EXPECT_EQ(run.status, 0);
    // The first colon follows the quoted file name, which has none itself, so this puts "standard
    // input" in place of the name and holds all the rest to the same text.
    EXPECT_EQ(run.out, "standard input" + shown.substr(shown.find(':')));

    // A pipe has no size to tell.
    run = ov5pro({"check", "-"}, {bytes, pipe});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, pipe ? "standard input: version 5.1A\nnothing replaced\n"
                            : "standard input: version 5.1A, 467 bytes\nnothing replaced\n");
  }
  // Four bytes that also begin with a wrong version: the length is judged first, so the message is
  // about the header.
  const Outcome run = ov5pro({"show", "-"}, {"OV 4"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "ov5pro: standard input: not a profile: 4 bytes, fewer than its 10-byte header\n");
}

TEST_F(Ov5pro, JsonIsValidAndMessagesQuoteWhateverANameHolds) {
  Bytes image = defaults_image();
  // The literal is split because B is a hexadecimal digit and would be taken into the escape
  // before it. The same is done wherever such a letter follows.
  put_text_bytes(image, row_named("modem_init").offset,
                 "A\xff"
                 "B",
                 61);
  // A lone byte 0xE9 in a file name is allowed by the system but is not valid UTF-8, while JSON
  // must be, so the name cannot be printed as it is.
  write_file("caf\xe9.pro", image);
  Outcome run = ov5pro({"show", "--json", "caf\xe9.pro"});
  EXPECT_EQ(run.status, 0);
  // The byte that is not UTF-8 becomes U+FFFD; byte 255 the no-break space.
  EXPECT_NE(run.out.find("\"file\": \"caf\xef\xbf\xbd.pro\""), std::string::npos);
  // In "value" and "text" byte 255 is code page 437, not broken UTF-8, and is translated to a
  // character; only the file name gets the replacement mark.
  EXPECT_NE(run.out.find("\"value\": \"A\xc2\xa0"
                         "B\", \"text\": \"A\xc2\xa0"
                         "B\""),
            std::string::npos);
  // Taken back to byte 255, which no one can type but the file may hold.
  write_file("OV5.PRO", defaults_image());
  run = ov5pro({"set", "OV5.PRO",
                "modem_init=A\xc2\xa0"
                "B"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_STREQ(loaded("OV5.PRO").modem_init,
               "A\xff"
               "B");

  // A terminal's escape sequence in a name reaches no message raw.
  // Nor a format or direction control, which would turn the rest of the
  // line around or hide a character.
  const std::string names[] = {"\x1b[31mred.pro",
                               "new\nline.pro",
                               "c1\xc2\x9b"
                               "2J.pro",
                               "rlo\xe2\x80\xae"
                               "orp.txt",
                               "\xef\xbb\xbf"
                               "bom.pro",
                               "zw\xe2\x80\x8bsp.pro",
                               "iso\xe2\x81\xa6.pro"};
  // The forms expected in messages, matched to names by position, so an entry added to one list
  // needs its partner in the other.
  const char* shown[] = {"\"\\u001b[31mred.pro\"", "\"new\\nline.pro\"", "\"c1\\u009b2J.pro\"",
                         "\"rlo\\u202eorp.txt\"",  "\"\\ufeffbom.pro\"", "\"zw\\u200bsp.pro\"",
                         "\"iso\\u2066.pro\""};
  for (size_t i = 0; i < std::size(names); ++i) {
    // None of these files exists, so each command has to name the file in an error, and every way
    // to such a message is tried.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"show", names[i]},
                                                 {"check", names[i]},
                                                 {"diff", "OV5.PRO", names[i]},
                                                 {"set", names[i], "sound=OFF"}}) {
      run = ov5pro(args);
      EXPECT_EQ(run.err.rfind("ov5pro: " + std::string(shown[i]) + ": No such file", 0), 0u)
          << run.err;
      // The searches for the raw bytes cover the whole message, also what follows the beginning
      // compared above. The three bytes below are U+202E, the direction control in the fourth
      // name.
      EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
      EXPECT_EQ(run.err.find("\xe2\x80\xae"), std::string::npos);
    }
  }
  // Nor in a save's cause, when the name is too long for the writer to
  // repeat whole; the cause itself is still told.
  run = ov5pro({"new", "--force", "\x1b[31m" + std::string(5000, 'a')});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
  // The name of more than 5000 characters is beyond what the system takes, which gives this cause.
  // On a failure only 80 characters are shown, not the whole name.
  EXPECT_NE(run.err.find("File name too long"), std::string::npos) << run.err.substr(0, 80);
}

TEST_F(Ov5pro, AFailedWriteOnStandardOutputIsStatusTwoWithAMessage) {
  write_file("OV5.PRO", defaults_image());
  const std::vector<std::string> commands[] = {
      {"--help"},         {"help"},      {"help", "diff"},
      {"set", "--help"},  {"--version"}, {"show"},
      {"show", "--json"}, {"check"},     {"diff", "/dev/null", "OV5.PRO"}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args.back());
    RunInput input;
    // Every write to /dev/full fails as if the disk were full. The runner opens it in the child as
    // standard output, so run.out stays empty.
    input.out = "/dev/full";
    const Outcome run = ov5pro(args, input);
    if (args.front() == "diff") {
      // An empty input is refused before anything is printed, so the status is the same 2 for
      // another reason, and the message about standard output does not come.
      EXPECT_EQ(run.status, 2);  // /dev/null is no profile: nothing printed
      continue;
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("ov5pro: standard output: No space left on device\n"),
              std::string::npos);
  }
  write_file("B.PRO", quoting_image());
  RunInput input;
  input.out = "/dev/full";
  // These profiles differ, which alone would give 1. The lost output must turn that into 2, or a
  // script would take a cut list of changes for a full one.
  const Outcome run = ov5pro({"diff", "OV5.PRO", "B.PRO"}, input);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "ov5pro: standard output: No space left on device\n");
}

TEST_F(Ov5pro, HelpCommandsAndTheStatusOfAFailedSave) {
  EXPECT_EQ(ov5pro({"help"}).out, ov5pro({"--help"}).out);
  const Outcome set_help = ov5pro({"help", "set"});
  EXPECT_EQ(set_help.status, 0);
  EXPECT_EQ(set_help.out, ov5pro({"set", "--help"}).out);
  EXPECT_EQ(
      set_help.out.rfind("Usage: ov5pro set [-n] FILE [NAME=VALUE | - | --from LIST]...\n", 0), 0u);
  EXPECT_EQ(ov5pro({"help", "frobnicate"}).status, 2);

  // Every help fits a terminal of 80 columns.
  for (const char* command : {"", "show", "check", "diff", "set", "copy", "new", "help"}) {
    // The empty name stands for help without a command; an empty argument would be something else
    // to the program.
    const std::string text = ov5pro(*command == 0 ? std::vector<std::string>{"help"}
                                                  : std::vector<std::string>{"help", command})
                                 .out;
    ASSERT_NE(text, "") << command;
    size_t start = 0;
    // Goes line by line and leaves the line end out of the count. It counts bytes, which are never
    // fewer than the characters shown.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      EXPECT_LE(end - start, 80u) << command << ": " << text.substr(start, end - start);
  }

  // The help says what a failed save gives, and set, copy and new give it.
  const std::string help = ov5pro({"--help"}).out;
  EXPECT_NE(help.find("a failed save is 1 for set, copy and new alike"), std::string::npos);
  // Read-only, in a read-only directory, whoever runs the test; each
  // command would change the file.
  Bytes quiet = defaults_image();
  // A file that already held the wanted bytes would be left alone with status 0, and no save would
  // be tried. With sound off in the file and on in all three results, each command has to try and
  // fail.
  put_field(quiet, "sound", 0);
  write_file("OV5.PRO", quiet, 0444);
  write_file("SOURCE.PRO", defaults_image());
  if (!become_ordinary_user()) return;
  ASSERT_EQ(::chmod(".", 0555), 0);
  const Outcome set = ov5pro({"set", "OV5.PRO", "sound=ON"});
  const Outcome copied = ov5pro({"copy", "SOURCE.PRO", "OV5.PRO"});
  const Outcome made = ov5pro({"new", "--force", "OV5.PRO"});
  ::chmod(".", 0755);
  // Standard error must begin alike for all three, so a script can treat them alike; the status is
  // 1, not the 2 of a usage fault.
  for (const Outcome& run : {set, copied, made}) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("ov5pro: cannot save \"OV5.PRO\": Permission denied", 0), 0u)
        << run.err;
  }
  EXPECT_EQ(read_file("OV5.PRO"), quiet);
}

TEST_F(Ov5pro, CheckSaysWhatTheItemsAfterACutHold) {
  // A monochrome profile cut within its colours: the colours not read hold
  // the monochrome set that monitor_type's check brought in.
  Bytes mono = defaults_image();
  put_field(mono, "monitor_type", 1);
  // Keeps one byte of item 15, color_sub_menu. The items before it, monitor_type among them, are
  // read whole, so its check has already changed the colours when the reading stops.
  mono.resize(row_named("color_sub_menu").offset + 1);
  write_file("OV5.PRO", mono);
  const Outcome run = ov5pro({"check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("; items 15 to 73 are not read and keep the values they had: built-in "
                         "ones, or what a check made of them\n"),
            std::string::npos)
      << run.out;
}

}  // namespace

namespace {

// A profile as a load and a save leave it, so that saving it again writes
// the same bytes.
Bytes saved_image(const Bytes& image) {
  // The scratch file is removed again because several tests compare the full list of the
  // directory's entries.
  write_file("SCRATCH.PRO", image);
  Profile p = loaded("SCRATCH.PRO");
  ::unlink("SCRATCH.PRO");
  return image_of(p);
}

// Three signs of a write: a new inode if the file was replaced by another, a new modification time
// if it was written in place, and a new change time even if the modification time was set back
// afterwards.
struct Stamp {
  ino_t inode = 0;
  struct timespec modified {};
  struct timespec changed {};
};

Stamp stamp_of(const char* name) {
  struct stat info {};
  // If the file cannot be looked at, the test is marked as failed and the zeros of info are
  // returned.
  EXPECT_EQ(::stat(name, &info), 0) << name;
  return {info.st_ino, info.st_mtim, info.st_ctim};
}

// A time long past, so that a rewrite could not keep it by chance.
void backdate(const char* name) {
  // Sets the access and the modification time. The change time cannot be chosen: the system sets
  // it to now during this very call, so a stamp to compare with must be taken after backdating,
  // not before.
  const struct timespec past[2] = {{978307200, 0}, {978307200, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, name, past, 0), 0) << name;
}

void expect_untouched(const char* name, const Stamp& before) {
  // The members are compared one by one, as timespec has no comparison of its own, and a failure
  // then tells which of them moved.
  const Stamp after = stamp_of(name);
  EXPECT_EQ(after.inode, before.inode) << name;
  EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec) << name;
  EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec) << name;
  EXPECT_EQ(after.changed.tv_sec, before.changed.tv_sec) << name;
  EXPECT_EQ(after.changed.tv_nsec, before.changed.tv_nsec) << name;
}

// What a profile may hold, set stores as it is, whatever the screen's rules
// would make of it when typed: they are for a person at the keyboard, not
// for a script that copies a profile. A value the reader would not keep is
// stored as the rules leave it, and a note tells what reading will make of
// whatever it leaves out of reach.
TEST_F(Ov5pro, SetStoresWhatAProfileMayHoldAsItIs) {
  const Good cases[] = {
      // Counts of zero, which the screen turns into its own values.
      {{"clear_buffer_every=0"}, [](Profile& p) { p.clear_buffer_every = 0; }, ""},
      {{"label_tab=0"}, [](Profile& p) { p.label_tab = 0; }, ""},
      {{"labels_per_record=0"}, [](Profile& p) { p.labels_per_record = 0; }, ""},
      {{"lines_per_page=0"}, [](Profile& p) { p.lines_per_page = 0; }, ""},
      {{"label_vertical_spacing=0", "label_lines=0"},
       [](Profile& p) {
         p.label_vertical_spacing = 0;
         p.label_lines = 0;
       },
       ""},
      {{"page_length=0", "lines_per_page=0"},
       [](Profile& p) {
         p.page_length = 0;
         p.lines_per_page = 0;
       },
       ""},
      {{"label_horizontal_spacing=0"},
       [](Profile& p) { p.label_horizontal_spacing = 0; },
       "ov5pro: label_line_chars: 34 is stored, but reading the file makes it 0 (ov5pro check "
       "tells why)\n"},
      // Page widths up to the margin, beside the margin the reader keeps
      // for them: what the setup program saves after Page Width 4.
      {{"page_width=4"}, [](Profile& p) { p.page_width = 4; }, ""},
      {{"page_width=0", "report_left_margin=5"}, [](Profile& p) { p.page_width = 0; }, ""},
      {{"page_width=3", "report_left_margin=2"},
       [](Profile& p) {
         p.page_width = 3;
         p.report_left_margin = 2;
       },
       ""},
      {{"page_width=4", "report_left_margin=4"},
       [](Profile& p) {
         p.page_width = 4;
         p.report_left_margin = 0;
       },
       "ov5pro: report_left_margin: 4 corrected to 0: not below page_width (4)\n"},
      // A drive letter and any second character but a small letter.
      {{"data_drive=T "}, [](Profile& p) { std::memcpy(p.data_drive, "T ", 3); }, ""},
      {{"data_drive=T☺"}, [](Profile& p) { std::memcpy(p.data_drive, "T\x01", 3); }, ""},
      {{"data_drive=T\xc2\xa0"}, [](Profile& p) { std::memcpy(p.data_drive, "T\xff", 3); }, ""},
      {{"data_drive=CD"}, [](Profile& p) { std::memcpy(p.data_drive, "CD", 3); }, ""},
      {{"data_drive=Z■"}, [](Profile& p) { std::memcpy(p.data_drive, "Z\xfe", 3); }, ""},
      // Texts of any character but the zero byte.
      {{"data_path=C:\\DATA"},
       [](Profile& p) { std::snprintf(p.data_path, sizeof p.data_path, "%-64s", "C:\\DATA"); },
       ""},
      {{"startup_database=*.?<>|☺"},
       [](Profile& p) {
         std::snprintf(p.startup_database, sizeof p.startup_database, "%-8s", "*.?<>|\x01");
       },
       ""},
      {{"modem_init=AT\"⌂\xc2\xa0"},
       [](Profile& p) {
         std::snprintf(p.modem_init, sizeof p.modem_init, "%-60s", "AT\"\x7f\xff");
       },
       ""},
      // Values the reader replaces, and ones a later value puts out of reach.
      {{"page_length=120"},
       [](Profile& p) { p.page_length = 120; },
       "ov5pro: page_length: 120 is stored, but reading the file makes it 66 (ov5pro check tells "
       "why)\n"},
      {{"label_lines=6", "label_vertical_spacing=3"},
       [](Profile& p) {
         p.label_lines = 6;
         p.label_vertical_spacing = 3;
       },
       "ov5pro: label_lines: 6 is stored, but reading the file makes it 3 (ov5pro check tells "
       "why)\n"},
      {{"labels_per_record=-5"},
       [](Profile& p) { p.labels_per_record = 1; },
       "ov5pro: labels_per_record: -5 corrected to 1: below 1\n"},
  };
  for (const Good& c : cases) {
    SCOPED_TRACE(c.assignments.front());
    const Profile expected = expect_set(c);
    // What diff gives for the file is what set stored.
    write_file("DEFAULTS.PRO", defaults_image());
    const Outcome diff = ov5pro({"diff", "DEFAULTS.PRO", "OV5.PRO"});
    ASSERT_NE(diff.status, 2) << diff.err;
    if (c.err.find("is stored, but") != std::string::npos) continue;
    const Outcome again = ov5pro({"set", "DEFAULTS.PRO", "-"}, {diff.out});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "");
    // Or left as it was, where the assignment changed nothing.
    const bool changed = again.out == "Saved DEFAULTS.PRO\n";
    EXPECT_SAME_BYTES(read_file("DEFAULTS.PRO"), changed ? image_of(expected) : defaults_image());
    if (!changed) {
      EXPECT_EQ(again.out, "");
    }
  }
}

TEST_F(Ov5pro, CopyGivesAFileEverySettingOfItsSourceAndKeepsWhatTheSaveKeeps) {
  const Bytes source = quoting_image();
  const Bytes copied = saved_image(source);
  write_file("SOURCE.PRO", source);
  // Made where it is missing; from a file, or a pipe, of any version.
  Outcome run = ov5pro({"copy", "SOURCE.PRO", "NEW.PRO"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Saved NEW.PRO\n");
  EXPECT_EQ(run.err, "");
  EXPECT_SAME_BYTES(read_file("NEW.PRO"), copied);
  const Bytes old = older(source, "OV 5.00", 213);
  run = ov5pro({"copy", "-", "NEW.PRO"}, {std::string(old.begin(), old.end()), true});
  EXPECT_EQ(run.status, 0) << run.err;
  write_file("OLD.PRO", old);
  EXPECT_EQ(ov5pro({"diff", "NEW.PRO", "OLD.PRO"}).out, "");

  // A file that is there but holds no whole profile is mended.
  Bytes cut = defaults_image();
  cut.resize(300);
  write_file("CUT.PRO", cut);
  run = ov5pro({"copy", "SOURCE.PRO", "CUT.PRO"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err.rfind("ov5pro: \"CUT.PRO\": damaged: reading stopped at item 69", 0), 0u)
      << run.err;
  EXPECT_NE(run.err.find("; copy replaces it whole\n"), std::string::npos) << run.err;
  EXPECT_SAME_BYTES(read_file("CUT.PRO"), copied);

  // Its mode, its other names, and a link to it stay; as root, its owner.
  write_file("OV5.PRO", defaults_image(), 0640);
  ASSERT_EQ(::link("OV5.PRO", "HARD.PRO"), 0);
  ASSERT_EQ(::symlink("OV5.PRO", "LINK.PRO"), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown("OV5.PRO", 65534, 65534), 0);
  }
  run = ov5pro({"copy", "SOURCE.PRO", "LINK.PRO"});
  EXPECT_EQ(run.status, 0) << run.err;
  struct stat info {};
  ASSERT_EQ(::lstat("LINK.PRO", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(::stat("OV5.PRO", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_nlink, 2u);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u);
  }
  EXPECT_SAME_BYTES(read_file("HARD.PRO"), copied);
}

TEST_F(Ov5pro, CopyFromAnEmptyCutOrMissingSourceLeavesTheFileAsItWas) {
  const Bytes file = quoting_image();
  Bytes cut = defaults_image();
  cut.resize(300);
  const std::string cut_bytes(cut.begin(), cut.end());
  write_file("CUT.PRO", cut);
  write_file("EMPTY.PRO", {});
  const struct {
    const char* source;
    std::string input;
    bool pipe;
    // Null for the cut sources: their message is long and depends on the source's name, so only
    // its telling part is looked for.
    const char* message;
  } cases[] = {
      {"-", "", false,
       "ov5pro: standard input: not a profile: 0 bytes, fewer than its 10-byte header; "
       "nothing written\n"},
      {"-", "", true,
       "ov5pro: standard input: not a profile: 0 bytes, fewer than its 10-byte header; "
       "nothing written\n"},
      {"EMPTY.PRO", "", false,
       "ov5pro: \"EMPTY.PRO\": not a profile: 0 bytes, fewer than its 10-byte header; "
       "nothing written\n"},
      {"-", cut_bytes, true, nullptr},
      {"CUT.PRO", "", false, nullptr},
      {"MISSING.PRO", "", false,
       "ov5pro: \"MISSING.PRO\": No such file or directory; nothing written\n"},
  };
  for (const auto& c : cases) {
    // With and without -n the answer is the same 2: for copy, a source that cannot be used is no
    // "would change" and no failed save.
    for (const bool dry_run : {false, true}) {
      SCOPED_TRACE(std::string(c.source) + (c.pipe ? " (a pipe)" : "") + (dry_run ? " -n" : ""));
      write_file("OV5.PRO", file);
      backdate("OV5.PRO");
      const Stamp before = stamp_of("OV5.PRO");
      std::vector<std::string> args = {"copy", c.source, "OV5.PRO"};
      // Goes in right behind the command's name, in front of the two files.
      if (dry_run) args.insert(args.begin() + 1, "-n");
      const Outcome run = ov5pro(args, {c.input, c.pipe});
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      if (c.message != nullptr)
        EXPECT_EQ(run.err, c.message);
      else
        EXPECT_NE(run.err.find(": damaged: reading stopped at item 69 modem_init: the file ends "
                               "after 300 bytes"),
                  std::string::npos)
            << run.err;
      EXPECT_EQ(read_file("OV5.PRO"), file);
      expect_untouched("OV5.PRO", before);
    }
  }
  // Nothing was made along the way: no temporary file, and no MISSING.PRO.
  EXPECT_EQ(directory_entries(), (std::vector<std::string>{"CUT.PRO", "EMPTY.PRO", "OV5.PRO"}));
}

// A file that holds the very bytes a command would write keeps them, its
// inode and its time stamps: a run of a configuration tool that changes
// nothing touches nothing, and says nothing.
TEST_F(Ov5pro, AFileThatHoldsWhatACommandWouldWriteIsLeftUntouched) {
  const Bytes image = saved_image(quoting_image());
  write_file("OV5.PRO", image);
  write_file("SOURCE.PRO", quoting_image());
  write_file("DEFAULTS.PRO", defaults_image());
  const std::string same = ov5pro({"diff", "OV5.PRO", "SOURCE.PRO"}).out;
  const std::string bytes(image.begin(), image.end());
  const struct {
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {{"set", "OV5.PRO"}, ""},
      {{"set", "OV5.PRO", "sound=OFF", "page_width=132"}, ""},
      {{"set", "OV5.PRO", "-"}, same},
      {{"copy", "SOURCE.PRO", "OV5.PRO"}, ""},
      {{"copy", "OV5.PRO", "OV5.PRO"}, ""},
      {{"copy", "-", "OV5.PRO"}, bytes},
      {{"new", "DEFAULTS.PRO"}, ""},
      {{"new", "--force", "DEFAULTS.PRO"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
    const char* name = c.args.back() == "DEFAULTS.PRO" ? "DEFAULTS.PRO" : "OV5.PRO";
    backdate(name);
    const Stamp before = stamp_of(name);
    const Bytes held = read_file(name);
    const Outcome run = ov5pro(c.args, {c.input});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file(name), held);
    expect_untouched(name, before);
  }
  // The same bytes with more behind them are not what a save writes: the
  // file is cut to its 467 bytes.
  Bytes longer = image;
  longer.resize(600, 0x1A);
  write_file("LONGER.PRO", longer);
  EXPECT_EQ(ov5pro({"set", "LONGER.PRO"}).status, 0);
  EXPECT_EQ(read_file("LONGER.PRO"), image);
  ::unlink("LONGER.PRO");
  // Against that, a change is written.
  backdate("OV5.PRO");
  const Stamp before = stamp_of("OV5.PRO");
  ASSERT_EQ(ov5pro({"set", "OV5.PRO", "sound=ON"}).status, 0);
  EXPECT_NE(stamp_of("OV5.PRO").modified.tv_sec, before.modified.tv_sec);
  EXPECT_EQ(directory_entries(),
            (std::vector<std::string>{"DEFAULTS.PRO", "OV5.PRO", "SOURCE.PRO"}));
}

// Diff's lines `to`, each with the comment that tells the value it replaces:
// the value of its line in `from`, diff's lines the other way round.
std::string with_was(const std::string& to, const std::string& from) {
  std::string out;
  size_t start = 0;
  for (size_t end; (end = to.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = to.substr(start, end - start);
    const std::string name = line.substr(0, line.find('=') + 1);
    const size_t at = from.rfind(name, 0) == 0 ? 0 : from.find("\n" + name) + 1;
    const std::string before = from.substr(at, from.find('\n', at) - at);
    out += line + "  # was: " + before.substr(name.size()) + "\n";
  }
  return out;
}

// A dry run prints what would change, as diff prints it, writes nothing,
// and answers as a configuration tool's check wants: 0 nothing would
// change, 1 something would, 2 it cannot tell.
TEST_F(Ov5pro, ADryRunPrintsWhatWouldChangeWritesNothingAndTellsByItsStatus) {
  write_file("OV5.PRO", saved_image(quoting_image()));
  write_file("DEFAULTS.PRO", defaults_image());
  write_file("OLD.PRO", older(defaults_image(), "OV 5.00", 213));
  // Each line of the dry run is diff's, with the value it replaces: diff's
  // line of the other way round.
  const std::string to_defaults = with_was(ov5pro({"diff", "OV5.PRO", "DEFAULTS.PRO"}).out,
                                           ov5pro({"diff", "DEFAULTS.PRO", "OV5.PRO"}).out);
  ASSERT_NE(to_defaults, "");
  const struct {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"set", "-n", "OV5.PRO", "sound=ON"}, "", 1, "sound=ON  # was: OFF\n", ""},
      {{"set", "--dry-run", "OV5.PRO", "sound=OFF"}, "", 0, "", ""},
      {{"set", "-n", "OV5.PRO", "-"}, to_defaults, 1, to_defaults, ""},
      {{"set", "-n", "OV5.PRO", "page_length=10"},
       "",
       1,
       "page_length=10  # was: 66\nlines_per_page=10  # was: 58\n",
       "ov5pro: lines_per_page: 58 is stored, but reading the file makes it 10 (ov5pro check "
       "tells why)\n"},
      {{"set", "-n", "OV5.PRO", "sound=maybe"},
       "",
       2,
       "",
       "ov5pro: sound: \"maybe\" is not one of OFF, ON\nov5pro: \"OV5.PRO\": nothing written\n"},
      {{"set", "-n", "MISSING.PRO", "sound=ON"},
       "",
       2,
       "",
       "ov5pro: \"MISSING.PRO\": No such file or directory; nothing written\n"},
      {{"set", "-n", "OLD.PRO"},
       "",
       1,
       "",
       "ov5pro: \"OLD.PRO\": no setting would change, but the file would be rewritten as a 5.1A "
       "profile\n"},
      {{"copy", "-n", "DEFAULTS.PRO", "OV5.PRO"}, "", 1, to_defaults, ""},
      {{"copy", "--dry-run", "OV5.PRO", "OV5.PRO"}, "", 0, "", ""},
      {{"copy", "-n", "-", "OV5.PRO"},
       "",
       2,
       "",
       "ov5pro: standard input: not a profile: 0 bytes, fewer than its 10-byte header; nothing "
       "written\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2] + " " + c.args.back());
    for (const char* name : {"OV5.PRO", "DEFAULTS.PRO", "OLD.PRO"}) backdate(name);
    const Stamp before = stamp_of("OV5.PRO");
    const Bytes held = read_file("OV5.PRO");
    const Bytes old = read_file("OLD.PRO");
    const Outcome run = ov5pro(c.args, {c.input});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(read_file("OV5.PRO"), held);
    EXPECT_EQ(read_file("OLD.PRO"), old);
    expect_untouched("OV5.PRO", before);
  }
  // A copy to a file not there yet would give it every setting.
  const Outcome run = ov5pro({"copy", "-n", "OV5.PRO", "NEW.PRO"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), setting_count);
  EXPECT_EQ(run.out.rfind("sound=OFF\ndisplay_speed=FAST\n", 0), 0u) << run.out;
  EXPECT_EQ(directory_entries(), (std::vector<std::string>{"DEFAULTS.PRO", "OLD.PRO", "OV5.PRO"}));
}

// With standard output closed, a command that prints has nowhere to print
// to: it says so and fails, where /dev/null in its place would have lost
// the output behind a status of 0. The commands that only write work.
TEST_F(Ov5pro, AClosedStandardOutputIsAnErrorForTheCommandsThatPrint) {
  write_file("OV5.PRO", defaults_image());
  RunInput closed;
  closed.out_closed = true;
  // Diff is given the same file twice and would print nothing, yet it fails too: the closed stream
  // is found by itself, not by a write that fails.
  const std::vector<std::string> printing[] = {
      {"show"},
      {"show", "--json"},
      {"check"},
      {"diff", "OV5.PRO", "OV5.PRO"},
      {"help"},
      {"--help"},
      {"help", "set"},
      {"--version"},
      {"set", "-n", "OV5.PRO", "sound=OFF"},
      {"copy", "-n", "OV5.PRO", "B.PRO"},
  };
  for (const auto& args : printing) {
    SCOPED_TRACE(args.front() + " " + args.back());
    const Outcome run = ov5pro(args, closed);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "ov5pro: standard output is closed\n");
  }
  EXPECT_EQ(ov5pro({"set", "OV5.PRO", "sound=OFF"}, closed).status, 0);
  EXPECT_EQ(ov5pro({"copy", "OV5.PRO", "B.PRO"}, closed).status, 0);
  EXPECT_EQ(ov5pro({"new", "C.PRO"}, closed).status, 0);
  // A newly opened file gets the lowest free descriptor, which can be 1 when standard output is
  // closed. The contents checked below show that the files hold profiles and no stray output.
  EXPECT_EQ(directory_entries(), (std::vector<std::string>{"B.PRO", "C.PRO", "OV5.PRO"}));
  // B.PRO was copied after set had turned the sound off, so the 0 shows that both commands did
  // their work.
  EXPECT_EQ(get16(read_file("B.PRO"), row_named("sound").offset), 0);
  EXPECT_EQ(read_file("C.PRO"), defaults_image());
}

// A FILE to be written that is no regular file is refused by what it is,
// whatever a link in /dev or /proc would say; nothing is read from it.
TEST_F(Ov5pro, AFileToWriteThatIsNoRegularFileIsRefusedAsSuch) {
  write_file("OV5.PRO", defaults_image());
  ASSERT_EQ(::mkfifo("FIFO", 0644), 0);
  ASSERT_EQ(::mkdir("DIR", 0755), 0);
  const Bytes image = defaults_image();
  const std::string bytes(image.begin(), image.end());
  const struct {
    std::vector<std::string> args;
    const char* name;
    int status;
  } cases[] = {
      {{"set", "/dev/stdin", "sound=OFF"}, "/dev/stdin", 1},
      {{"set", "FIFO", "sound=OFF"}, "FIFO", 1},
      {{"set", "-n", "DIR", "sound=OFF"}, "DIR", 2},
      {{"copy", "OV5.PRO", "FIFO"}, "FIFO", 1},
      {{"copy", "OV5.PRO", "/dev/stdin"}, "/dev/stdin", 1},
      {{"new", "--force", "DIR"}, "DIR", 1},
      {{"copy", "-n", "OV5.PRO", "/dev/null"}, "/dev/null", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.name);
    const Outcome run = ov5pro(c.args, {bytes, true});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err,
              "ov5pro: \"" + std::string(c.name) + "\": not a regular file; nothing written\n");
  }
  EXPECT_EQ(directory_entries(), (std::vector<std::string>{"DIR", "FIFO", "OV5.PRO"}));
  // A regular file of proc is a setting of the kernel's (this one the
  // process's own name): refused before anything is written, dry run or not.
  const std::string kernel =
      "ov5pro: cannot save \"/proc/self/comm\": a file of the kernel's own "
      "(proc, sysfs), not a profile";
  const Outcome dry = ov5pro({"copy", "-n", "OV5.PRO", "/proc/self/comm"});
  EXPECT_EQ(dry.status, 2);
  EXPECT_EQ(dry.err,
            "ov5pro: \"/proc/self/comm\": not a profile: 7 bytes, fewer than its 10-byte header; "
            "copy would replace it whole\n" +
                kernel + "; the real run would fail\n");
  const Outcome real = ov5pro({"new", "--force", "/proc/self/comm"});
  EXPECT_EQ(real.status, 1);
  EXPECT_EQ(real.err, kernel + "\n");
}

// "Saved FILE" on standard output exactly when set, copy or new wrote the
// file, so that a playbook's step needs one run to tell a change: said for
// every save, never for a file that held the result already, a dry run or
// a failure.
TEST_F(Ov5pro, SavedIsSaidExactlyWhenACommandWrote) {
  write_file("OV5.PRO", defaults_image());
  ASSERT_EQ(::mkdir("DIR", 0755), 0);
  const std::string odd =
      "we\x1b"
      "ird.pro";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"set", "OV5.PRO", "sound=OFF"}, 0, "Saved OV5.PRO\n"},
      {{"set", "OV5.PRO", "sound=OFF"}, 0, ""},
      {{"set", "OV5.PRO", "sound=maybe"}, 1, ""},
      {{"set", "-n", "OV5.PRO", "sound=ON"}, 1, "sound=ON  # was: OFF\n"},
      {{"copy", "OV5.PRO", "B.PRO"}, 0, "Saved B.PRO\n"},
      {{"copy", "OV5.PRO", "B.PRO"}, 0, ""},
      {{"copy", "OV5.PRO", "B.PRO", "page_width=100"}, 0, "Saved B.PRO\n"},
      {{"copy", "OV5.PRO", "B.PRO", "page_width=100"}, 0, ""},
      {{"copy", "OV5.PRO", "NO/B.PRO"}, 1, ""},
      {{"new", "C.PRO"}, 0, "Saved C.PRO\n"},
      {{"new", "C.PRO"}, 0, ""},
      {{"new", "--force", "C.PRO"}, 0, ""},
      {{"new", "B.PRO"}, 1, ""},
      {{"new", "--force", "B.PRO"}, 0, "Saved B.PRO\n"},
      {{"new", "--force", "DIR"}, 1, ""},
      {{"new", odd}, 0, "Saved \"we\\u001bird.pro\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
    const Outcome run = ov5pro(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

// Copy with assignments: the source's settings with those on top, each
// checked as set checks it, from the command line, a LIST and standard
// input in their order; a refused one writes nothing, not even a new file.
TEST_F(Ov5pro, CopyPutsAssignmentsOnTopOfItsSourceOrWritesNothing) {
  write_file("SOURCE.PRO", quoting_image());
  write_file("LIST", Bytes{'p', 'a', 'g', 'e', '_', 'w', 'i', 'd', 't', 'h', '=', '9', '0', '\n'});
  Outcome run =
      ov5pro({"copy", "SOURCE.PRO", "OV5.PRO", "sound=ON", "--from", "LIST", "-", "page_width=80"},
             {"color_input='LT CYAN ON BLUE'\n"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Saved OV5.PRO\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ov5pro({"diff", "SOURCE.PRO", "OV5.PRO"}).out,
            "sound=ON\ncolor_input='LT CYAN ON BLUE'\npage_width=80\n");

  // The same from another source, refused: nothing written, nothing made.
  write_file("OTHER.PRO", defaults_image());
  backdate("OV5.PRO");
  const Stamp before = stamp_of("OV5.PRO");
  const Bytes held = read_file("OV5.PRO");
  for (const char* file : {"OV5.PRO", "NEW.PRO"}) {
    SCOPED_TRACE(file);
    run = ov5pro({"copy", "OTHER.PRO", file, "sound=OFF", "page_width=wide"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "ov5pro: page_width: \"wide\" is not a number\nov5pro: \"" +
                           std::string(file) + "\": nothing written\n");
  }
  EXPECT_EQ(read_file("OV5.PRO"), held);
  expect_untouched("OV5.PRO", before);
  EXPECT_FALSE(file_exists("NEW.PRO"));

  // A dry run tells the change against what FILE holds, and writes nothing.
  run = ov5pro({"copy", "-n", "OTHER.PRO", "OV5.PRO", "sound=ON", "page_width=80"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.find("sound="), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("page_width="), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("color_input='YELLOW ON BLACK'  # was: 'LT CYAN ON BLUE'\n"),
            std::string::npos)
      << run.out;
  expect_untouched("OV5.PRO", before);
  // Standard input is read once, as a SOURCE or as assignments.
  EXPECT_EQ(ov5pro({"copy", "-", "OV5.PRO", "-"}).status, 2);
}

// The value a dry run says each line replaces is one that set takes back:
// the dry run's lines turn the file into the result, their comments ignored,
// and the values they name turn the result back into the file.
TEST_F(Ov5pro, TheValuesADryRunSaysItReplacesAreTakenBackBySet) {
  write_file("OV5.PRO", quoting_image());
  write_file("ORIGINAL.PRO", read_file("OV5.PRO"));
  const Outcome dry =
      ov5pro({"set", "-n", "OV5.PRO", "sound=ON", "modem_init=ATZ",
              "data_drive=", "negative_brackets=()", "border_type=0", "data_path=\\ELSEWHERE"});
  ASSERT_EQ(dry.status, 1) << dry.err;
  std::string back;
  size_t start = 0;
  for (size_t end; (end = dry.out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = dry.out.substr(start, end - start);
    const size_t was = line.find("  # was: ");
    ASSERT_NE(was, std::string::npos) << line;
    back += line.substr(0, line.find('=') + 1) + line.substr(was + 9) + "\n";
  }
  EXPECT_EQ(std::count(back.begin(), back.end(), '\n'), 6);
  const Outcome forth = ov5pro({"set", "OV5.PRO", "-"}, {dry.out});
  ASSERT_EQ(forth.status, 0) << forth.err;
  EXPECT_EQ(ov5pro({"set", "-n", "OV5.PRO", "-"}, {dry.out}).status, 0);
  const Outcome undone = ov5pro({"set", "OV5.PRO", "-"}, {back});
  ASSERT_EQ(undone.status, 0) << undone.err;
  const Outcome same = ov5pro({"diff", "ORIGINAL.PRO", "OV5.PRO"});
  EXPECT_EQ(same.status, 0) << same.out;
}

// The columns of a line of UTF-8: one for each character, as all those of
// code page 437 take one.
size_t columns(const std::string& line) {
  return static_cast<size_t>(std::count_if(line.begin(), line.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Show fits a terminal of 80 columns whatever the texts hold: a value too
// wide for the page's column has a line of its own, whole.
TEST_F(Ov5pro, ShowsWidestLineFitsEightyColumns) {
  Profile p;
  std::memset(p.data_path, '\xB0', 64);
  std::memset(p.modem_init, 'M', 60);
  std::memset(p.startup_database, 'S', 8);
  std::snprintf(p.modem_predial, sizeof p.modem_predial, "%s", std::string(37, 'P').c_str());
  write_file("OV5.PRO", image_of(p));
  const Outcome run = ov5pro({"show"});
  ASSERT_EQ(run.status, 0) << run.err;
  size_t widest = 0;
  size_t start = 0;
  for (size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = run.out.substr(start, end - start);
    EXPECT_LE(columns(line), 80u) << line;
    EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
    widest = std::max(widest, columns(line));
  }
  EXPECT_EQ(widest, 80u);  // the predial string, as wide as the column takes
  std::string path;
  for (int i = 0; i < 64; ++i) path += "░";
  EXPECT_NE(run.out.find("  Database Pathname\n    " + path + "\n"), std::string::npos);
  EXPECT_NE(run.out.find("  Modem Initialization string\n    " + std::string(60, 'M') + "\n"),
            std::string::npos);
}

// A reader that stops reading ends ov5pro as it ends cat: by SIGPIPE, with
// nothing said (`ov5pro show | head`). Where the caller ignores the signal,
// the failed write is status 2 and said, as every failed write is.
TEST_F(Ov5pro, AClosedPipeEndsItBySigpipeOrIsStatusTwoWhereTheSignalIsIgnored) {
  write_file("OV5.PRO", defaults_image());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"show"}, {"show", "--json"}, {"new", "B.PRO"}}) {
    SCOPED_TRACE(args.back());
    RunInput input;
    input.out_reader_gone = true;
    Outcome run = ov5pro(args, input);
    EXPECT_EQ(run.status, 128 + SIGPIPE);
    EXPECT_EQ(run.err, "");
    input.sigpipe_ignored = true;
    ::unlink("B.PRO");
    run = ov5pro(args, input);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "ov5pro: standard output: Broken pipe\n");
  }
  // The save is done before "Saved" is said: the file is there.
  EXPECT_EQ(read_file("B.PRO"), defaults_image());
}

// The commonest profile of all, the built-in defaults, as new makes it and
// as the setup program saves it (from nothing, which keeps the blank drive
// as two spaces, and after loading one, which empties it): every command
// that would write what it holds leaves it as it is, inode, bytes and time
// stamps, says nothing, and a dry run says 0. A killed save's leftovers
// beside it go all the same.
TEST_F(Ov5pro, ADefaultProfileIsLeftAsItIsByEveryCommandThatChangesNothing) {
  ASSERT_EQ(ov5pro({"new", "NEW.PRO"}).status, 0);
  const Bytes made_by_new = read_file("NEW.PRO");
  const Bytes first_save = setup_program_load_and_save();
  const Bytes second_save = setup_program_load_and_save();
  ASSERT_EQ(::unlink("OV5.PRO"), 0);
  ASSERT_EQ(::unlink("NEW.PRO"), 0);
  EXPECT_NE(first_save, second_save);  // the drive's two bytes
  const std::vector<std::string> commands[] = {
      {"set", "F.PRO", "sound=ON"},
      {"set", "-n", "F.PRO", "sound=ON"},
      {"set", "F.PRO"},
      {"set", "-n", "F.PRO"},
      {"set", "F.PRO", "data_drive=", "display_speed=FAST"},
      {"new", "F.PRO"},
      {"new", "--force", "F.PRO"},
      {"copy", "F.PRO", "F.PRO"},
      {"copy", "DEFAULTS.PRO", "F.PRO"},
      {"copy", "-n", "DEFAULTS.PRO", "F.PRO", "sound=ON"},
  };
  const struct {
    const char* how;
    const Bytes& bytes;
  } profiles[] = {{"new", made_by_new}, {"first save", first_save}, {"second save", second_save}};
  for (const auto& made : profiles) {
    SCOPED_TRACE(made.how);
    write_file("F.PRO", made.bytes);
    // The other way of writing the defaults, as the source of a copy.
    write_file("DEFAULTS.PRO", &made.bytes == &second_save ? first_save : second_save);
    for (const char* kind : {"ov5setup-old", "ov5setup-new"})
      write_file(("F.PRO.Left0Behind1." + std::string(kind)).c_str(), made.bytes);
    for (const auto& args : commands) {
      SCOPED_TRACE(args[0] + " " + args[1] + " " + args.back());
      backdate("F.PRO");
      const Stamp before = stamp_of("F.PRO");
      const Outcome run = ov5pro(args);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(read_file("F.PRO"), made.bytes);
      expect_untouched("F.PRO", before);
    }
    EXPECT_EQ(directory_entries(), (std::vector<std::string>{"DEFAULTS.PRO", "F.PRO"}));
  }
}

}  // namespace
