// The ov5pro program run as a user runs it, in a directory of its own: its
// output, its exit status and the files it leaves, against profiles built here
// from the file layout and against the setup program's own load and save.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

std::string utf8(std::string_view cp437) {
  std::string out;
  for (const char byte : cp437)
    text::append_utf8(out, text::cp437_glyphs[static_cast<unsigned char>(byte)]);
  return out;
}

const ProfileRow& row_named(const char* field) {
  for (const ProfileRow& row : profile_rows)
    if (std::strcmp(row.field, field) == 0) return row;
  ADD_FAILURE() << "no row " << field;
  return profile_rows[0];
}

void put_field(Bytes& image, const char* field, int16_t value) {
  put16(image, row_named(field).offset, value);
}

Bytes defaults_image() {
  return image_of(Profile{});
}

// The first `size` bytes of an image, with another version's tag.
Bytes older(Bytes image, const char* tag7, size_t size) {
  put_tag(image, tag7);
  image.resize(size);
  return image;
}

// The profile as the setup program holds it after loading `name`.
Profile loaded(const char* name) {
  profile = Profile{};
  read_profile_file(name, nullptr);
  return profile;
}

// What the setup program itself writes over "OV5.PRO" when it is started,
// shown the first screen and told to save at once: its own load and save.
Bytes setup_program_load_and_save() {
  power_on();
  pc::scripted::push_keys({KeyEnter, KeyF10, KeyY});
  char name[] = "ov5setup";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(run(1, argv), 0);
  return read_file("OV5.PRO");
}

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
      title.resize(40, ' ');
      expected += "  " + title + " " + utf8(catalogue[n].value_text) + "\n";
    }
  }
  EXPECT_EQ(run.out, expected);
  // The glyphs of code page 437 arrive as UTF-8.
  EXPECT_NE(run.out.find("  Menu border type                         ▐▀▀▌\n"), std::string::npos);
  EXPECT_NE(run.out.find("  General Color                            WHITE ON BLUE        \n"),
            std::string::npos);
}

TEST_F(Ov5pro, ShowJsonGivesEveryStoredValueAndTextEscaped) {
  Bytes image = defaults_image();
  // A stored text may hold what no one can type: quotes, backslashes, and
  // the PC's symbols below 32.
  put_text_bytes(image, row_named("modem_init").offset, "A\"B\\C\x01", 61);
  put_field(image, "money_sign", 156);
  write_file("OV5.PRO", image);

  const Outcome run = ov5pro({"show", "--json"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.out.rfind("{\n  \"file\": \"OV5.PRO\",\n  \"version\": \"5.1A\",\n  \"complete\": true,\n"
                    "  \"settings\": [\n",
                    0),
      0u);
  const char* objects[] = {
      R"j({"number": 0, "screen": 0, "title": "Do you want the sound On or Off", "field": "sound", "value": 1, "text": "ON "},)j",
      R"j({"number": 5, "screen": 0, "title": "Space Character", "field": "pad_char", "value": 95, "text": "_"},)j",
      R"j({"number": 7, "screen": 0, "title": "Default Monetary Sign", "field": "money_sign", "value": 156, "text": "£"},)j",
      R"j({"number": 15, "screen": 0, "title": "Modem Initialization string", "field": "modem_init", "value": "A\"B\\C☺", "text": "A\"B\\C☺"},)j",
      R"j({"number": 19, "screen": 1, "title": "General Color", "field": "color_general", "value": 23, "text": "WHITE ON BLUE        "},)j",
      R"j({"number": 34, "screen": 2, "title": "Database Drive to store database", "field": "data_drive", "value": "", "text": ""},)j",
      R"j({"number": 57, "screen": 4, "title": "Type of Brackets for neg. numbers", "field": "negative_brackets", "value": [40, 41], "text": "()"},)j",
      R"j({"number": 72, "screen": 5, "title": "Print to the Screen, Printer, or Disk", "field": "letter_output", "value": 0, "text": "SCREEN "})j",
  };
  for (const char* object : objects)
    EXPECT_NE(run.out.find(std::string("    ") + object + "\n"), std::string::npos) << object;
  size_t count = 0;
  for (size_t at = 0; (at = run.out.find("{\"number\": ", at)) != std::string::npos; ++at) ++count;
  EXPECT_EQ(count, static_cast<size_t>(setting_count));
  // Every setting is named by the field of its row in the file layout, each
  // name once.
  std::vector<std::string> fields;
  for (size_t at = 0; (at = run.out.find("\"field\": \"", at)) != std::string::npos;) {
    at += 10;
    fields.push_back(run.out.substr(at, run.out.find('"', at) - at));
  }
  ASSERT_EQ(fields.size(), static_cast<size_t>(setting_count));
  for (const std::string& field : fields) {
    bool in_layout = false;
    for (const ProfileRow& row : profile_rows)
      in_layout = in_layout || field == row.field || field + ".opening" == row.field;
    EXPECT_TRUE(in_layout) << field;
    EXPECT_EQ(std::count(fields.begin(), fields.end(), field), 1) << field;
  }
  EXPECT_EQ(run.out.substr(run.out.size() - 6), "  ]\n}\n");
}

// What check prints after its first line, and its exit status.
struct CheckCase {
  const char* name;
  Bytes image;
  std::string report;
  int status;
};

TEST_F(Ov5pro, CheckReportsExactlyTheReadersReplacements) {
  std::vector<CheckCase> cases;
  cases.push_back({"as written", defaults_image(), "nothing replaced\n", 0});
  {
    Bytes image = defaults_image();
    put_field(image, "sound", 2);
    put_field(image, "color_title", 128);
    put_field(image, "label_lines", 50);  // with label_vertical_spacing 6
    put_field(image, "labels_per_record", 999);
    cases.push_back({"out of range", image,
                     "item 0 sound: 2 in the file, 1 used\n"
                     "item 20 color_title: 128 in the file, 15 used\n"
                     "item 33 label_lines: 50 in the file, 6 used\n",
                     1});
  }
  {
    Bytes image = defaults_image();
    put_field(image, "monitor_type", 1);
    put_text_bytes(image, row_named("data_drive").offset, "c:", 3);
    put_field(image, "negative_brackets.closing", '}');
    cases.push_back({"changed by another item, texts, halves", image,
                     "item 3 border_type: 3 in the file, 0 used (changed by a later item's check)\n"
                     "item 26 data_drive: \"c:\" in the file, \"C:\" used\n"
                     "item 49 negative_brackets.closing: 125 in the file, 41 used\n",
                     1});
  }
  {
    Bytes image = defaults_image();
    image.resize(300);
    cases.push_back({"cut 5.1A", image,
                     "reading stopped at item 69 modem_init: the file ends after 300 bytes, within "
                     "the item (bytes 280 to 340); items 69 to 73 are not read and keep their "
                     "built-in values\n",
                     1});
  }
  cases.push_back({"5.00", older(defaults_image(), "OV 5.00", 213),
                   "items 65 to 73 are not in a 5.00 profile; their built-in values are used\n"
                   "nothing replaced\n",
                   0});
  {
    Bytes image = older(defaults_image(), "OV 5.00", 467);
    cases.push_back({"5.00 with bytes behind it", image,
                     "items 65 to 73 are not in a 5.00 profile; their built-in values are used\n"
                     "254 bytes behind the last item (from byte 213) are not read\n"
                     "nothing replaced\n",
                     0});
  }
  {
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
    EXPECT_EQ(run.out, "\"OV5.PRO\": version " +
                           std::string(c.image.size() >= 7
                                           ? std::string(c.image.begin() + 3, c.image.begin() + 7)
                                           : "") +
                           ", " + std::to_string(c.image.size()) + " bytes\n" + c.report);
    EXPECT_EQ(run.err, "");
  }
}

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
  std::vector<std::string> assignments;
  void (*change)(Profile&);
  std::string err;
};

TEST_F(Ov5pro, SetAppliesEveryKindOfValueAsTheSettingEditorDoes) {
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
      {{"monitor_type=mono"}, [](Profile& p) { p.monitor_type = 1; }, ""},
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
         std::snprintf(p.data_path, sizeof p.data_path, "%-64s", "\\ORVANTA\\DATA");
       },
       ""},
      {{"startup_database=CLIENTS"},
       [](Profile& p) { std::snprintf(p.startup_database, sizeof p.startup_database, "CLIENTS "); },
       ""},
      {{"data_drive=d"}, [](Profile& p) { std::snprintf(p.data_drive, 3, "D:"); }, ""},
      {{"data_drive=E:"}, [](Profile& p) { std::snprintf(p.data_drive, 3, "E:"); }, ""},
      {{"data_drive="}, [](Profile& p) { std::snprintf(p.data_drive, 3, " :"); }, ""},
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
         p.negative_brackets.opening = '<';
         p.negative_brackets.closing = ')';
       },
       ""},
      {{"negative_brackets=[91,93]"},
       [](Profile& p) {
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
      {{"page_width=0"},
       [](Profile& p) { p.page_width = 80; },
       "ov5pro: page_width: 0 corrected to 80: below 1\n"},
      {{"label_vertical_spacing=0"},
       [](Profile& p) { p.label_vertical_spacing = 6; },
       "ov5pro: label_vertical_spacing: 0 corrected to 6: below 1\n"},
      {{"label_lines=9"},
       [](Profile& p) { p.label_lines = 6; },
       "ov5pro: label_lines: 9 corrected to 6: above label_vertical_spacing (6)\n"},
      {{"report_left_margin=80"},
       [](Profile& p) { p.report_left_margin = 0; },
       "ov5pro: report_left_margin: 80 corrected to 0: not below page_width (74)\n"},
      // In order: the margin is held to the width just set.
      {{"page_width=100", "report_left_margin=80"},
       [](Profile& p) {
         p.page_width = 100;
         p.report_left_margin = 80;
       },
       ""},
      {{"report_left_margin=-5"}, [](Profile& p) { p.report_left_margin = -5; }, ""},
      {{"report_top_margin=20"},
       [](Profile& p) { p.report_top_margin = 8; },
       "ov5pro: report_top_margin: 20 corrected to 8: above page_length - lines_per_page (8)\n"},
      {{"letter_text_width=10", "letter_paper_length=200"},
       [](Profile& p) {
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
         p.letter_left_margin = 0;
       },
       "ov5pro: letter_left_margin: 35 corrected to 0: not below letter_text_width (30)\n"},
  };
  for (const Good& c : cases) {
    SCOPED_TRACE(c.assignments.front());
    write_file("OV5.PRO", defaults_image());
    Profile expected = loaded("OV5.PRO");
    c.change(expected);
    std::vector<std::string> args = {"set", "OV5.PRO"};
    args.insert(args.end(), c.assignments.begin(), c.assignments.end());
    const Outcome run = ov5pro(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_SAME_BYTES(read_file("OV5.PRO"), image_of(expected));
  }
}

TEST_F(Ov5pro, SetRefusesABadValueAndLeavesTheFileAsItWas) {
  struct Bad {
    std::vector<std::string> assignments;
    std::string message;
  };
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
      {{"data_drive=CD"},
       "ov5pro: data_drive: \"CD\" is not a drive letter A to Z (or empty for none)\n"},
      {{"data_path=C:\\DATA"},
       "ov5pro: data_path: \"C:\\\\DATA\" has \":\", which cannot be typed here; the field takes "
       "letters, digits and -!@#$%^&()_{}'~\\\n"},
      {{"startup_database=CUSTOMERS"},
       "ov5pro: startup_database: \"CUSTOMERS\" is 9 characters long; the field holds 8\n"},
      {{"modem_init=" + std::string(61, 'A')},
       ("ov5pro: modem_init: \"" + std::string(61, 'A') +
        "\" is 61 characters long; the field holds 60\n")},
      {{"modem_init=AT\xff"}, "ov5pro: modem_init: the value is not valid UTF-8\n"},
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
  put_field(image, "page_length", 120);  // replaced on reading, so a save would show
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.assignments.front());
    write_file("OV5.PRO", image);
    std::vector<std::string> args = {"set", "OV5.PRO"};
    args.insert(args.end(), c.assignments.begin(), c.assignments.end());
    const Outcome run = ov5pro(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "ov5pro: \"OV5.PRO\": 1 stored value was replaced on reading, as the setup "
              "program replaces them (ov5pro check tells which)\n" +
                  c.message + "ov5pro: \"OV5.PRO\": nothing written\n");
    EXPECT_EQ(read_file("OV5.PRO"), image);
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
    EXPECT_SAME_BYTES(written, expected);
  }
}

TEST_F(Ov5pro, SetRefusesAFileItCannotReadWholeAndReportsAFailedSave) {
  Outcome run = ov5pro({"set", "OV5.PRO", "sound=off"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ov5pro: \"OV5.PRO\": No such file or directory; nothing written\n");
  EXPECT_FALSE(file_exists("OV5.PRO"));

  Bytes cut = defaults_image();
  cut.resize(300);
  write_file("OV5.PRO", cut);
  run = ov5pro({"set", "OV5.PRO", "sound=off"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("ov5pro: \"OV5.PRO\": damaged: reading stopped at item 69 modem_init"),
            std::string::npos);
  EXPECT_EQ(read_file("OV5.PRO"), cut);

  // A profile the user may read but not change: the save fails, the file
  // stays.
  if (!become_ordinary_user()) return;
  write_file("OV5.PRO", defaults_image(), 0444);
  ASSERT_EQ(::chmod(".", 0555), 0);
  run = ov5pro({"set", "OV5.PRO", "sound=off"});
  ::chmod(".", 0755);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("ov5pro: cannot save \"OV5.PRO\": ", 0), 0u) << run.err;
  EXPECT_EQ(read_file("OV5.PRO"), defaults_image());
}

TEST_F(Ov5pro, NewWritesTheDefaultsAndReplacesAFileOnlyWhenForced) {
  Outcome run = ov5pro({"new"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read_file("OV5.PRO"), defaults_image());

  Bytes other = defaults_image();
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
  };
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
  Profile p;
  p.sound = 0;
  p.border_type = 2;
  p.block_exit_key = 0;
  p.equal_search = 0;
  std::snprintf(p.modem_init, sizeof p.modem_init, "AT&F S0=1");
  std::snprintf(p.modem_predial, sizeof p.modem_predial, "it's");
  p.color_input = 112;
  std::snprintf(p.data_drive, sizeof p.data_drive, "D:");
  std::snprintf(p.data_path, sizeof p.data_path, "%-64s", "\\DATA");
  p.page_width = 132;
  p.negative_brackets = {'<', ')'};
  return image_of(p);
}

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
    std::FILE* shell = ::popen(("printf '%s|' " + line).c_str(), "r");
    ASSERT_NE(shell, nullptr);
    char words[256] = {};
    const size_t n = std::fread(words, 1, sizeof words - 1, shell);
    ::pclose(shell);
    const size_t equals = line.find('=');
    std::string value = line.substr(equals + 1);
    // The shell's word, unquoted by hand.
    std::string expected = line.substr(0, equals + 1);
    if (value.front() == '\'') {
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
  for (const char* other : {"A.PRO", "OLD.PRO"}) {
    run = ov5pro({"diff", "A.PRO", other});
    EXPECT_EQ(run.status, 0) << other;
    EXPECT_EQ(run.out, "") << other;
  }
  // From standard input, either side, and a pipe as well as a file.
  for (const bool pipe : {false, true}) {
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
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("ov5pro: \"CUT.PRO\": damaged: reading stopped at item 69", 0), 0u);
  run = ov5pro({"diff", "MISSING.PRO", "A.PRO"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "ov5pro: \"MISSING.PRO\": No such file or directory\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"diff", "A.PRO"}, {"diff", "-", "-"}, {"diff", "a", "b", "c"}})
    EXPECT_EQ(ov5pro(args).status, 2) << args.size();
}

// The README's pipeline, with cat for ssh: one installation's profile
// driven onto another's.
TEST_F(Ov5pro, TheReadmesPipelineCarriesAProfileOntoAnother) {
  ASSERT_EQ(::mkdir("head", 0755), 0);
  ASSERT_EQ(::mkdir("branch", 0755), 0);
  write_file("head/OV5.PRO", quoting_image());
  write_file("branch/OV5.PRO", older(defaults_image(), "OV 5.00", 213));
  const std::string tool = OV5PRO_BINARY;
  const std::string pipeline =
      "cat head/OV5.PRO | " + tool + " diff branch/OV5.PRO - | " + tool + " set branch/OV5.PRO -";
  ASSERT_EQ(std::system(pipeline.c_str()), 0);
  const Outcome run = ov5pro({"diff", "branch/OV5.PRO", "head/OV5.PRO"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
}

TEST_F(Ov5pro, SetReadsAssignmentLinesInTheirPlaceFromStandardInputAndFiles) {
  const std::string lines =
      "# the branch offices\n"
      "sound=OFF\n"
      "\n"
      "   color_input='BLACK ON WHITE'   # the marker\n"
      "modem_init=\"ATZ S0=1\"\r\n"
      "data_path=\\\\ORVANTA\\\\DATA\n"
      "page_width=100\n"
      "report_left_margin=80";  // the last line without its line end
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
  Outcome run = ov5pro({"set", "OV5.PRO", "sound=ON", "-", "page_length=70"}, {lines, true});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_SAME_BYTES(read_file("OV5.PRO"), expected(0, 70));

  write_file("OV5.PRO", defaults_image());
  write_file("branch.txt", Bytes(lines.begin(), lines.end()));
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
  for (const std::vector<std::string>& args : {std::vector<std::string>{"set", "OV5.PRO", "-", "-"},
                                               {"set", "-", "sound=OFF"},
                                               {"set", "OV5.PRO", "--from"},
                                               {"show", "--from", "branch.txt"},
                                               {"new", "-"}})
    EXPECT_EQ(ov5pro(args).status, 2) << args[1] << " " << args.back();
  EXPECT_EQ(read_file("OV5.PRO"), defaults_image());
}

TEST_F(Ov5pro, ShowAndCheckReadTheProfileFromStandardInput) {
  write_file("OV5.PRO", defaults_image());
  const Bytes image = defaults_image();
  const std::string bytes(image.begin(), image.end());
  const std::string shown = ov5pro({"show"}).out;
  for (const bool pipe : {false, true}) {
    Outcome run = ov5pro({"show", "-"}, {bytes, pipe});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "standard input" + shown.substr(shown.find(':')));

    // A pipe has no size to tell.
    run = ov5pro({"check", "-"}, {bytes, pipe});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, pipe ? "standard input: version 5.1A\nnothing replaced\n"
                            : "standard input: version 5.1A, 467 bytes\nnothing replaced\n");
  }
  const Outcome run = ov5pro({"show", "-"}, {"OV 4"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "ov5pro: standard input: not a profile: 4 bytes, fewer than its 10-byte header\n");
}

TEST_F(Ov5pro, JsonIsValidAndMessagesQuoteWhateverANameHolds) {
  Bytes image = defaults_image();
  put_text_bytes(image, row_named("modem_init").offset,
                 "A\xff"
                 "B",
                 61);
  write_file("caf\xe9.pro", image);
  Outcome run = ov5pro({"show", "--json", "caf\xe9.pro"});
  EXPECT_EQ(run.status, 0);
  // The byte that is not UTF-8 becomes U+FFFD; byte 255 the no-break space.
  EXPECT_NE(run.out.find("\"file\": \"caf\xef\xbf\xbd.pro\""), std::string::npos);
  EXPECT_NE(run.out.find("\"value\": \"A\xc2\xa0"
                         "B\", \"text\": \"A\xc2\xa0"
                         "B\""),
            std::string::npos);
  // Taken back to byte 255, which the field refuses as untypeable.
  write_file("OV5.PRO", defaults_image());
  run = ov5pro({"set", "OV5.PRO",
                "modem_init=A\xc2\xa0"
                "B"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("has \"\xc2\xa0\", which cannot be typed here"), std::string::npos);

  // A terminal's escape sequence in a name reaches no message raw.
  const std::string names[] = {"\x1b[31mred.pro", "new\nline.pro",
                               "c1\xc2\x9b"
                               "2J.pro"};
  const char* shown[] = {"\"\\u001b[31mred.pro\"", "\"new\\nline.pro\"", "\"c1\\u009b2J.pro\""};
  for (size_t i = 0; i < std::size(names); ++i) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"show", names[i]},
                                                 {"check", names[i]},
                                                 {"diff", "OV5.PRO", names[i]},
                                                 {"set", names[i], "sound=OFF"}}) {
      run = ov5pro(args);
      EXPECT_EQ(run.err.rfind("ov5pro: " + std::string(shown[i]) + ": No such file", 0), 0u)
          << run.err;
      EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    }
  }
  // Nor in a save's cause, when the name is too long for the writer to
  // repeat whole; the cause itself is still told.
  run = ov5pro({"new", "--force", "\x1b[31m" + std::string(5000, 'a')});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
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
    input.out = "/dev/full";
    const Outcome run = ov5pro(args, input);
    if (args.front() == "diff") {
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
  const Outcome run = ov5pro({"diff", "OV5.PRO", "B.PRO"}, input);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "ov5pro: standard output: No space left on device\n");
}

TEST_F(Ov5pro, HelpCommandsAndTheStatusOfAFailedSave) {
  EXPECT_EQ(ov5pro({"help"}).out, ov5pro({"--help"}).out);
  const Outcome set_help = ov5pro({"help", "set"});
  EXPECT_EQ(set_help.status, 0);
  EXPECT_EQ(set_help.out, ov5pro({"set", "--help"}).out);
  EXPECT_EQ(set_help.out.rfind("Usage: ov5pro set FILE [NAME=VALUE | - | --from LIST]...\n", 0),
            0u);
  EXPECT_EQ(ov5pro({"help", "frobnicate"}).status, 2);

  // The help says what a failed save gives, and set and new give it.
  const std::string help = ov5pro({"--help"}).out;
  EXPECT_NE(help.find("a failed save is 1 for set and new alike"), std::string::npos);
  // Read-only, in a read-only directory, whoever runs the test.
  write_file("OV5.PRO", defaults_image(), 0444);
  if (!become_ordinary_user()) return;
  ASSERT_EQ(::chmod(".", 0555), 0);
  const Outcome set = ov5pro({"set", "OV5.PRO", "sound=OFF"});
  const Outcome made = ov5pro({"new", "--force", "OV5.PRO"});
  ::chmod(".", 0755);
  for (const Outcome& run : {set, made}) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("ov5pro: cannot save \"OV5.PRO\": Permission denied", 0), 0u)
        << run.err;
  }
  EXPECT_EQ(read_file("OV5.PRO"), defaults_image());
}

TEST_F(Ov5pro, CheckSaysWhatTheItemsAfterACutHold) {
  // A monochrome profile cut within its colours: the colours not read hold
  // the monochrome set that monitor_type's check brought in.
  Bytes mono = defaults_image();
  put_field(mono, "monitor_type", 1);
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
