// The profile reader. Values are checked one by one as they arrive, each by
// its row of the item table; an out-of-range value becomes a fixed constant
// of its row, which need not be the field's built-in default.
#include "profile/reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "profile/place.h"
#include "text/texts.h"

namespace {

ProfileStamp start_stamp;

// The file being read, or the bytes of one held in memory, and where its
// bytes go in a report.
struct Source {
  int fd = -1;
  ProfileReadReport* report = nullptr;
  bool in_memory = false;  // the bytes at `image`, not the file
  const unsigned char* image = nullptr;
  size_t image_left = 0;
};

ssize_t take_from_image(Source& source, unsigned char* out, uint16_t size) {
  const size_t n = size < source.image_left ? size : source.image_left;
  if (n > 0) std::memcpy(out, source.image, n);
  source.image += n;
  source.image_left -= n;
  return static_cast<ssize_t>(n);
}

// Reads `size` bytes; true when all arrived. What arrived, whole or not, is
// kept in the report.
bool take(Source& source, unsigned char* out, uint16_t size) {
  const ssize_t n = source.in_memory ? take_from_image(source, out, size)
                                     : profile_io::read_full(source.fd, out, size);
  if (source.report != nullptr) {
    ProfileReadReport& report = *source.report;
    if (n < 0) {
      report.error = errno;
    } else {
      const auto room = static_cast<size_t>(profile_file_size - report.bytes_taken);
      const size_t kept = static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room;
      std::memcpy(report.bytes + report.bytes_taken, out, kept);
      report.bytes_taken = static_cast<uint16_t>(report.bytes_taken + kept);
    }
  }
  return n == size;
}

int16_t in_range(int16_t value, int16_t low, int16_t high, int16_t fallback) {
  return value < low || value > high ? fallback : value;
}

// The character of `set` that the low byte names, or `fallback`.
int16_t looked_up(int16_t value, const char* set, int16_t fallback) {
  const int16_t at = find_char(set, value & 0xFF);
  return at < 0 ? fallback : static_cast<int16_t>(static_cast<unsigned char>(set[at]));
}

void check_number(const ProfileRow& row) {
  int16_t& value = row.number(profile);
  switch (row.check) {
    case ItemCheck::Range:
      value = in_range(value, row.low, row.high, row.fallback);
      break;
    case ItemCheck::MonitorType:
      value = in_range(value, row.low, row.high, row.fallback);
      if (value == 1) set_mono_colors();
      break;
    case ItemCheck::PadChar:
      value = looked_up(value, pad_characters, pad_characters[0]);
      break;
    case ItemCheck::MoneySign:
      if (value != pound_sign && value != yen_sign) value = dollar_sign;
      break;
    case ItemCheck::CappedRange: {
      const int16_t limit = row.limit(profile);
      if (value > limit) value = limit;
      if (value < row.low || value > row.high) value = limit < row.adjust ? limit : row.adjust;
      break;
    }
    case ItemCheck::MarginRange:
      if (value >= row.limit(profile)) value = row.adjust;
      value = in_range(value, row.low, row.high, row.fallback);
      break;
    case ItemCheck::TopMargin: {
      const int16_t length = row.limit(profile);
      if (value >= length) value = 0;
      // Both fields have passed their own checks (0..100 and no more than
      // the length), so the room left is a small number.
      const int room = length - row.lines(profile);
      if (value > room) value = static_cast<int16_t>(room);
      value = in_range(value, row.low, row.high, row.fallback);
      break;
    }
    case ItemCheck::OpeningBracket:
      value = looked_up(value, opening_brackets, opening_brackets[0]);
      break;
    case ItemCheck::ClosingBracket:
      value = looked_up(value, closing_brackets, closing_brackets[0]);
      break;
    case ItemCheck::Text:
    case ItemCheck::DriveText:
    case ItemCheck::ModemText:
    case ItemCheck::Reserved:
      break;
  }
}

void check_text(const ProfileRow& row, ProfileVersion version) {
  char* text = row.text(profile);
  switch (row.check) {
    case ItemCheck::DriveText:
      for (uint16_t i = 0; i + 1 < row.size && text[i] != 0; ++i)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
      // Emptied whole, not just its first byte: what a load leaves then
      // depends on the file alone, and loading a saved profile again gives
      // back the same bytes.
      if (text[0] < 'A' || text[0] > 'Z') std::memset(text, 0, row.size);
      break;
    case ItemCheck::ModemText:
      trim_right(text);
      // The whole buffer is cleared so that a string written back behind
      // the replacement holds zero bytes, as every other modem string does.
      if (version == ProfileVersion::V510) {
        std::memset(text, 0, row.size);
        std::memcpy(text, row.replacement, std::strlen(row.replacement));
      }
      break;
    default:
      break;
  }
}

// The text as read_fixed_text leaves it, against the text after its check,
// trailing spaces aside.
bool text_replaced(const char* before, const char* after) {
  size_t a = std::strlen(before);
  size_t b = std::strlen(after);
  while (a > 0 && before[a - 1] == ' ') --a;
  while (b > 0 && after[b - 1] == ' ') --b;
  return a != b || std::memcmp(before, after, a) != 0;
}

// Reads one text of `size` bytes; fills `buffer` only when all arrived.
bool take_fixed_text(Source& source, char* buffer, uint16_t size) {
  unsigned char arrived[profile_file_size];
  if (!take(source, arrived, size)) return false;
  std::memcpy(buffer, arrived, size);
  const size_t length = strnlen(buffer, size);
  if (length != static_cast<size_t>(size - 1))
    pad_string(buffer, static_cast<int16_t>(size - 1), ' ');
  return true;
}

// Reads and checks one row; false when its bytes did not all arrive.
bool read_row(Source& source, const ProfileRow& row, ProfileVersion version, RowOutcome& outcome) {
  if (row.number) {
    unsigned char bytes[2];
    outcome.whole = take(source, bytes, 2);
    if (outcome.whole) {
      outcome.file_value = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
      row.number(profile) = outcome.file_value;
    }
    check_number(row);
    outcome.checked_value = row.number(profile);
    outcome.replaced = outcome.whole && outcome.checked_value != outcome.file_value;
    return outcome.whole;
  }
  if (!row.text) {
    char scratch[profile_file_size];
    outcome.whole = take_fixed_text(source, scratch, row.size);
    return outcome.whole;
  }
  char* text = row.text(profile);
  outcome.whole = take_fixed_text(source, text, row.size);
  char before[profile_file_size];
  std::memcpy(before, text, row.size);
  check_text(row, version);
  outcome.replaced = outcome.whole && text_replaced(before, text);
  return outcome.whole;
}

}  // namespace

namespace {

int16_t parse_items(Source& source) {
  ProfileReadReport* report = source.report;
  if (report != nullptr) *report = ProfileReadReport{};
  unsigned char header[profile_header_size];
  if (!take(source, header, profile_header_size)) return -1;
  const ProfileVersion version = version_of_header(header);
  if (report != nullptr) report->version = version;
  if (version == ProfileVersion::Unknown) return -1;

  const int16_t last_item = last_item_of(version);
  RowOutcome scratch;
  for (int16_t i = 0; i < profile_row_count && profile_rows[i].item <= last_item; ++i) {
    RowOutcome& outcome = report != nullptr ? report->rows[i] : scratch;
    const bool whole = read_row(source, profile_rows[i], version, outcome);
    if (report != nullptr) report->rows_checked = static_cast<int16_t>(i + 1);
    if (!whole) {
      if (report != nullptr) report->failed_row = i;
      return -1;
    }
  }
  return 0;
}

}  // namespace

int16_t parse_profile_items(ProfileFile& file, ProfileReadReport* report) {
  Source source{file.fd, report};
  return parse_items(source);
}

int16_t parse_profile_image(const unsigned char* bytes, size_t size, ProfileReadReport* report) {
  Source source{-1, report, true, bytes, size};
  return parse_items(source);
}

int16_t read_fixed_text(char* buffer, int16_t size, ProfileFile& file) {
  if (size <= 0 || size > static_cast<int16_t>(profile_file_size)) return -1;
  Source source{file.fd, nullptr};
  return take_fixed_text(source, buffer, static_cast<uint16_t>(size)) ? 1 : -1;
}

namespace {

int16_t fail_to_open(int cause, ProfileReadReport* report) {
  if (report != nullptr) {
    *report = ProfileReadReport{};
    report->error = cause;
  }
  return -1;
}

}  // namespace

int16_t read_profile_file(const char* path, ProfileReadReport* report) {
  // A name in a directory is opened without waiting, and only a regular
  // file is read: a FIFO or a device that another user put there would
  // hang the reader. A file the caller holds open, reached through the
  // kernel's own links (/dev/fd/3, a shell's <(...)), is the caller's own,
  // and a pipe there is read as its writer writes.
  ProfilePlace place;
  if (const int cause = find_profile_place(path, place); cause != 0)
    return fail_to_open(cause, report);
  const bool own = place.file.is_open();
  profile_io::Descriptor fd(open_place_for_reading(place, own));
  if (!fd.is_open()) return fail_to_open(settled_cause(path, errno), report);
  struct stat info {};
  if (profile_io::inspect_file(fd.get(), info) != 0) return fail_to_open(errno, report);
  if (!own && !S_ISREG(info.st_mode)) return fail_to_open(cause_not_regular, report);
  return read_profile_descriptor(fd.get(), report);
}

int16_t read_profile_descriptor(int fd, ProfileReadReport* report) {
  ProfileFile file{fd};
  const int16_t result = parse_profile_items(file, report);
  if (report != nullptr) report->opened = true;
  return result;
}

const ProfileStamp& start_profile_stamp() {
  return start_stamp;
}

// Opened for reading only: a profile the user may read but not write is
// still the user's profile, and its values are shown.
ProfileLoad read_start_profile() {
  start_stamp = ProfileStamp{};
  ProfilePlace place;
  const int cause = find_profile_place(profile_file_name, place);
  if (cause == cause_planted_link) return ProfileLoad::LinkRefused;
  // No file is the normal first run. One that is there but cannot be
  // opened must not pass for no file: its defaults would be saved over it.
  if (cause != 0) return cause == ENOENT ? ProfileLoad::Missing : ProfileLoad::Failed;
  if (!place.exists) return ProfileLoad::Missing;
  start_stamp = stamp_of(place.info);
  ProfileFile file{open_place_for_reading(place, false)};
  if (file.fd < 0) {
    if (errno != ENOENT) return ProfileLoad::Failed;
    start_stamp = ProfileStamp{};  // gone since it was looked at
    return ProfileLoad::Missing;
  }
  // The stamp of what is read, should another file have taken the name.
  struct stat info {};
  if (profile_io::inspect_file(file.fd, info) == 0) start_stamp = stamp_of(info);
  const int16_t result = parse_profile_items(file);
  profile_io::close_file(file.fd);
  return result == 0 ? ProfileLoad::Read : ProfileLoad::Failed;
}
