// The rule that turns each stored value of the profile into the text shown
// beside its setting. Nothing here draws, reads a key or sounds a tone.
#include "settings/value_texts.h"

#include <cstddef>

#include "profile/profile.h"
#include "settings/setting_rules.h"
#include "text/texts.h"

namespace {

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
    if (setting == setting::date_format) trim_right(catalogue[setting].value_text);
  } else if (setting == setting::date_format) {
    copy_value_text(setting, "MM-DD-YY");
    profile.date_format = 0;
  }
}

// By the setting's way; the lists whose value is a character, not a
// position, by their numbers.
void build_value_text(int16_t n) {
  const SettingDescriptor& d = catalogue[n];
  switch (n) {
    case setting::pad_char:
      set_one_char_text(n, static_cast<char>(profile.pad_char & 0xFF));
      return;
    case setting::money_sign:
      copy_value_text(n, d.options[list_position(profile, n, d.options)]);
      return;
    case setting::negative_brackets: {
      // Only the opening half decides; a reader may have paired it with
      // anything.
      const int16_t position =
          find_char(opening_brackets, profile.negative_brackets.opening & 0xFF);
      if (position >= 0) copy_value_text(n, d.options[position]);
      return;
    }
    default:
      break;
  }
  switch (d.way) {
    case SettingWay::List:
      if (d.options == yes_no_list) {
        set_yes_no_text(number_field(profile, n), n);
      } else {
        set_list_text(n, number_field(profile, n));
      }
      break;
    case SettingWay::Colour:
      copy_value_text(n, color_text(number_field(profile, n)));
      break;
    case SettingWay::Text: {
      const StoredText stored = stored_text(profile, n);
      copy_value_text(n, stored.text, static_cast<size_t>(stored.capacity));
      break;
    }
    case SettingWay::DriveLetter:
      set_one_char_text(n, profile.data_drive[0]);
      break;
    case SettingWay::Number:
      set_number_text(number_field(profile, n), n);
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
  write_color_text(value, text);
  return text;
}

void write_color_text(int16_t value, char* text) {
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
}
