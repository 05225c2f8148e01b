// The rules by which each setting changes, shared by the setting editor on
// the page and by the command-line tool: the field of every setting through
// the file item its row names, the derived list positions, the typeable
// characters of each kind and the number limits of each setting.
#include "settings/setting_rules.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "profile/items.h"
#include "text/texts.h"

namespace {

// The row of the file item that stores the setting (for negative_brackets
// its opening half).
const ProfileRow* item_row(int16_t setting) {
  // A number outside the catalogue gives null here, so the callers' single test of the row also
  // covers a bad setting number.
  if (setting < 0 || setting >= setting_count) return nullptr;
  return profile_row_of_item(catalogue[setting].item);
}

// A call that breaks what every caller guarantees is a fault in the
// program, not in its input: said on standard error, and the program ends.
[[noreturn]] void broken_rule(const char* function, const char* what, int16_t setting) {
  std::fprintf(stderr, "%s: %s (setting %d)\n", function, what, setting);
  std::abort();
}

// Joins character classes, never past `size` bytes with the zero.
void join_classes(char* out, size_t size, std::initializer_list<const char*> classes) {
  // With no room even for the zero byte nothing is written; going on would also wrap size - 1 to a
  // huge count.
  if (size == 0) return;
  size_t room = size - 1;
  for (const char* part : classes) {
    // Once the room is used up the remaining classes add nothing: size 4 and the class "12345"
    // leave "123" and the zero.
    for (; *part != 0 && room > 0; ++part, --room) *out++ = *part;
  }
  *out = 0;
}

// Records one correction and makes it.
void correct(int32_t& value, int32_t replacement, bool tone, const char* condition,
             NumberCorrections* corrections, int32_t limit = 0, bool names_field = false) {
  // The record is optional and bounded: without a list, or with a full one, the value is still
  // corrected. No setting runs more than two rules, so four entries are enough.
  if (corrections != nullptr &&
      corrections->count < static_cast<int16_t>(std::size(corrections->list)))
    corrections->list[corrections->count++] = {value, replacement, condition,
                                               limit, names_field, tone};
  // This comes after the recording because `value` is the caller's variable: the entry needs the
  // old value, and the next rule must see the new one.
  value = replacement;
}

int16_t to_int16(int32_t value) {
  // Values beyond 16 bits stop at the nearest end instead of wrapping: 40000 gives 32767, where a
  // plain cast would give a negative number.
  if (value > 32767) return 32767;
  if (value < -32768) return -32768;
  return static_cast<int16_t>(value);
}

}  // namespace

SettingWay setting_way(int16_t setting) {
  if (setting < 0 || setting >= setting_count) return SettingWay::List;
  return catalogue[setting].way;
}

int16_t* setting_number(Profile& p, int16_t setting) {
  const ProfileRow* row = item_row(setting);
  // A row checked as an opening bracket is refused even if it has a number, because it is one half
  // of a pair and a write through it would leave the closing half behind. The pointer returned
  // leads into `p` itself.
  if (row == nullptr || !row->number || row->check == ItemCheck::OpeningBracket) return nullptr;
  return &row->number(p);
}

const int16_t* setting_number(const Profile& p, int16_t setting) {
  const ProfileRow* row = item_row(setting);
  // These tests must stay the same as in the overload above, since list_position reads through
  // this one and store_list_position writes through the other.
  if (row == nullptr || !row->number || row->check == ItemCheck::OpeningBracket) return nullptr;
  return &row->number(p);
}

int16_t& number_field(Profile& p, int16_t setting) {
  int16_t* field = setting_number(p, setting);
  if (field == nullptr) broken_rule("number_field", "no number field", setting);
  return *field;
}

const int16_t& number_field(const Profile& p, int16_t setting) {
  const int16_t* field = setting_number(p, setting);
  if (field == nullptr) broken_rule("number_field", "no number field", setting);
  return *field;
}

StoredText stored_text(Profile& p, int16_t setting) {
  const ProfileRow* row = item_row(setting);
  if (row == nullptr || !row->text) return {nullptr, 0};
  return {row->text(p), static_cast<int16_t>(row->size)};
}

std::string_view setting_field_name(int16_t setting) {
  const ProfileRow* row = item_row(setting);
  if (row == nullptr) return {};
  const std::string_view name = row->field;
  // A name with no dot is kept whole, as find then gives npos. The view points at the row's own
  // characters and copies nothing.
  return name.substr(0, name.find('.'));
}

const OptionSlot* setting_options(int16_t setting, OptionSlot (&yes_no)[3]) {
  const OptionSlot* list =
      setting >= 0 && setting < setting_count ? catalogue[setting].options : nullptr;
  // The yes/no settings already point at the one yes/no list, which holds
  // the texts yes_no_options lays out: only a setting without a list needs
  // the copy.
  if (list == nullptr) {
    yes_no_options(yes_no);
    list = yes_no;
  }
  return list;
}

int16_t list_position(const Profile& p, int16_t setting, const OptionSlot* list) {
  int16_t position = 0;
  switch (setting) {
    case setting::pad_char:
      // The mask brings the 16-bit field down to one character code from 0 to 255, even if the
      // field holds a negative number.
      position = find_char(pad_characters, p.pad_char & 0xFF);
      break;
    case setting::money_sign:
      // The dollar sign is not tested for: any value but the pound or the yen takes position 0,
      // the one store_list_position turns back into the dollar.
      position = p.money_sign == pound_sign ? 1 : p.money_sign == yen_sign ? 2 : 0;
      break;
    case setting::negative_brackets:
      position = find_char(opening_brackets, p.negative_brackets.opening & 0xFF);
      break;
    default:
      position = number_field(p, setting);
      break;
  }
  // A position outside the list would show a slot that is not there; the
  // profile's checks keep this from arising, but it must never be read.
  if (position < 0 || position >= option_count(list)) position = 0;
  return position;
}

void store_list_position(Profile& p, int16_t setting, int16_t position, const OptionSlot* list) {
  // Every position comes from the list itself; the characters stand in the
  // list's order.
  if (position < 0 || position >= option_count(list))
    broken_rule("store_list_position", "a position outside the list", setting);
  switch (setting) {
    case setting::pad_char:
      // The check above covers only the list; this one keeps the index inside pad_characters, with
      // the last element, its zero byte, left out.
      if (position >= static_cast<int16_t>(std::size(pad_characters) - 1))
        broken_rule("store_list_position", "a position beyond the pad characters", setting);
      // Going through unsigned char stores a character above 127 as 128 to 255, not as a negative
      // number, which matches the mask in list_position.
      p.pad_char = static_cast<unsigned char>(pad_characters[position]);
      break;
    case setting::money_sign:
      p.money_sign = position == 1 ? pound_sign : position == 2 ? yen_sign : dollar_sign;
      break;
    case setting::negative_brackets:
      // The first two characters of the option are the pair, and both halves are written together
      // so that they always match.
      p.negative_brackets.opening = static_cast<unsigned char>(list[position][0]);
      p.negative_brackets.closing = static_cast<unsigned char>(list[position][1]);
      break;
    default:
      number_field(p, setting) = position;
      break;
  }
}

void accepted_chars_of(int16_t setting, char* out, size_t size) {
  // A number outside the catalogue counts as accepting no characters, so `out` still ends up as a
  // terminated string.
  const TypedChars typed =
      setting >= 0 && setting < setting_count ? catalogue[setting].typed : TypedChars::None;
  switch (typed) {
    case TypedChars::ModemText:
      join_classes(out, size, {letters, digits, file_name_chars, "=", "+", " "});
      break;
    case TypedChars::PathName:
      join_classes(out, size, {letters, digits, file_name_chars, "\\"});
      break;
    case TypedChars::FileName:
      join_classes(out, size, {letters, digits, file_name_chars});
      break;
    case TypedChars::Letters:
      join_classes(out, size, {letters});
      break;
    case TypedChars::Digits:
      join_classes(out, size, {digits});
      break;
    case TypedChars::OneToFive:
      join_classes(out, size, {"12345"});
      break;
    case TypedChars::None:
      join_classes(out, size, {""});
      break;
  }
}

int16_t typed_width(int16_t setting) {
  if (setting < 0 || setting >= setting_count) return 0;
  const int16_t width = catalogue[setting].width;
  // Only the Text settings are also bounded by their stored array. Each of them needs an item row,
  // because its size is read below without a test.
  if (setting_way(setting) != SettingWay::Text) return width;
  // The field is copied back whole, trailing spaces and zero included; a
  // stored text smaller than the field would be overrun.
  const auto room = static_cast<int16_t>(item_row(setting)->size - 1);
  // A width of 40 with an array of 31 bytes gives 30, which leaves the last byte for the zero.
  return width < room ? width : room;
}

void store_typed_text(Profile& p, int16_t setting, const char* text) {
  const StoredText stored = stored_text(p, setting);
  if (stored.text == nullptr) return;
  const int16_t width = typed_width(setting);
  // The copy doesn't stop at a zero byte, so `text` must have at least typed_width readable bytes.
  std::memcpy(stored.text, text, static_cast<size_t>(width));
  stored.text[width] = 0;
}

char store_drive_letter(Profile& p, char letter) {
  // Anything but a small letter is stored as it came; the caller decides what may be typed.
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
    // Holding the value at 32768 keeps the next multiplication from overflowing, however many
    // digits follow. It is one above the largest positive result so that -32768 can still be read:
    // "99999" ends as 32767 and "-99999" as -32768.
    if (value > 32768) value = 32768;
  }
  if (negative) value = -value;
  return to_int16(value);
}

int16_t apply_number_rules(const Profile& p, int16_t n, int16_t value,
                           NumberCorrections* corrections) {
  // The work is done in 32 bits so that the difference of two 16-bit fields cannot overflow; the
  // result is brought back to 16 bits at the end. The profile is only read, and storing the result
  // is left to the caller.
  int32_t v = value;
  auto below = [&](int32_t low, int32_t replacement, bool tone, const char* condition) {
    // Each rule tests `v` as the rules before it left it, so their order within a case matters.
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
    // Reaching the limit already counts here, unlike in above_field, where a value equal to the
    // limit is kept.
    if (v >= limit) correct(v, replacement, tone, condition, corrections, limit, true);
  };

  // Resetting the count lets one record serve several calls; entries left from an earlier call lie
  // beyond it.
  if (corrections != nullptr) corrections->count = 0;
  switch (n) {
    case setting::clear_buffer_every:
      below(1, 1, false, "below 1");
      break;
    case setting::labels_across:  // kept as typed
      break;
    case setting::label_vertical_spacing:
      // The replacement need not be the limit: 0 becomes 6 here, not 1.
      below(1, 6, false, "below 1");
      break;
    case setting::label_lines:
      // With label_vertical_spacing at 6, a typed 8 becomes 6, while a typed 0 passes this rule
      // and becomes 5 by the next.
      above_field(p.label_vertical_spacing, p.label_vertical_spacing, false,
                  "above label_vertical_spacing");
      below(1, 5, false, "below 1");
      break;
    case setting::label_horizontal_spacing:
      below(1, 36, false, "below 1");
      break;
    case setting::label_line_chars:
      above_field(p.label_horizontal_spacing, p.label_horizontal_spacing, false,
                  "above label_horizontal_spacing");
      below(1, 34, false, "below 1");
      break;
    case setting::label_tab:
    case setting::labels_per_record:
      below(1, 1, false, "below 1");
      break;
    case setting::page_width:
      below(1, 80, false, "below 1");
      break;
    case setting::report_left_margin:
      // With page_width at 80, a margin of 79 is kept and 80 becomes 0.
      not_below_field(p.page_width, 0, true, "not below page_width");
      break;
    case setting::page_length:
      below(1, 1, false, "below 1");
      break;
    case setting::lines_per_page:
      // The lower limit comes second so that the result is at least 1 even if page_length itself
      // is smaller.
      above_field(p.page_length, p.page_length, true, "above page_length");
      below(1, 1, false, "below 1");
      break;
    case setting::report_top_margin: {
      const int32_t room = p.page_length - p.lines_per_page;
      // The order decides the outcome. With page_length 66 and lines_per_page 60 the room is 6: a
      // typed 70 becomes 0 and stays there, while a typed 10 passes this rule and becomes 6. The
      // other way round, 70 would end as 6 too.
      not_below_field(p.page_length, 0, true, "not below page_length");
      above_field(room, room, true, "above page_length - lines_per_page");
      break;
    }
    case setting::letter_text_width:
      // Both ends are allowed: 18 and 70 are kept, 17 becomes 18 and 71 becomes 70.
      below(18, 18, true, "below 18");
      above(70, 70, true, "above 70");
      break;
    case setting::letter_paper_length:
      below(1, 1, true, "below 1");
      above(100, 100, true, "above 100");
      break;
    case setting::letter_text_lines:
      below(1, 1, true, "below 1");
      above(66, 66, true, "above 66");
      break;
    case setting::letter_top_margin: {
      const int32_t room = p.letter_paper_length - p.letter_text_lines;
      // The same order as for report_top_margin: a margin as long as the paper goes to 0, and a
      // shorter one that is still too long is cut to the room left by the text lines.
      not_below_field(p.letter_paper_length, 0, true, "not below letter_paper_length");
      above_field(room, room, true, "above letter_paper_length - letter_text_lines");
      break;
    }
    case setting::letter_left_margin:
      // With letter_text_width at 60, a typed 65 becomes 0, 50 becomes 40 and 30 is kept. The
      // fixed limit of 40 is tried only for a margin below the text width.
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
