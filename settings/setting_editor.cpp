// Changing one setting in place: the setting's number chooses its way (a
// list, a colour, a typed text or a typed number) and its own details. The
// value in the profile and its value text always change together; nothing
// here draws a page or moves between settings.
#include "settings/setting_editor.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "console/field_editor.h"
#include "console/texts.h"
#include "console/tones.h"
#include "console/video.h"
#include "pc/cp437.h"
#include "profile/profile.h"
#include "settings/catalogue.h"
#include "settings/pages.h"
#include "settings/value_texts.h"

namespace {

// While a setting is changed, the field editor and the choosers draw in
// these fixed colours, so that whatever colours the user picks for Orvanta
// the setup program's own fields stay readable.
constexpr int16_t working_color_general = 7;
constexpr int16_t working_color_input = 112;
constexpr int16_t working_color_plus = 15;

constexpr TextAttribute value_attribute = 15;
constexpr int16_t value_columns = 34;
constexpr int16_t field_visible_width = 36;

// The eleven space characters in the order of their option list.
constexpr pc::Cp437Text<11> pad_chars = u8"_*-.»░▒▓≡∙■";
static_assert(pad_chars.length == 11);
static_assert(static_cast<unsigned char>(pad_chars.bytes[4]) == 175 &&
              static_cast<unsigned char>(pad_chars.bytes[8]) == 240 &&
              static_cast<unsigned char>(pad_chars.bytes[10]) == 254);

constexpr char bracket_openings[] = "(<[";
constexpr int16_t pound_sign = 156;
constexpr int16_t yen_sign = 157;
constexpr int16_t dollar_sign = '$';

// The profile field of every setting whose value is one 16-bit number: the
// position of a list, a colour or a typed number. Texts, the brackets pair
// and the three characters whose value is not a position have none here.
using NumberField16 = int16_t Profile::*;
constexpr NumberField16 number_fields[setting_count] = {
    &Profile::sound,                     // 0
    &Profile::display_speed,             // 1
    &Profile::snow_check,                // 2
    &Profile::border_type,               // 3
    &Profile::auto_enter,                // 4
    nullptr,                             // 5 pad_char: a character
    &Profile::date_format,               // 6
    nullptr,                             // 7 money_sign: a character
    &Profile::block_exit_key,            // 8
    &Profile::equal_search,              // 9
    &Profile::auto_fast_index,           // 10
    &Profile::check_printer,             // 11
    &Profile::file_locking,              // 12
    &Profile::modem_port,                // 13
    &Profile::long_distance_1,           // 14
    nullptr,                             // 15 modem_init: a text
    nullptr,                             // 16 modem_predial: a text
    nullptr,                             // 17 modem_hangup: a text
    &Profile::monitor_type,              // 18
    &Profile::color_general,             // 19
    &Profile::color_general_hi,          // 20
    &Profile::color_main_menu,           // 21
    &Profile::color_main_menu_hi,        // 22
    &Profile::color_sub_menu,            // 23
    &Profile::color_sub_menu_hi,         // 24
    &Profile::color_input,               // 25
    &Profile::color_field,               // 26
    &Profile::color_error,               // 27
    &Profile::color_title,               // 28
    &Profile::color_plus,                // 29
    &Profile::color_help,                // 30
    &Profile::color_help_hi,             // 31
    &Profile::color_exit,                // 32
    &Profile::color_shadow,              // 33
    nullptr,                             // 34 data_drive: a text
    nullptr,                             // 35 data_path: a text
    nullptr,                             // 36 startup_database: a text
    &Profile::clear_buffer_every,        // 37
    &Profile::report_disk_space,         // 38
    &Profile::labels_across,             // 39
    &Profile::label_vertical_spacing,    // 40
    &Profile::label_lines,               // 41
    &Profile::label_horizontal_spacing,  // 42
    &Profile::label_line_chars,          // 43
    &Profile::label_tab,                 // 44
    &Profile::labels_per_record,         // 45
    &Profile::label_remove_blanks,       // 46
    &Profile::subtotal_single,           // 47
    &Profile::use_linefeeds,             // 48
    &Profile::use_formfeeds,             // 49
    &Profile::page_width,                // 50
    &Profile::report_left_margin,        // 51
    &Profile::page_length,               // 52
    &Profile::lines_per_page,            // 53
    &Profile::report_top_margin,         // 54
    &Profile::zeros_as_blanks,           // 55
    &Profile::parenthesize_negatives,    // 56
    nullptr,                             // 57 negative_brackets: a pair
    &Profile::use_commas,                // 58
    &Profile::title_position,            // 59
    &Profile::heading_position,          // 60
    &Profile::footer_position,           // 61
    &Profile::report_remove_blanks,      // 62
    &Profile::report_pause,              // 63
    &Profile::report_output,             // 64
    &Profile::letter_text_width,         // 65
    &Profile::letter_paper_length,       // 66
    &Profile::letter_text_lines,         // 67
    &Profile::letter_top_margin,         // 68
    &Profile::letter_left_margin,        // 69
    &Profile::letter_formfeeds,          // 70
    &Profile::letter_pause,              // 71
    &Profile::letter_output,             // 72
};
static_assert(std::size(number_fields) == setting_count);

// The stored text of a typed setting and the bytes it holds, zero included.
struct TextField16 {
  char* text;
  int16_t capacity;
};

template <size_t N>
constexpr TextField16 text_field(char (&text)[N]) {
  return {text, static_cast<int16_t>(N)};
}

TextField16 stored_text(int16_t setting) {
  switch (setting) {
    case 15:
      return text_field(profile.modem_init);
    case 16:
      return text_field(profile.modem_predial);
    case 17:
      return text_field(profile.modem_hangup);
    case 35:
      return text_field(profile.data_path);
    case 36:
      return text_field(profile.startup_database);
    default:
      return {nullptr, 0};
  }
}

bool is_yes_no(int16_t setting) {
  switch (setting) {
    case 2:
    case 4:
    case 10:
    case 11:
    case 12:
    case 14:
    case 38:
    case 46:
    case 47:
    case 48:
    case 49:
    case 55:
    case 56:
    case 58:
    case 62:
    case 63:
    case 70:
    case 71:
      return true;
    default:
      return false;
  }
}

int16_t option_count(const OptionSlot* list) {
  int16_t count = 0;
  while (list[count][0] != 0) ++count;
  return count;
}

// Joins character classes into the field editor's typeable characters,
// never past the end of its buffer.
void set_accepted_chars(std::initializer_list<const char*> classes) {
  char* out = field_editor.accepted_chars;
  size_t room = sizeof field_editor.accepted_chars - 1;
  for (const char* part : classes) {
    for (; *part != 0 && room > 0; ++part, --room) *out++ = *part;
  }
  *out = 0;
}

// The three colours that have a working value, by setting: their index in
// the kept values, or -1.
int16_t working_color_index(int16_t setting) {
  switch (setting) {
    case 19:
      return 0;  // color_general
    case 25:
      return 1;  // color_input
    case 29:
      return 2;  // color_plus
    default:
      return -1;
  }
}

constexpr int16_t working_colors[3] = {working_color_general, working_color_input,
                                       working_color_plus};

int16_t* working_color_field(int16_t index) {
  switch (index) {
    case 0:
      return &profile.color_general;
    case 1:
      return &profile.color_input;
    default:
      return &profile.color_plus;
  }
}

KeyCode change_by_list(int16_t row, int16_t column, int16_t n, const KeyCode* keys) {
  OptionSlot yes_no[3];
  const OptionSlot* list = catalogue[n].options;
  if (is_yes_no(n) || list == nullptr) {
    yes_no_options(yes_no);
    list = yes_no;
  }

  int16_t position = 0;
  switch (n) {
    case 5:
      position = find_char(pad_chars.c_str(), profile.pad_char & 0xFF);
      break;
    case 7:
      position = profile.money_sign == pound_sign ? 1 : profile.money_sign == yen_sign ? 2 : 0;
      break;
    case 57:
      position = find_char(bracket_openings, profile.negative_brackets.opening & 0xFF);
      break;
    default:
      position = profile.*number_fields[n];
      break;
  }
  // A position outside the list would show a slot that is not there; the
  // profile's checks keep this from arising, but it must never be read.
  if (position < 0 || position >= option_count(list)) position = 0;

  const auto attribute =
      static_cast<TextAttribute>(n == 3 || n == 5 ? profile.color_general : profile.color_input);
  const KeyCode key = choose_option(n, position, list, row, column, attribute, keys);

  switch (n) {
    case 5:
      profile.pad_char = static_cast<unsigned char>(pad_chars.bytes[position]);
      break;
    case 7:
      profile.money_sign = position == 1 ? pound_sign : position == 2 ? yen_sign : dollar_sign;
      break;
    case 57:
      profile.negative_brackets.opening = static_cast<unsigned char>(list[position][0]);
      profile.negative_brackets.closing = static_cast<unsigned char>(list[position][1]);
      break;
    default:
      profile.*number_fields[n] = position;
      break;
  }
  return key;
}

KeyCode change_color(int16_t row, int16_t column, int16_t n, const KeyCode* keys,
                     int16_t (&kept)[3]) {
  int16_t& field = profile.*number_fields[n];
  const int16_t index = working_color_index(n);
  if (index >= 0) field = kept[index];
  const KeyCode key = choose_color(field, catalogue[n].value_text, row, column, keys);
  if (index >= 0) {
    kept[index] = field;
    field = working_colors[index];
  }
  return key;
}

KeyCode change_text(int16_t row, int16_t column, int16_t n) {
  if (n == 35)
    set_accepted_chars({letters, digits, file_name_chars, "\\"});
  else if (n == 36)
    set_accepted_chars({letters, digits, file_name_chars});
  else
    set_accepted_chars({letters, digits, file_name_chars, "=", "+", " "});

  const TextField16 stored = stored_text(n);
  char* value_text = catalogue[n].value_text;
  // The field is copied back whole, trailing spaces and zero included; a
  // stored text smaller than the field would be overrun.
  const auto width = static_cast<int16_t>(
      catalogue[n].width < stored.capacity - 1 ? catalogue[n].width : stored.capacity - 1);

  copy_padded(value_text, stored.text, width, ' ');
  const KeyCode key = edit_field(TextField, row, column, value_text, width, value_attribute);
  std::memcpy(stored.text, value_text, static_cast<size_t>(width));
  stored.text[width] = 0;
  return key;
}

KeyCode change_drive(int16_t row, int16_t column, int16_t n) {
  set_accepted_chars({letters});
  char* value_text = catalogue[n].value_text;
  // An empty drive shows as a space: the field must hold a character to edit.
  copy_padded(value_text, profile.data_drive, 1, ' ');
  const KeyCode key = edit_field(TextField, row, column, value_text, 1, value_attribute);

  char letter = value_text[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  value_text[0] = letter;
  profile.data_drive[0] = letter;
  profile.data_drive[1] = ':';
  profile.data_drive[2] = 0;
  return key;
}

// Leading spaces, an optional minus, then digits up to the first other
// character; no digits give 0. Held within 16 bits whatever was typed.
int32_t parse_number(const char* text) {
  while (*text == ' ') ++text;
  const bool negative = *text == '-';
  if (negative) ++text;
  int32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > 32768) value = 32768;
  }
  if (negative) value = -value;
  return value > 32767 ? 32767 : value;
}

int16_t to_int16(int32_t value) {
  if (value > 32767) return 32767;
  if (value < -32768) return -32768;
  return static_cast<int16_t>(value);
}

// One correction of a number: the new value, and a blip when the rule has one.
void correct(int32_t& value, int32_t replacement, bool tone) {
  value = replacement;
  if (tone) blip();
}

int32_t apply_number_rules(int16_t n, int32_t v) {
  const Profile& p = profile;
  switch (n) {
    case 37:  // clear_buffer_every
      if (v < 1) correct(v, 1, false);
      break;
    case 39:  // labels_across: kept as typed
      break;
    case 40:  // label_vertical_spacing
      if (v < 1) correct(v, 6, false);
      break;
    case 41:  // label_lines
      if (v > p.label_vertical_spacing) correct(v, p.label_vertical_spacing, false);
      if (v < 1) correct(v, 5, false);
      break;
    case 42:  // label_horizontal_spacing
      if (v < 1) correct(v, 36, false);
      break;
    case 43:  // label_line_chars
      if (v > p.label_horizontal_spacing) correct(v, p.label_horizontal_spacing, false);
      if (v < 1) correct(v, 34, false);
      break;
    case 44:  // label_tab
    case 45:  // labels_per_record
      if (v < 1) correct(v, 1, false);
      break;
    case 50:  // page_width
      if (v < 1) correct(v, 80, false);
      break;
    case 51:  // report_left_margin
      if (v >= p.page_width) correct(v, 0, true);
      break;
    case 52:  // page_length
      if (v < 1) correct(v, 1, false);
      break;
    case 53:  // lines_per_page
      if (v > p.page_length) correct(v, p.page_length, true);
      if (v < 1) correct(v, 1, false);
      break;
    case 54: {  // report_top_margin
      const int32_t room = p.page_length - p.lines_per_page;
      if (v >= p.page_length) correct(v, 0, true);
      if (v > room) correct(v, room, true);
      break;
    }
    case 65:  // letter_text_width
      if (v < 18) correct(v, 18, true);
      if (v > 70) correct(v, 70, true);
      break;
    case 66:  // letter_paper_length
      if (v < 1) correct(v, 1, true);
      if (v > 100) correct(v, 100, true);
      break;
    case 67:  // letter_text_lines
      if (v < 1) correct(v, 1, true);
      if (v > 66) correct(v, 66, true);
      break;
    case 68: {  // letter_top_margin
      const int32_t room = p.letter_paper_length - p.letter_text_lines;
      if (v >= p.letter_paper_length) correct(v, 0, true);
      if (v > room) correct(v, room, true);
      break;
    }
    case 69:  // letter_left_margin
      if (v >= p.letter_text_width)
        correct(v, 0, true);
      else if (v > 40)
        correct(v, 40, true);
      break;
    default:
      break;
  }
  return v;
}

KeyCode change_number(int16_t row, int16_t column, int16_t n) {
  set_accepted_chars({n == 39 ? "12345" : digits});
  char* value_text = catalogue[n].value_text;
  // The text always holds the number filled to the setting's width; a text
  // of any other length would make the field wider than its buffer.
  const int16_t catalogue_width = catalogue[n].width;
  auto width = static_cast<int16_t>(std::strlen(value_text));
  if (width < 1 || width > catalogue_width) {
    width = catalogue_width;
    pad_string(value_text, width, ' ');
  }

  const KeyCode key = edit_field(NumberField, row, column, value_text, width, value_attribute);

  int16_t& field = profile.*number_fields[n];
  field = to_int16(parse_number(value_text));
  field = to_int16(apply_number_rules(n, field));

  if (n != 39) {
    char number[8];
    std::snprintf(number, sizeof number, "%d", field);
    copy_padded(value_text, number, width, ' ');
  }
  return key;
}

}  // namespace

KeyCode edit_setting(int16_t row, int16_t column, int16_t setting, const KeyCode* keys) {
  field_editor.nav_exit = 1;
  field_editor.visible_width = field_visible_width;

  int16_t kept[3] = {profile.color_general, profile.color_input, profile.color_plus};
  for (int16_t i = 0; i < 3; ++i) *working_color_field(i) = working_colors[i];

  show_setting_help(setting);

  KeyCode key = 0;
  switch (setting) {
    case 15:
    case 16:
    case 17:
    case 35:
    case 36:
      key = change_text(row, column, setting);
      break;
    case 34:
      key = change_drive(row, column, setting);
      break;
    case 37:
    case 39:
    case 40:
    case 41:
    case 42:
    case 43:
    case 44:
    case 45:
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 65:
    case 66:
    case 67:
    case 68:
    case 69:
      key = change_number(row, column, setting);
      break;
    default:
      if (setting >= 19 && setting <= 33)
        key = change_color(row, column, setting, keys, kept);
      else
        key = change_by_list(row, column, setting, keys);
      break;
  }

  for (int16_t i = 0; i < 3; ++i) *working_color_field(i) = kept[i];

  put_text_n(row, column, catalogue[setting].value_text, value_attribute, value_columns);
  return key;
}
