// The rules by which each setting changes, shared by the setting editor on
// the page and by the command-line tool: the profile field of every setting,
// the derived list positions, the typeable characters and the number limits.
#include "settings/setting_rules.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

#include "settings/value_texts.h"
#include "text/texts.h"

namespace {

constexpr char bracket_openings[] = "(<[";
constexpr int16_t pound_sign = 156;
constexpr int16_t yen_sign = 157;
constexpr int16_t dollar_sign = '$';

// The profile field of every setting whose value is one 16-bit number. The
// texts and the brackets pair have none here.
constexpr NumberMember number_fields[setting_count] = {
    &Profile::sound,                     // 0
    &Profile::display_speed,             // 1
    &Profile::snow_check,                // 2
    &Profile::border_type,               // 3
    &Profile::auto_enter,                // 4
    &Profile::pad_char,                  // 5: a character
    &Profile::date_format,               // 6
    &Profile::money_sign,                // 7: a character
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

template <size_t N>
constexpr StoredText text_of(char (&text)[N]) {
  return {text, static_cast<int16_t>(N)};
}

// The yes/no settings are those that offer the catalogue's one yes/no list.
bool is_yes_no(int16_t setting) {
  return setting >= 0 && setting < setting_count && catalogue[setting].options == yes_no_list;
}

// Joins character classes, never past `size` bytes with the zero.
void join_classes(char* out, size_t size, std::initializer_list<const char*> classes) {
  if (size == 0) return;
  size_t room = size - 1;
  for (const char* part : classes) {
    for (; *part != 0 && room > 0; ++part, --room) *out++ = *part;
  }
  *out = 0;
}

// Records one correction and makes it.
void correct(int32_t& value, int32_t replacement, bool tone, const char* condition,
             NumberCorrections* corrections, int32_t limit = 0, bool names_field = false) {
  if (corrections != nullptr &&
      corrections->count < static_cast<int16_t>(std::size(corrections->list)))
    corrections->list[corrections->count++] = {value, replacement, condition,
                                               limit, names_field, tone};
  value = replacement;
}

int16_t to_int16(int32_t value) {
  if (value > 32767) return 32767;
  if (value < -32768) return -32768;
  return static_cast<int16_t>(value);
}

}  // namespace

SettingWay setting_way(int16_t setting) {
  switch (setting) {
    case 15:
    case 16:
    case 17:
    case 35:
    case 36:
      return SettingWay::Text;
    case 34:
      return SettingWay::DriveLetter;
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
      return SettingWay::Number;
    default:
      return setting >= 19 && setting <= 33 ? SettingWay::Colour : SettingWay::List;
  }
}

NumberMember number_field(int16_t setting) {
  if (setting < 0 || setting >= setting_count) return nullptr;
  return number_fields[setting];
}

StoredText stored_text(Profile& p, int16_t setting) {
  switch (setting) {
    case 15:
      return text_of(p.modem_init);
    case 16:
      return text_of(p.modem_predial);
    case 17:
      return text_of(p.modem_hangup);
    case 34:
      return text_of(p.data_drive);
    case 35:
      return text_of(p.data_path);
    case 36:
      return text_of(p.startup_database);
    default:
      return {nullptr, 0};
  }
}

const ProfileRow* setting_row(int16_t setting) {
  if (setting < 0 || setting >= setting_count) return nullptr;
  // The rows reach their fields through functions; the field a row stands
  // for is the one whose address it gives for this probe.
  static Profile probe;
  const NumberMember field = number_fields[setting];
  const void* wanted = field != nullptr ? static_cast<const void*>(&(probe.*field))
                       : setting == 57  ? static_cast<const void*>(&probe.negative_brackets.opening)
                                       : static_cast<const void*>(stored_text(probe, setting).text);
  for (const ProfileRow& row : profile_rows) {
    const void* at = row.number != nullptr ? static_cast<const void*>(&row.number(probe))
                     : row.text != nullptr ? static_cast<const void*>(row.text(probe))
                                           : nullptr;
    if (at == wanted) return &row;
  }
  return nullptr;
}

std::string_view setting_field_name(int16_t setting) {
  const ProfileRow* row = setting_row(setting);
  if (row == nullptr) return {};
  const std::string_view name = row->field;
  return name.substr(0, name.find('.'));
}

const OptionSlot* setting_options(int16_t setting, OptionSlot (&yes_no)[3]) {
  const OptionSlot* list =
      setting >= 0 && setting < setting_count ? catalogue[setting].options : nullptr;
  if (is_yes_no(setting) || list == nullptr) {
    yes_no_options(yes_no);
    list = yes_no;
  }
  return list;
}

int16_t list_position(const Profile& p, int16_t setting, const OptionSlot* list) {
  int16_t position = 0;
  switch (setting) {
    case 5:
      position = find_char(pad_characters, p.pad_char & 0xFF);
      break;
    case 7:
      position = p.money_sign == pound_sign ? 1 : p.money_sign == yen_sign ? 2 : 0;
      break;
    case 57:
      position = find_char(bracket_openings, p.negative_brackets.opening & 0xFF);
      break;
    default:
      position = p.*number_fields[setting];
      break;
  }
  // A position outside the list would show a slot that is not there; the
  // profile's checks keep this from arising, but it must never be read.
  if (position < 0 || position >= option_count(list)) position = 0;
  return position;
}

void store_list_position(Profile& p, int16_t setting, int16_t position, const OptionSlot* list) {
  switch (setting) {
    case 5:
      p.pad_char = static_cast<unsigned char>(pad_characters[position]);
      break;
    case 7:
      p.money_sign = position == 1 ? pound_sign : position == 2 ? yen_sign : dollar_sign;
      break;
    case 57:
      p.negative_brackets.opening = static_cast<unsigned char>(list[position][0]);
      p.negative_brackets.closing = static_cast<unsigned char>(list[position][1]);
      break;
    default:
      p.*number_fields[setting] = position;
      break;
  }
}

void accepted_chars_of(int16_t setting, char* out, size_t size) {
  switch (setting) {
    case 15:
    case 16:
    case 17:
      join_classes(out, size, {letters, digits, file_name_chars, "=", "+", " "});
      break;
    case 34:
      join_classes(out, size, {letters});
      break;
    case 35:
      join_classes(out, size, {letters, digits, file_name_chars, "\\"});
      break;
    case 36:
      join_classes(out, size, {letters, digits, file_name_chars});
      break;
    case 39:
      join_classes(out, size, {"12345"});
      break;
    default:
      join_classes(out, size, {setting_way(setting) == SettingWay::Number ? digits : ""});
      break;
  }
}

int16_t typed_width(int16_t setting) {
  if (setting < 0 || setting >= setting_count) return 0;
  const int16_t width = catalogue[setting].width;
  if (setting_way(setting) != SettingWay::Text) return width;
  // The field is copied back whole, trailing spaces and zero included; a
  // stored text smaller than the field would be overrun.
  static Profile probe;
  const int16_t room = static_cast<int16_t>(stored_text(probe, setting).capacity - 1);
  return width < room ? width : room;
}

void store_typed_text(Profile& p, int16_t setting, const char* text) {
  const StoredText stored = stored_text(p, setting);
  if (stored.text == nullptr) return;
  const int16_t width = typed_width(setting);
  std::memcpy(stored.text, text, static_cast<size_t>(width));
  stored.text[width] = 0;
}

char store_drive_letter(Profile& p, char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  p.data_drive[0] = letter;
  p.data_drive[1] = ':';
  p.data_drive[2] = 0;
  return letter;
}

int16_t parse_typed_number(const char* text) {
  while (*text == ' ') ++text;
  const bool negative = *text == '-';
  if (negative) ++text;
  int32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > 32768) value = 32768;
  }
  if (negative) value = -value;
  return to_int16(value);
}

int16_t apply_number_rules(const Profile& p, int16_t n, int16_t value,
                           NumberCorrections* corrections) {
  int32_t v = value;
  auto below = [&](int32_t low, int32_t replacement, bool tone, const char* condition) {
    if (v < low) correct(v, replacement, tone, condition, corrections);
  };
  auto above = [&](int32_t high, int32_t replacement, bool tone, const char* condition) {
    if (v > high) correct(v, replacement, tone, condition, corrections);
  };
  // Limits that are another field's value: the condition names the field.
  auto above_field = [&](int32_t high, int32_t replacement, bool tone, const char* condition) {
    if (v > high) correct(v, replacement, tone, condition, corrections, high, true);
  };
  auto not_below_field = [&](int32_t limit, int32_t replacement, bool tone, const char* condition) {
    if (v >= limit) correct(v, replacement, tone, condition, corrections, limit, true);
  };

  if (corrections != nullptr) corrections->count = 0;
  switch (n) {
    case 37:  // clear_buffer_every
      below(1, 1, false, "below 1");
      break;
    case 39:  // labels_across: kept as typed
      break;
    case 40:  // label_vertical_spacing
      below(1, 6, false, "below 1");
      break;
    case 41:  // label_lines
      above_field(p.label_vertical_spacing, p.label_vertical_spacing, false,
                  "above label_vertical_spacing");
      below(1, 5, false, "below 1");
      break;
    case 42:  // label_horizontal_spacing
      below(1, 36, false, "below 1");
      break;
    case 43:  // label_line_chars
      above_field(p.label_horizontal_spacing, p.label_horizontal_spacing, false,
                  "above label_horizontal_spacing");
      below(1, 34, false, "below 1");
      break;
    case 44:  // label_tab
    case 45:  // labels_per_record
      below(1, 1, false, "below 1");
      break;
    case 50:  // page_width
      below(1, 80, false, "below 1");
      break;
    case 51:  // report_left_margin
      not_below_field(p.page_width, 0, true, "not below page_width");
      break;
    case 52:  // page_length
      below(1, 1, false, "below 1");
      break;
    case 53:  // lines_per_page
      above_field(p.page_length, p.page_length, true, "above page_length");
      below(1, 1, false, "below 1");
      break;
    case 54: {  // report_top_margin
      const int32_t room = p.page_length - p.lines_per_page;
      not_below_field(p.page_length, 0, true, "not below page_length");
      above_field(room, room, true, "above page_length - lines_per_page");
      break;
    }
    case 65:  // letter_text_width
      below(18, 18, true, "below 18");
      above(70, 70, true, "above 70");
      break;
    case 66:  // letter_paper_length
      below(1, 1, true, "below 1");
      above(100, 100, true, "above 100");
      break;
    case 67:  // letter_text_lines
      below(1, 1, true, "below 1");
      above(66, 66, true, "above 66");
      break;
    case 68: {  // letter_top_margin
      const int32_t room = p.letter_paper_length - p.letter_text_lines;
      not_below_field(p.letter_paper_length, 0, true, "not below letter_paper_length");
      above_field(room, room, true, "above letter_paper_length - letter_text_lines");
      break;
    }
    case 69:  // letter_left_margin
      if (v >= p.letter_text_width)
        correct(v, 0, true, "not below letter_text_width", corrections, p.letter_text_width, true);
      else
        above(40, 40, true, "above 40");
      break;
    default:
      break;
  }
  return to_int16(v);
}
