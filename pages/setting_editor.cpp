// Changing one setting in place: the setting's number chooses its way (a
// list, a colour, a typed text or a typed number) and its own details. The
// value in the profile and its value text always change together; nothing
// here draws a page or moves between settings.
#include "pages/setting_editor.h"

#include <cstring>

#include "console/field_editor.h"
#include "console/tones.h"
#include "console/video.h"
#include "pages/choosers.h"
#include "pages/pages.h"
#include "profile/profile.h"
#include "settings/catalogue.h"
#include "settings/setting_rules.h"
#include "settings/value_texts.h"
#include "text/texts.h"

namespace {

// While a setting is changed, the field editor and the choosers draw in
// these fixed colours, so that whatever colours the user picks for Orvanta
// the setup program's own fields stay readable.
constexpr int16_t working_color_general = plain_attribute;
constexpr int16_t working_color_input = inverse_attribute;
constexpr int16_t working_color_plus = bright_attribute;

constexpr TextAttribute value_attribute = bright_attribute;
constexpr int16_t field_visible_width = 36;

// The three colours that have a working value, by setting: their index in
// the kept values, or -1.
int16_t working_color_index(int16_t setting) {
  switch (setting) {
    case setting::color_general:
      return 0;
    case setting::color_input:
      return 1;
    case setting::color_plus:
      return 2;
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
  const OptionSlot* list = setting_options(n, yes_no);
  int16_t position = list_position(profile, n, list);

  const auto attribute = static_cast<TextAttribute>(
      n == setting::border_type || n == setting::pad_char ? profile.color_general
                                                          : profile.color_input);
  const KeyCode key = choose_option(n, position, list, row, column, attribute, keys);
  store_list_position(profile, n, position, list);
  return key;
}

KeyCode change_color(int16_t row, int16_t column, int16_t n, const KeyCode* keys,
                     int16_t (&kept)[3]) {
  int16_t& field = number_field(profile, n);
  const int16_t index = working_color_index(n);
  if (index >= 0) field = kept[index];
  const KeyCode key = choose_color(field, catalogue[n].value_text, row, column, keys);
  if (index >= 0) {
    kept[index] = field;
    field = working_colors[index];
  }
  return key;
}

void set_accepted_chars(int16_t n) {
  accepted_chars_of(n, field_editor.accepted_chars, sizeof field_editor.accepted_chars);
}

KeyCode change_text(int16_t row, int16_t column, int16_t n) {
  set_accepted_chars(n);
  char* value_text = catalogue[n].value_text;
  const int16_t width = typed_width(n);
  copy_padded(value_text, stored_text(profile, n).text, width, ' ');
  const KeyCode key = edit_field(TextField, row, column, value_text, width, value_attribute);
  store_typed_text(profile, n, value_text);
  return key;
}

KeyCode change_drive(int16_t row, int16_t column, int16_t n) {
  set_accepted_chars(n);
  char* value_text = catalogue[n].value_text;
  // The first character alone. An empty drive hands the editor its zero
  // byte as the one character of the field: shown as nothing and kept
  // unless a letter is typed, so that an empty drive stays empty.
  value_text[0] = profile.data_drive[0];
  value_text[1] = 0;
  const KeyCode key = edit_field(TextField, row, column, value_text, 1, value_attribute);
  value_text[0] = store_drive_letter(profile, value_text[0]);
  return key;
}

KeyCode change_number(int16_t row, int16_t column, int16_t n) {
  set_accepted_chars(n);
  char* value_text = catalogue[n].value_text;
  // The text always holds the number filled to the setting's width; a text
  // of any other length would make the field wider than its buffer.
  const int16_t catalogue_width = typed_width(n);
  // Counted no further than one past the setting's width: all that the
  // check below needs, and no call into the C library.
  int16_t width = 0;
  while (width <= catalogue_width && value_text[width] != 0) ++width;
  if (width < 1 || width > catalogue_width) {
    width = catalogue_width;
    pad_string(value_text, width, ' ');
  }

  const KeyCode key = edit_field(NumberField, row, column, value_text, width, value_attribute);

  int16_t& field = number_field(profile, n);
  field = parse_typed_number(value_text);
  NumberCorrections corrections;
  field = apply_number_rules(profile, n, field, &corrections);
  for (int16_t i = 0; i < corrections.count; ++i)
    if (corrections.list[i].tone) blip();

  // The number as stored, in the field's width: written digit by digit,
  // not through printf, whose lines every number setting left would fetch.
  if (n != setting::labels_across) set_number_text(field, n);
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
  switch (setting_way(setting)) {
    case SettingWay::Text:
      key = change_text(row, column, setting);
      break;
    case SettingWay::DriveLetter:
      key = change_drive(row, column, setting);
      break;
    case SettingWay::Number:
      key = change_number(row, column, setting);
      break;
    case SettingWay::Colour:
      key = change_color(row, column, setting, keys, kept);
      break;
    case SettingWay::List:
      key = change_by_list(row, column, setting, keys);
      break;
  }

  for (int16_t i = 0; i < 3; ++i) *working_color_field(i) = kept[i];

  put_text_n(row, column, catalogue[setting].value_text, value_attribute, value_columns);
  return key;
}
