// Reading "OV5.PRO" of version 5.00, 5.10 or 5.1A into the profile, each
// value checked as it arrives. The table of the file's items is here too:
// the writer lays out its file from the same rows.
#pragma once

#include <array>
#include <cstdint>

#include "profile/file_io.h"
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

// How one row fared, for a report on a file.
struct RowOutcome {
  bool whole = false;         // every byte of the row arrived
  bool replaced = false;      // its check changed what had arrived
  int16_t file_value = 0;     // number rows: the value in the file, if whole
  int16_t checked_value = 0;  // number rows: the field after its check
};

// Filled by parse_profile_items when asked for: what the file held and what
// became of it, without a second copy of the rules. A text row counts as
// replaced when its check changed the text beyond the padding and trimming
// every text gets; fields changed later by another row's check (border_type
// and the colours, after a monitor_type of 1) show in the profile itself.
struct ProfileReadReport {
  bool opened = false;
  int error = 0;  // errno of a failed open or read; 0 when the file ended
  ProfileVersion version = ProfileVersion::Unknown;
  int16_t rows_checked = 0;  // rows read and checked, a failed one included
  int16_t failed_row = -1;   // index into profile_rows of the row whose read failed
  uint16_t bytes_taken = 0;  // bytes that arrived, header included
  unsigned char bytes[profile_file_size] = {};  // those bytes
  RowOutcome rows[profile_row_count] = {};
};

// What became of start-up's read of the profile.
enum class ProfileLoad : int8_t {
  Read,     // read completely
  Missing,  // there is none: the normal first run
  Failed,   // there is one, but it could not be opened or read whole
};

// Start-up's read of "OV5.PRO" in the current directory into the profile.
// It says nothing on any screen: what a failure looks like is the caller's.
ProfileLoad read_start_profile();

// The same read of any file, without any message: for tools that report on
// a profile themselves. `report` may be null.
int16_t read_profile_file(const char* path, ProfileReadReport* report);

// Reads the header and the items of the open file into the profile: 0, or
// -1 when the header is short or foreign, or a read failed.
int16_t parse_profile_items(ProfileFile& file, ProfileReadReport* report = nullptr);
// The same read of `size` bytes held in memory: what reading a file of
// those bytes would leave, for a tool that must know before it writes them.
int16_t parse_profile_image(const unsigned char* bytes, size_t size,
                            ProfileReadReport* report = nullptr);

// One text item of `size` bytes into `buffer`: 1, or -1 when the bytes did
// not all arrive; the buffer is then left as it was.
int16_t read_fixed_text(char* buffer, int16_t size, ProfileFile& file);

// The row of a file item, 0 to 73 (for item 49 its opening half); null for
// any other number.
const ProfileRow* profile_row_of_item(int16_t item);
