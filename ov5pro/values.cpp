// Turning a command-line VALUE into a stored value: an option of the
// setting's list, a colour pair, a typed text or a typed number, each held to
// the same rules as on the setup program's screen (settings/setting_rules.h).
#include "ov5pro/values.h"

#include <cstdio>
#include <cstring>

#include "ov5pro/encoding.h"
#include "profile/reader.h"
#include "profile/writer.h"
#include "settings/catalogue.h"
#include "settings/setting_rules.h"
#include "settings/value_texts.h"
#include "text/texts.h"

namespace ov5pro {

namespace {

Assignment refuse(int16_t setting, std::string_view value, const std::string& why) {
  Assignment a;
  a.refusal = std::string(setting_field_name(setting)) + ": " + quoted(value) + " " + why;
  return a;
}

Assignment accepted() {
  Assignment a;
  a.accepted = true;
  return a;
}

// The value in code page 437, or a refusal when it has no such form.
bool to_cp437(int16_t setting, std::string_view value, std::string& bytes, Assignment& refusal) {
  char32_t offending = 0;
  switch (cp437_from_utf8(value, bytes, offending)) {
    case Conversion::Done:
      return true;
    case Conversion::NotUtf8:
      refusal.refusal = std::string(setting_field_name(setting)) + ": the value is not valid UTF-8";
      return false;
    case Conversion::NotInCp437: {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(offending));
      refusal = refuse(setting, value,
                       std::string("has ") + code + ", which code page 437 does not have");
      return false;
    }
  }
  return false;
}

// The first character of `bytes` that cannot be typed, or -1.
int first_refused_char(const std::string& bytes, const char* accepted) {
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == 0 || std::strchr(accepted, bytes[i]) == nullptr) return static_cast<int>(i);
  return -1;
}

std::string option_names(const OptionSlot* list) {
  std::string out;
  for (int16_t i = 0; list[i][0] != 0; ++i) {
    if (i > 0) out += ", ";
    out += utf8_from_cp437(trim_trailing_spaces(list[i]));
  }
  return out;
}

// A whole number of decimal digits, without sign or spaces; -1 when the
// text is none or too large to be a stored value.
int32_t plain_number(std::string_view text) {
  if (text.empty() || text.size() > 5) return -1;
  int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "[60, 41]", the stored pair of negative_brackets as --json gives it:
// false unless the text is two numbers in brackets.
bool bracket_pair(std::string_view text, int32_t& opening, int32_t& closing) {
  auto skip_blanks = [&] {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  };
  auto number = [&](int32_t& out) {
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    out = plain_number(text.substr(0, digits));
    text.remove_prefix(digits);
    return out >= 0;
  };
  auto expect = [&](char c) {
    skip_blanks();
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    skip_blanks();
    return true;
  };
  return expect('[') && number(opening) && expect(',') && number(closing) && expect(']') &&
         text.empty();
}

// The stored value that option `position` of the list stands for.
int16_t stored_value_of_option(int16_t setting, int16_t position, const OptionSlot* list) {
  Profile scratch;
  store_list_position(scratch, setting, position, list);
  return *setting_number(scratch, setting);
}

Assignment assign_option(Profile& p, int16_t setting, std::string_view value) {
  OptionSlot yes_no[3];
  const OptionSlot* list = setting_options(setting, yes_no);
  const std::string why = "is not one of " + option_names(list);
  std::string bytes;
  char32_t ignored = 0;
  if (cp437_from_utf8(value, bytes, ignored) != Conversion::Done)
    return refuse(setting, value, why);
  const std::string_view trimmed = trim_trailing_spaces(bytes);
  const std::string wanted = ascii_upper(trimmed);
  for (int16_t i = 0; list[i][0] != 0; ++i) {
    if (ascii_upper(trim_trailing_spaces(list[i])) == wanted) {
      store_list_position(p, setting, i, list);
      return accepted();
    }
  }
  // The stored value, as --json gives it: a position, a character code, or
  // for the brackets the two codes, each half one the reader keeps.
  if (setting == setting::negative_brackets) {
    int32_t opening = 0;
    int32_t closing = 0;
    // Or the two characters, as --json's text gives them ("(>").
    if (trimmed.size() == 2) {
      opening = static_cast<unsigned char>(trimmed[0]);
      closing = static_cast<unsigned char>(trimmed[1]);
    }
    if (trimmed.size() == 2 || bracket_pair(trimmed, opening, closing)) {
      const std::string_view openings = opening_brackets;
      const std::string_view closings = closing_brackets;
      if (opening < 256 && closing < 256 &&
          openings.find(static_cast<char>(opening)) != std::string_view::npos &&
          closings.find(static_cast<char>(closing)) != std::string_view::npos) {
        p.negative_brackets.opening = static_cast<int16_t>(opening);
        p.negative_brackets.closing = static_cast<int16_t>(closing);
        return accepted();
      }
    }
    return refuse(setting, value, why);
  }
  if (const int32_t number = plain_number(trimmed); number >= 0) {
    for (int16_t i = 0; list[i][0] != 0; ++i) {
      if (stored_value_of_option(setting, i, list) == number) {
        store_list_position(p, setting, i, list);
        return accepted();
      }
    }
  }
  return refuse(setting, value, why);
}

// A colour name, spaces between words collapsed; -1 when none.
int16_t colour_number(std::string_view name, int16_t count) {
  for (int16_t i = 0; i < count; ++i)
    if (name == color_names[i]) return i;
  return -1;
}

std::string colour_list(int16_t first, int16_t last) {
  std::string out;
  for (int16_t i = first; i <= last; ++i) {
    if (i > first) out += ", ";
    out += color_names[i];
  }
  return out;
}

Assignment assign_colour(Profile& p, int16_t setting, std::string_view value) {
  // Words in capitals with single spaces between them, so that "lt cyan on
  // blue" and "LT  CYAN ON BLUE" read alike.
  std::string words;
  for (const char c : ascii_upper(value)) {
    if (c == ' ' || c == '\t') {
      if (!words.empty() && words.back() != ' ') words += ' ';
    } else {
      words += c;
    }
  }
  if (!words.empty() && words.back() == ' ') words.pop_back();

  // The stored value, as --json gives it: any colour a profile can hold.
  if (const int32_t number = plain_number(words); number >= 0 && number <= 127) {
    *setting_number(p, setting) = static_cast<int16_t>(number);
    return accepted();
  }

  const std::string_view pair = words;
  const size_t on = pair.find(" ON ");
  if (on == std::string_view::npos)
    return refuse(setting, value,
                  "is not a colour pair such as \"LT CYAN ON BLUE\" (a foreground, ON, "
                  "a background) nor a stored value 0 to 127");
  const int16_t foreground = colour_number(pair.substr(0, on), 16);
  const std::string_view back = pair.substr(on + 4);
  const int16_t background = colour_number(back, 16);
  if (foreground < 0)
    return refuse(setting, value,
                  "has no foreground colour; the foreground is one of " + colour_list(0, 15));
  if (background < 0 || background > 7)
    return refuse(setting, value,
                  (background < 0 ? std::string("has no background colour")
                                  : "has " + std::string(back) +
                                        " as background, which only a foreground can be") +
                      "; the background is one of " + colour_list(0, 7));
  *setting_number(p, setting) = static_cast<int16_t>(background * 16 + foreground);
  return accepted();
}

Assignment assign_text(Profile& p, int16_t setting, std::string_view value) {
  std::string bytes;
  Assignment refusal;
  if (!to_cp437(setting, value, bytes, refusal)) return refusal;
  // The field is stored filled with spaces, so trailing ones say nothing:
  // a blank path, and a text --json gives whole, are taken as typed.
  bytes.resize(trim_trailing_spaces(bytes).size());
  // Any character of code page 437 but the zero byte, which ends the text:
  // the reader keeps them all, so a text a profile holds comes back as it
  // was, typeable on the screen or not.
  const int16_t width = typed_width(setting);
  if (bytes.size() > static_cast<size_t>(width))
    return refuse(setting, value,
                  "is " + std::to_string(bytes.size()) + " characters long; the field holds " +
                      std::to_string(width));
  // As the field editor leaves it: the whole width, filled with spaces.
  char field[128];
  copy_padded(field, bytes.c_str(), width, ' ');
  store_typed_text(p, setting, field);
  return accepted();
}

bool is_capital(char c) {
  return c >= 'A' && c <= 'Z';
}

Assignment assign_drive(Profile& p, int16_t setting, std::string_view value) {
  // The two characters a profile holds, as --json gives them: a capital and
  // any character but a small letter (which the reader makes a capital),
  // stored as they are.
  std::string bytes;
  char32_t ignored = 0;
  if (cp437_from_utf8(value, bytes, ignored) == Conversion::Done && bytes.size() == 2 &&
      is_capital(bytes[0]) && !(bytes[1] >= 'a' && bytes[1] <= 'z')) {
    StoredText drive = stored_text(p, setting);
    std::memset(drive.text, 0, static_cast<size_t>(drive.capacity));
    std::memcpy(drive.text, bytes.data(), 2);
    return accepted();
  }
  // A letter, with or without its colon; an empty or blank field is no
  // drive, stored as the reader leaves one.
  std::string_view letter = trim_trailing_spaces(value);
  if (letter.size() == 2 && letter[1] == ':') letter.remove_suffix(1);
  if (letter.empty()) {
    StoredText drive = stored_text(p, setting);
    std::memset(drive.text, 0, static_cast<size_t>(drive.capacity));
    return accepted();
  }
  const char c = letter[0];
  if (letter.size() != 1 || !(is_capital(c) || (c >= 'a' && c <= 'z')))
    return refuse(setting, value, "is not a drive letter A to Z (or empty for none)");
  store_drive_letter(p, c);
  return accepted();
}

std::string correction_line(int16_t setting, const NumberCorrection& c) {
  std::string line = std::string(setting_field_name(setting)) + ": " + std::to_string(c.from) +
                     " corrected to " + std::to_string(c.to) + ": " + c.condition;
  if (c.names_field) line += " (" + std::to_string(c.limit) + ")";
  return line;
}

Assignment assign_number(Profile& p, int16_t setting, std::string_view value) {
  // The page shows a number filled with spaces to the field's width.
  value = trim_trailing_spaces(value);
  // A cleared field, which the page shows as 0: the one way to store 0 in
  // a field that takes only the digits 1 to 5.
  if (setting == setting::labels_across && (value.empty() || value == "0")) {
    *setting_number(p, setting) = 0;
    return accepted();
  }
  size_t i = value.size() > 0 && value[0] == '-' ? 1 : 0;
  const bool has_digits = i < value.size();
  for (; i < value.size(); ++i)
    if (value[i] < '0' || value[i] > '9') break;
  if (!has_digits || i != value.size()) return refuse(setting, value, "is not a number");

  char accepted_chars[32];
  accepted_chars_of(setting, accepted_chars, sizeof accepted_chars);
  const std::string bytes(value);
  if (first_refused_char(bytes, accepted_chars) >= 0) {
    std::string digits_taken;
    for (const char* c = accepted_chars; *c != 0; ++c) {
      if (!digits_taken.empty()) digits_taken += ", ";
      digits_taken += *c;
    }
    return refuse(setting, value, "cannot be typed here; the field takes " + digits_taken);
  }
  const int16_t width = typed_width(setting);
  if (value.size() > static_cast<size_t>(width))
    return refuse(setting, value,
                  "is longer than the " + std::to_string(width) +
                      (width == 1 ? " character" : " characters") + " the field holds");

  const int16_t typed = parse_typed_number(bytes.c_str());
  // A number the profile may hold as it is, against the values before it,
  // is stored so: the screen's rules are for what a person types, and a
  // script that copies a profile must get back what it copied.
  int16_t& stored = *setting_number(p, setting);
  stored = typed;
  if (Profile back = read_back(p); same_setting(p, back, setting)) return accepted();

  NumberCorrections corrections;
  stored = apply_number_rules(p, setting, typed, &corrections);
  Assignment a = accepted();
  for (int16_t k = 0; k < corrections.count; ++k) {
    const NumberCorrection& c = corrections.list[k];
    // A rule whose condition holds but which leaves the value as it was has
    // corrected nothing worth a line.
    if (c.from != c.to) a.corrections.push_back(correction_line(setting, c));
  }
  return a;
}

}  // namespace

int16_t find_setting(std::string_view name) {
  if (name.empty()) return -1;
  bool all_digits = name.size() <= 2;
  for (const char c : name)
    if (c < '0' || c > '9') all_digits = false;
  if (all_digits) {
    int value = 0;
    for (const char c : name) value = value * 10 + (c - '0');
    return value < setting_count ? static_cast<int16_t>(value) : -1;
  }
  for (int16_t n = 0; n < setting_count; ++n)
    if (setting_field_name(n) == name) return n;
  return -1;
}

bool same_setting(Profile& a, Profile& b, int16_t setting) {
  if (const int16_t* number = setting_number(a, setting); number != nullptr)
    return *number == *setting_number(b, setting);
  if (setting == setting::negative_brackets)
    return a.negative_brackets.opening == b.negative_brackets.opening &&
           a.negative_brackets.closing == b.negative_brackets.closing;
  const StoredText x = stored_text(a, setting);
  const StoredText y = stored_text(b, setting);
  return std::string_view(x.text, strnlen(x.text, static_cast<size_t>(x.capacity))) ==
         std::string_view(y.text, strnlen(y.text, static_cast<size_t>(y.capacity)));
}

Profile read_back(const Profile& p) {
  unsigned char image[profile_file_size];
  encode_profile(p, image);
  // The reader reads into the one profile of the program.
  const Profile kept = profile;
  parse_profile_image(image, sizeof image);
  Profile back = profile;
  profile = kept;
  return back;
}

bool same_when_read(Profile& stored, Profile& read, int16_t setting) {
  if (setting_way(setting) != SettingWay::Text) return same_setting(stored, read, setting);
  const StoredText x = stored_text(stored, setting);
  const StoredText y = stored_text(read, setting);
  return trim_trailing_spaces(
             std::string_view(x.text, strnlen(x.text, static_cast<size_t>(x.capacity)))) ==
         trim_trailing_spaces(
             std::string_view(y.text, strnlen(y.text, static_cast<size_t>(y.capacity))));
}

std::string json_text(Profile& p, int16_t setting) {
  if (setting == setting::negative_brackets) {
    const char pair[] = {static_cast<char>(p.negative_brackets.opening),
                         static_cast<char>(p.negative_brackets.closing)};
    return utf8_from_cp437(std::string_view(pair, 2));
  }
  if (setting_way(setting) == SettingWay::DriveLetter) return assignment_value(p, setting);
  return utf8_from_cp437(catalogue[setting].value_text);
}

std::string assignment_value(Profile& p, int16_t setting) {
  switch (setting_way(setting)) {
    case SettingWay::List: {
      OptionSlot yes_no[3];
      const OptionSlot* list = setting_options(setting, yes_no);
      const int16_t position = list_position(p, setting, list);
      Profile chosen = p;
      store_list_position(chosen, setting, position, list);
      if (same_setting(chosen, p, setting))
        return utf8_from_cp437(trim_trailing_spaces(list[position]));
      if (setting == setting::negative_brackets)
        return "[" + std::to_string(p.negative_brackets.opening) + ", " +
               std::to_string(p.negative_brackets.closing) + "]";
      return std::to_string(*setting_number(p, setting));
    }
    case SettingWay::Colour: {
      const int16_t colour = *setting_number(p, setting);
      if (colour >= 0 && colour <= 127)
        return std::string(trim_trailing_spaces(color_text(colour)));
      return std::to_string(colour);
    }
    case SettingWay::Text: {
      const StoredText text = stored_text(p, setting);
      return utf8_from_cp437(trim_trailing_spaces(
          std::string_view(text.text, strnlen(text.text, static_cast<size_t>(text.capacity)))));
    }
    case SettingWay::DriveLetter: {
      // The letter alone where the colon follows it, as it is typed; else
      // both characters, whatever the second is.
      const StoredText text = stored_text(p, setting);
      if (text.text[0] == 0) return {};
      if (text.text[1] == ':') return std::string(1, text.text[0]);
      return utf8_from_cp437(
          std::string_view(text.text, strnlen(text.text, static_cast<size_t>(text.capacity))));
    }
    case SettingWay::Number:
      return std::to_string(*setting_number(p, setting));
  }
  return {};
}

Assignment assign(Profile& p, int16_t setting, std::string_view value) {
  switch (setting_way(setting)) {
    case SettingWay::List:
      return assign_option(p, setting, value);
    case SettingWay::Colour:
      return assign_colour(p, setting, value);
    case SettingWay::Text:
      return assign_text(p, setting, value);
    case SettingWay::DriveLetter:
      return assign_drive(p, setting, value);
    case SettingWay::Number:
      return assign_number(p, setting, value);
  }
  return Assignment{};
}

}  // namespace ov5pro
