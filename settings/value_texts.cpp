// The rule that turns each stored value of the profile into the text shown
// beside its setting. Nothing here draws, reads a key or sounds a tone.
#include "settings/value_texts.h"

#include <cstddef>

#include "profile/profile.h"
#include "text/cp437.h"
#include "text/texts.h"

namespace {

constexpr text::Cp437Text pound_sign{u8"£"};
constexpr text::Cp437Text yen_sign{u8"¥"};

// The profile field of every setting that stores one 16-bit value; null for
// the typed texts and for the bracket pair.
constexpr int16_t Profile::*value_fields[setting_count] = {
    &Profile::sound,
    &Profile::display_speed,
    &Profile::snow_check,
    &Profile::border_type,
    &Profile::auto_enter,
    &Profile::pad_char,
    &Profile::date_format,
    &Profile::money_sign,
    &Profile::block_exit_key,
    &Profile::equal_search,
    &Profile::auto_fast_index,
    &Profile::check_printer,
    &Profile::file_locking,
    &Profile::modem_port,
    &Profile::long_distance_1,
    nullptr,  // 15 modem_init
    nullptr,  // 16 modem_predial
    nullptr,  // 17 modem_hangup
    &Profile::monitor_type,
    &Profile::color_general,
    &Profile::color_general_hi,
    &Profile::color_main_menu,
    &Profile::color_main_menu_hi,
    &Profile::color_sub_menu,
    &Profile::color_sub_menu_hi,
    &Profile::color_input,
    &Profile::color_field,
    &Profile::color_error,
    &Profile::color_title,
    &Profile::color_plus,
    &Profile::color_help,
    &Profile::color_help_hi,
    &Profile::color_exit,
    &Profile::color_shadow,
    nullptr,  // 34 data_drive
    nullptr,  // 35 data_path
    nullptr,  // 36 startup_database
    &Profile::clear_buffer_every,
    &Profile::report_disk_space,
    &Profile::labels_across,
    &Profile::label_vertical_spacing,
    &Profile::label_lines,
    &Profile::label_horizontal_spacing,
    &Profile::label_line_chars,
    &Profile::label_tab,
    &Profile::labels_per_record,
    &Profile::label_remove_blanks,
    &Profile::subtotal_single,
    &Profile::use_linefeeds,
    &Profile::use_formfeeds,
    &Profile::page_width,
    &Profile::report_left_margin,
    &Profile::page_length,
    &Profile::lines_per_page,
    &Profile::report_top_margin,
    &Profile::zeros_as_blanks,
    &Profile::parenthesize_negatives,
    nullptr,  // 57 negative_brackets
    &Profile::use_commas,
    &Profile::title_position,
    &Profile::heading_position,
    &Profile::footer_position,
    &Profile::report_remove_blanks,
    &Profile::report_pause,
    &Profile::report_output,
    &Profile::letter_text_width,
    &Profile::letter_paper_length,
    &Profile::letter_text_lines,
    &Profile::letter_top_margin,
    &Profile::letter_left_margin,
    &Profile::letter_formfeeds,
    &Profile::letter_pause,
    &Profile::letter_output,
};

// At most the setting's width of the text, and its zero byte; stops early at
// the end of the text or of the array it lies in.
void copy_value_text(int16_t setting, const char* text, size_t capacity) {
  char* out = catalogue[setting].value_text;
  size_t n = 0;
  while (n < static_cast<size_t>(catalogue[setting].width) && n < capacity && text[n] != 0) {
    out[n] = text[n];
    ++n;
  }
  out[n] = 0;
}

void copy_value_text(int16_t setting, const char* text) {
  copy_value_text(setting, text, static_cast<size_t>(catalogue[setting].width));
}

void set_one_char_text(int16_t setting, char character) {
  catalogue[setting].value_text[0] = character;
  catalogue[setting].value_text[1] = 0;
}

// A value outside its list leaves the text as it is; only the date format
// has a text to fall back on, and its field goes back to the first format.
void set_list_text(int16_t setting, int16_t value) {
  const OptionSlot* list = catalogue[setting].options;
  if (value >= 0 && value < option_count(list)) {
    copy_value_text(setting, list[value]);
    // The dates are shown without the padding that keeps the list's
    // options one width.
    if (setting == 6) trim_right(catalogue[setting].value_text);
  } else if (setting == 6) {
    copy_value_text(setting, "MM-DD-YY");
    profile.date_format = 0;
  }
}

void build_value_text(int16_t n) {
  switch (n) {
    case 0:
    case 1:
    case 3:
    case 6:
    case 8:
    case 9:
    case 13:
    case 18:
    case 59:
    case 60:
    case 61:
    case 64:
    case 72:
      set_list_text(n, profile.*value_fields[n]);
      break;
    case 5:
      set_one_char_text(n, static_cast<char>(profile.pad_char & 0xFF));
      break;
    case 7:
      copy_value_text(n, profile.money_sign == 156   ? pound_sign.bytes
                         : profile.money_sign == 157 ? yen_sign.bytes
                                                     : "$");
      break;
    case 15:
      copy_value_text(n, profile.modem_init, sizeof profile.modem_init);
      break;
    case 16:
      copy_value_text(n, profile.modem_predial, sizeof profile.modem_predial);
      break;
    case 17:
      copy_value_text(n, profile.modem_hangup, sizeof profile.modem_hangup);
      break;
    case 34:
      set_one_char_text(n, profile.data_drive[0]);
      break;
    case 35:
      copy_value_text(n, profile.data_path, sizeof profile.data_path);
      break;
    case 36:
      copy_value_text(n, profile.startup_database, sizeof profile.startup_database);
      break;
    case 57: {
      // Only the opening half decides; a reader may have paired it with
      // anything.
      const int16_t position = find_char("(<[", profile.negative_brackets.opening & 0xFF);
      if (position >= 0) copy_value_text(n, catalogue[n].options[position]);
      break;
    }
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
      set_yes_no_text(profile.*value_fields[n], n);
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
      set_number_text(profile.*value_fields[n], n);
      break;
    default:  // the colours, 19 to 33
      copy_value_text(n, color_text(profile.*value_fields[n]));
      break;
  }
}

}  // namespace

void set_value_text(int16_t setting, const char* text) {
  if (setting >= 0 && setting < setting_count) copy_value_text(setting, text);
}

void build_value_texts() {
  for (int16_t n = 0; n < setting_count; ++n) build_value_text(n);
}

void set_yes_no_text(int16_t value, int16_t setting) {
  if (setting < 0 || setting >= setting_count) return;
  if (value == 0) copy_value_text(setting, "NO ");
  if (value == 1) copy_value_text(setting, "YES");
}

void set_number_text(int16_t value, int16_t setting) {
  if (setting < 0 || setting >= setting_count) return;
  char* text = catalogue[setting].value_text;
  // The width is that of the text already there, which every number text
  // keeps; it never grows past the setting's width.
  int16_t width = 0;
  while (width < catalogue[setting].width && text[width] != 0) ++width;

  char digits_reversed[8];
  int16_t count = 0;
  int32_t rest = value < 0 ? -int32_t{value} : int32_t{value};
  do {
    digits_reversed[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  int16_t length = 0;
  if (value < 0 && length < width) text[length++] = '-';
  while (count > 0 && length < width) text[length++] = digits_reversed[--count];
  text[length] = 0;
  pad_string(text, width, ' ');
}

const char* color_text(int16_t value) {
  static char text[22];
  const auto bits = static_cast<uint16_t>(value);
  const int foreground = bits & 0x0F;
  int background = (bits >> 4) & 0x0F;
  if (background > 7) background = 0;

  for (int i = 0; i < 21; ++i) text[i] = ' ';
  text[21] = 0;
  int k = 0;
  for (const char* name = color_names[foreground]; *name != 0; ++name) text[k++] = *name;
  text[k + 1] = 'O';
  text[k + 2] = 'N';
  int at = k + 4;
  for (const char* name = color_names[background]; *name != 0; ++name) text[at++] = *name;
  return text;
}

void yes_no_options(OptionSlot* list) {
  copy_padded(list[0], "NO ", 3, ' ');
  copy_padded(list[1], "YES", 3, ' ');
  list[2][0] = 0;
}
