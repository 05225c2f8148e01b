// The profile file's layout: its name, its header, the versions and the
// table of its items, which the reader checks by, the writer lays out its
// file by, and the tools name the settings' fields from. No file is read or
// written here.
#pragma once

#include <array>
#include <cstdint>

#include "profile/profile.h"

inline constexpr char profile_file_name[] = "OV5.PRO";
inline constexpr uint16_t profile_header_size = 10;
inline constexpr uint16_t profile_file_size = 467;  // version 5.1A

enum class ProfileVersion : int8_t { Unknown, V500, V510, V51A };

// What the reader does with a row's value once it has arrived.
enum class ItemCheck : uint8_t {
  Range,           // low..high, else fallback
  MonitorType,     // as Range; then a 1 brings in the monochrome colour set
  PadChar,         // the low byte among pad_characters, else 95
  MoneySign,       // exactly pound_sign or yen_sign, else dollar_sign
  CappedRange,     // above limit: limit; then low..high, else the smaller of limit and adjust
  MarginRange,     // not below limit: adjust; then low..high, else fallback
  TopMargin,       // not below limit: 0; above limit - lines: that; then low..high, else fallback
  OpeningBracket,  // the low byte among opening_brackets, else the first
  ClosingBracket,  // the low byte among closing_brackets, else the first
  Text,            // a fixed text, kept as read
  DriveText,       // capitals; empty unless it starts with a letter
  ModemText,       // trailing spaces cut; in a 5.10 file replaced by `replacement`
  Reserved,        // read and thrown away; written as 60 spaces
};

// How a row reaches its field in a profile: to change it, or only to read it
// in a profile that must stay as it is. Empty for a row without such a field.
struct NumberAccess {
  int16_t& (*in)(Profile&) = nullptr;
  const int16_t& (*of)(const Profile&) = nullptr;

  int16_t& operator()(Profile& p) const { return in(p); }
  const int16_t& operator()(const Profile& p) const { return of(p); }
  explicit operator bool() const { return in != nullptr; }
};
struct TextAccess {
  char* (*in)(Profile&) = nullptr;
  const char* (*of)(const Profile&) = nullptr;

  char* operator()(Profile& p) const { return in(p); }
  const char* operator()(const Profile& p) const { return of(p); }
  explicit operator bool() const { return in != nullptr; }
};

// One read or write of the file: an item, or one half of the two-part
// negative_brackets item. Rows are in file order.
struct ProfileRow {
  int16_t item;       // the item's number, 0 to 73
  const char* field;  // the field's name
  uint16_t offset;    // where the row starts in a 5.1A file
  uint16_t size;      // bytes: 2 for a number, the capacity for a text
  ItemCheck check;
  NumberAccess number;  // number rows
  TextAccess text;      // text rows other than Reserved
  int16_t low;
  int16_t high;
  int16_t fallback;
  NumberAccess limit;       // the earlier field that the check compares with
  NumberAccess lines;       // TopMargin: the lines field of the same page
  int16_t adjust;           // CappedRange and MarginRange, as above
  const char* replacement;  // ModemText in a 5.10 file
};

inline constexpr int16_t profile_row_count = 75;
extern const std::array<ProfileRow, profile_row_count> profile_rows;

// The version whose tag the first seven bytes of `header` carry, Unknown
// when none does; and the last item of that version (-1 for Unknown).
ProfileVersion version_of_header(const unsigned char* header);
int16_t last_item_of(ProfileVersion version);

// The row of a file item, 0 to 73 (for item 49 its opening half); null for
// any other number.
const ProfileRow* profile_row_of_item(int16_t item);
