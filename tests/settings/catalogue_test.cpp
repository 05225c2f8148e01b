// The catalogue's shape: how many settings each screen holds, the widths,
// kinds and help of the settings, the option lists and the value-text
// buffers as the program starts.
#include "settings/catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "settings/setting_numbers.h"
#include "settings/setting_rules.h"
#include "text/cp437.h"

namespace {

// Checks the settings table as plain data: the tests walk the rows from 0 to setting_count - 1 and
// compare them with numbers and texts written out here, so a row added, moved or resized shows up
// as a difference. The row number ties everything together, since the names, widths, option lists
// and buffers are looked up by it. The value texts are the one part a test writes to; that test
// overwrites them and then relies on reset_value_texts to put the starting spaces back.
TEST(Catalogue, ScreensSplitTheSeventyThreeSettings) {
  // Each entry is the first setting of a screen, and the seventh is the end of the last one, which
  // is why the loop below runs to screen_count itself. Screen 0 holds 18 - 0 = 18 settings, screen
  // 2 holds 39 - 34 = 5.
  const int16_t expected[] = {0, 18, 34, 39, 47, 65, 73};
  for (int s = 0; s <= screen_count; ++s) EXPECT_EQ(screen_first[s], expected[s]) << s;
  EXPECT_EQ(setting_count, 73);
  int most = 0;
  for (int s = 0; s < screen_count; ++s) {
    const int count = screen_first[s + 1] - screen_first[s];
    EXPECT_LE(count, 18) << "screen " << s << " has more settings than rows";
    if (count > most) most = count;
  }
  EXPECT_EQ(most, 18);
  EXPECT_EQ(std::string(screen_titles[5]), "Form Letter Defaults (Screen 6 of 6)");
  EXPECT_EQ(std::string(screen_titles[3]), "Label Printing Defaults  (Screen 4 of 6)");
}

// A setting's name is the field of the file item its row names, so that
// `setting::page_width` is the row that changes page_width; the table
// lists every setting once, in order.
TEST(Catalogue, EverySettingNameIsTheFieldItsRowStores) {
// Makes the number and the text from one token, so the two halves of a row cannot differ by a slip
// of typing.
#define NAMED(name) \
  { setting::name, #name }
  const struct {
    int16_t number;
    const char* field;
  } names[] = {NAMED(sound),
               NAMED(display_speed),
               NAMED(snow_check),
               NAMED(border_type),
               NAMED(auto_enter),
               NAMED(pad_char),
               NAMED(date_format),
               NAMED(money_sign),
               NAMED(block_exit_key),
               NAMED(equal_search),
               NAMED(auto_fast_index),
               NAMED(check_printer),
               NAMED(file_locking),
               NAMED(modem_port),
               NAMED(long_distance_1),
               NAMED(modem_init),
               NAMED(modem_predial),
               NAMED(modem_hangup),
               NAMED(monitor_type),
               NAMED(color_general),
               NAMED(color_general_hi),
               NAMED(color_main_menu),
               NAMED(color_main_menu_hi),
               NAMED(color_sub_menu),
               NAMED(color_sub_menu_hi),
               NAMED(color_input),
               NAMED(color_field),
               NAMED(color_error),
               NAMED(color_title),
               NAMED(color_plus),
               NAMED(color_help),
               NAMED(color_help_hi),
               NAMED(color_exit),
               NAMED(color_shadow),
               NAMED(data_drive),
               NAMED(data_path),
               NAMED(startup_database),
               NAMED(clear_buffer_every),
               NAMED(report_disk_space),
               NAMED(labels_across),
               NAMED(label_vertical_spacing),
               NAMED(label_lines),
               NAMED(label_horizontal_spacing),
               NAMED(label_line_chars),
               NAMED(label_tab),
               NAMED(labels_per_record),
               NAMED(label_remove_blanks),
               NAMED(subtotal_single),
               NAMED(use_linefeeds),
               NAMED(use_formfeeds),
               NAMED(page_width),
               NAMED(report_left_margin),
               NAMED(page_length),
               NAMED(lines_per_page),
               NAMED(report_top_margin),
               NAMED(zeros_as_blanks),
               NAMED(parenthesize_negatives),
               NAMED(negative_brackets),
               NAMED(use_commas),
               NAMED(title_position),
               NAMED(heading_position),
               NAMED(footer_position),
               NAMED(report_remove_blanks),
               NAMED(report_pause),
               NAMED(report_output),
               NAMED(letter_text_width),
               NAMED(letter_paper_length),
               NAMED(letter_text_lines),
               NAMED(letter_top_margin),
               NAMED(letter_left_margin),
               NAMED(letter_formfeeds),
               NAMED(letter_pause),
               NAMED(letter_output)};
#undef NAMED
  // ASSERT stops here on a different length, before single rows are compared. Together with the
  // position check in the loop it shows that the numbers run from 0 to 72 without gap or repeat.
  ASSERT_EQ(std::size(names), static_cast<size_t>(setting_count));
  for (size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(names[i].number, static_cast<int16_t>(i)) << names[i].field;
    EXPECT_EQ(setting_field_name(names[i].number), names[i].field) << names[i].number;
  }
}

TEST(Catalogue, WidthsAndKindsOfEverySetting) {
  // Setting by setting; the modem strings 15 to 17 carry the Number kind
  // for their prompt only.
  const int16_t widths[setting_count] = {
      3,  4,  3,  4,  3,  1,  10, 1,  12, 11, 3,  3, 3, 4, 3, 60, 60, 60, 5, 21, 21, 21, 21, 21, 21,
      21, 21, 21, 21, 21, 21, 21, 21, 21, 1,  64, 8, 1, 3, 1, 3,  3,  3,  3, 2,  3,  3,  3,  3,  3,
      3,  2,  3,  3,  2,  3,  3,  2,  3,  5,  5,  5, 3, 3, 7, 2,  3,  2,  2, 2,  3,  3,  7};
  for (int16_t n = 0; n < setting_count; ++n) {
    EXPECT_EQ(catalogue[n].width, widths[n]) << n;
    // Toggle is the starting assumption and the ranges below overrule it; a new setting put in the
    // middle shifts every range and width after it.
    int16_t kind = Toggle;
    if (n >= 19 && n <= 33) kind = Color;
    if (n == 37 || (n >= 39 && n <= 45) || (n >= 50 && n <= 54) || (n >= 65 && n <= 69) ||
        (n >= 15 && n <= 17))
      kind = Number;
    if (n == 34) kind = DriveLetter;
    if (n == 35) kind = PathName;
    if (n == 36) kind = FileName;
    EXPECT_EQ(catalogue[n].kind, kind) << n;
  }
}

TEST(Catalogue, TitlesFitTheirFortyColumns) {
  size_t longest = 0;
  int16_t longest_setting = -1;
  for (int16_t n = 0; n < setting_count; ++n) {
    const size_t length = std::strlen(catalogue[n].title);
    if (length > longest) longest = length, longest_setting = n;
  }
  EXPECT_EQ(longest, 40u);
  EXPECT_EQ(std::string(catalogue[longest_setting].title),
            "Number of Labels for each record (1-999)");
  EXPECT_STREQ(catalogue[64].title, catalogue[72].title);
  EXPECT_STRNE(catalogue[64].help[1], catalogue[72].help[1]);
}

TEST(Catalogue, HelpHasOneToThreeLinesThenAnEmptyOne) {
  for (int16_t n = 0; n < setting_count; ++n) {
    EXPECT_NE(catalogue[n].help[0][0], 0) << n;
    EXPECT_EQ(catalogue[n].help[3][0], 0) << n;
  }
  // Counts the lines before the first empty one. The bound is tested before the line is read, so k
  // never reaches past the fourth line.
  const auto lines = [](int16_t n) {
    int k = 0;
    while (k < 4 && catalogue[n].help[k][0] != 0) ++k;
    return k;
  };
  EXPECT_EQ(lines(15), 1);
  EXPECT_EQ(lines(3), 2);
  EXPECT_EQ(lines(1), 3);
  // The pound and yen signs are the machine's own characters.
  EXPECT_NE(std::strchr(catalogue[7].help[1], '\x9C'), nullptr);
  EXPECT_NE(std::strchr(catalogue[7].help[2], '\x9D'), nullptr);
}

TEST(Catalogue, EveryListSettingHasOptionsAsWideAsItself) {
  for (int16_t n = 0; n < setting_count; ++n) {
    const SettingDescriptor& d = catalogue[n];
    if (d.kind != Toggle) {
      EXPECT_EQ(d.options, nullptr) << n;
      continue;
    }
    // These two are ASSERTs because the loop reads through the pointer, and an empty list would
    // pass the loop without a single check.
    ASSERT_NE(d.options, nullptr) << n;
    ASSERT_NE(d.options[0][0], 0) << n;
    // The list has no count: a slot whose first character is zero ends it. Shorter options are
    // padded with spaces, as in 'ON ' for width 3, so one drawn over another leaves nothing of it
    // behind.
    for (const OptionSlot* slot = d.options; (*slot)[0] != 0; ++slot)
      EXPECT_EQ(std::strlen(*slot), static_cast<size_t>(d.width)) << n << " '" << *slot << "'";
  }
}

// Joins the options with a bar after each, which keeps trailing spaces visible in a failure:
// setting 0 gives 'OFF|ON |'. The setting must have a list, as a null pointer is not caught here.
std::string options_of(int16_t n) {
  std::string all;
  for (const OptionSlot* slot = catalogue[n].options; (*slot)[0] != 0; ++slot)
    all += std::string(*slot) + "|";
  return all;
}

TEST(Catalogue, OptionListsInTheMachinesCharacters) {
  static constexpr text::Cp437Text border{u8"NONE|┌──┐|╔══╗|▐▀▀▌|"};
  static constexpr text::Cp437Text pad{u8"_|*|-|.|»|░|▒|▓|≡|∙|■|"};
  static constexpr text::Cp437Text money{u8"$|£|¥|"};
  // The list is compared twice, once through the converted drawing characters and once with the
  // bytes written out, so an error in the conversion cannot hide one in the list.
  EXPECT_EQ(options_of(3), border.bytes);
  EXPECT_EQ(options_of(3), "NONE|\xDA\xC4\xC4\xBF|\xC9\xCD\xCD\xBB|\xDE\xDF\xDF\xDD|");
  EXPECT_EQ(options_of(5), pad.bytes);
  EXPECT_EQ(options_of(5), "_|*|-|.|\xAF|\xB0|\xB1|\xB2|\xF0|\xF9|\xFE|");
  EXPECT_EQ(options_of(7), money.bytes);
  EXPECT_EQ(options_of(0), "OFF|ON |");
  EXPECT_EQ(options_of(6), "MM-DD-YY  |MM-DD-YYYY|DD-MM-YY  |DD-MM-YYYY|");
  EXPECT_EQ(options_of(8), "<ENTER>     |<CTRL-ENTER>|");
  EXPECT_EQ(options_of(61), "NONE |FIRST|ALL  |LAST |");
  EXPECT_EQ(options_of(72), "SCREEN |PRINTER|DISK   |");
  EXPECT_EQ(options_of(57), "()|<>|[]|");
  EXPECT_EQ(options_of(38), "NO |YES|");
}

TEST(Catalogue, ValueTextsStartAsSpacesAndResetToThem) {
  // Seven settings start one space longer than their width: setting 13 is 4 wide and starts with 5
  // spaces, setting 15 is 60 wide and starts with 61.
  const auto start_length = [](int16_t n) {
    const bool longer = n == 8 || n == 9 || n == 12 || n == 13 || (n >= 15 && n <= 17);
    return static_cast<size_t>(catalogue[n].width + (longer ? 1 : 0));
  };
  // A set drops equal addresses, so its size reaches 73 only when no two settings share a buffer.
  std::set<const char*> buffers;
  for (int16_t n = 0; n < setting_count; ++n) {
    EXPECT_EQ(std::string(catalogue[n].value_text), std::string(start_length(n), ' ')) << n;
    buffers.insert(catalogue[n].value_text);
  }
  EXPECT_EQ(buffers.size(), static_cast<size_t>(setting_count));

  // A single X also shortens each text to one character, so the reset has to bring back the length
  // as well as the spaces. That length matters, since set_number_text takes its width from the
  // text it finds.
  for (int16_t n = 0; n < setting_count; ++n) std::strcpy(catalogue[n].value_text, "X");
  reset_value_texts();
  for (int16_t n = 0; n < setting_count; ++n)
    EXPECT_EQ(std::string(catalogue[n].value_text), std::string(start_length(n), ' ')) << n;
}

TEST(Catalogue, PromptsAndColourNames) {
  EXPECT_STREQ(kind_prompts[PrinterCodes], "Enter the codes for you printer");
  EXPECT_STREQ(kind_prompts[DriveLetter], "Enter a letter A - Z");
  EXPECT_STREQ(color_names[8], "GRAY");
  EXPECT_STREQ(color_names[13], "LT MAGENTA");
  for (int16_t n = 0; n < setting_count; ++n) EXPECT_NE(catalogue[n].kind, PrinterCodes) << n;
}

}  // namespace
