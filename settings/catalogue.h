// The catalogue: the constant description of the 73 settings and six
// screens, one row per setting (its file item, way of changing, typeable
// characters, width, list, title, kind and help lines), the screen titles,
// kind prompts and colour names. Only the value texts change.
#pragma once

#include <cstdint>

#include "settings/setting_numbers.h"

constexpr int16_t setting_count = 73;
constexpr int16_t screen_count = 6;
static_assert(setting::letter_output == setting_count - 1, "a name for every setting");

// A title takes at most this many columns: the pages give it that many, and
// so does the command-line tool's listing of the pages.
inline constexpr int16_t title_columns = 40;

enum SettingKind : int16_t {
  Toggle = 0,
  Color = 1,
  Number = 2,
  DriveLetter = 3,
  PathName = 4,
  FileName = 5,
  PrinterCodes = 6,
};

// How the user changes a setting. The kind only chooses the prompt; the
// way is the setting's own, in its row.
enum class SettingWay : int8_t { List, Colour, Text, DriveLetter, Number };

// The characters that may be typed into a text or number setting.
enum class TypedChars : int8_t {
  None,       // nothing is typed: a list or a colour
  ModemText,  // letters, digits, file name characters, "=", "+" and space
  PathName,   // letters, digits, file name characters and "\"
  FileName,   // letters, digits and file name characters
  Letters,    // a drive letter
  Digits,     // a number: digits and the minus
  OneToFive,  // labels across: "12345"
};

// An option list: slots of 14 characters, each an option text of at most 13
// characters and its zero byte; the list ends at a slot whose first byte is 0.
using OptionSlot = char[14];

struct SettingDescriptor {
  const char* title;
  char* value_text;           // width characters and a zero byte, or more
  const char* help[4];        // the lines before the first empty one are shown
  int16_t kind;               // SettingKind: chooses the prompt, nothing else
  int16_t width;              // characters of the value text
  const OptionSlot* options;  // the list of a Toggle setting (the yes/no ones
                              // share one), else null
  int16_t number;             // the setting's own number, 0 to 72
  int16_t item;               // the profile file item that stores its value
  SettingWay way;
  TypedChars typed;
};

extern const SettingDescriptor catalogue[setting_count];
extern const int16_t screen_first[screen_count + 1];  // {0, 18, 34, 39, 47, 65, 73}
extern const char* const screen_titles[screen_count];
extern const char* const kind_prompts[7];
extern const char* const color_names[16];
extern const OptionSlot* const yes_no_list;  // the list every yes/no setting offers

// The yes/no list laid out in `list` (room for three slots): "NO ", "YES" and
// the list's end.
void yes_no_options(OptionSlot* list);

// The options before the list's end.
int16_t option_count(const OptionSlot* list);

// Every value text back to spaces, as at program start: width spaces, one
// more for settings 8, 9, 12, 13 and 15 to 17.
void reset_value_texts();
