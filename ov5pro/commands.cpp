// The commands: each loads a profile as the setup program does, through the
// reader's report, and shows, checks, compares, changes or writes it. The
// setting rules, the value texts and the file layout are the setup program's
// own. File names reach messages only quoted.
#include "ov5pro/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "ov5pro/encoding.h"
#include "ov5pro/values.h"
#include "profile/file_io.h"
#include "profile/items.h"
#include "profile/lock.h"
#include "profile/place.h"
#include "profile/profile.h"
#include "profile/reader.h"
#include "profile/writer.h"
#include "settings/catalogue.h"
#include "settings/setting_rules.h"
#include "settings/value_texts.h"

namespace ov5pro {

namespace {

void message(const std::string& text) {
  std::fprintf(stderr, "ov5pro: %s\n", text.c_str());
}

// "-" names standard input, which is read through its own name in /dev.
bool is_standard_input(const char* path) {
  return std::strcmp(path, "-") == 0;
}

const char* opened_path(const char* path) {
  return is_standard_input(path) ? "/dev/stdin" : path;
}

// How a message names the file: quoted, or "standard input".
std::string shown_name(const char* path) {
  return is_standard_input(path) ? "standard input" : quoted(path);
}

// The writer's reason for a failed save, with the file named as every
// message names it. A cause that does not repeat the name whole (one too
// long for it) is quoted as it stands, the name in it as well.
std::string save_failure(const char* path) {
  const std::string_view text = save_error();
  const std::string raw_prefix = std::string("cannot save ") + path + ": ";
  if (text.substr(0, raw_prefix.size()) == raw_prefix)
    return "cannot save " + shown_name(path) + ": " + std::string(text.substr(raw_prefix.size()));
  return "cannot save " + shown_name(path) + ": " + quoted(text);
}

const char* version_name(ProfileVersion version) {
  switch (version) {
    case ProfileVersion::V500:
      return "5.00";
    case ProfileVersion::V510:
      return "5.10";
    case ProfileVersion::V51A:
      return "5.1A";
    case ProfileVersion::Unknown:
      break;
  }
  return "unknown";
}

// The bytes a file of the version holds.
uint16_t version_size(ProfileVersion version) {
  const int16_t last_item = last_item_of(version);
  uint16_t end = profile_header_size;
  for (const ProfileRow& row : profile_rows)
    if (row.item <= last_item) end = static_cast<uint16_t>(row.offset + row.size);
  return end;
}

// A fresh start as the setup program has it, then the file read into it.
struct Load {
  int16_t result = -1;
  ProfileReadReport report;
};

void load(const char* path, Load& loaded) {
  profile = Profile{};
  reset_value_texts();
  // Standard input is read from the descriptor given, pipe or file: a
  // pipe of another user's could not be opened again by its name.
  loaded.result = is_standard_input(path) ? read_profile_descriptor(STDIN_FILENO, &loaded.report)
                                          : read_profile_file(path, &loaded.report);
}

bool unreadable(const Load& loaded) {
  return !loaded.report.opened || loaded.report.version == ProfileVersion::Unknown;
}

// Why a file cannot be read at all, for a message.
std::string unreadable_reason(const char* path, const Load& loaded) {
  const ProfileReadReport& r = loaded.report;
  const std::string name = shown_name(path);
  if (!r.opened && r.error == cause_not_regular) return name + ": not a regular file; nothing read";
  if (!r.opened) return name + ": " + profile_cause_text(r.error);
  if (r.error != 0) return name + ": " + profile_cause_text(r.error);
  if (r.bytes_taken < profile_header_size)
    return name + ": not a profile: " + std::to_string(r.bytes_taken) +
           " bytes, fewer than its 10-byte header";
  return name + ": not a profile: it starts with none of \"OV 5.00\", \"OV 5.10\", \"OV 5.1A\"";
}

bool stopped(const Load& loaded) {
  return loaded.report.failed_row >= 0;
}

// "reading stopped at item 69 modem_init: ...": where a damaged file ended.
std::string stop_description(const Load& loaded) {
  const ProfileReadReport& r = loaded.report;
  const ProfileRow& row = profile_rows[static_cast<size_t>(r.failed_row)];
  std::string text = "reading stopped at item " + std::to_string(row.item) + " " + row.field + ": ";
  if (r.error != 0) {
    text += profile_cause_text(r.error);
  } else {
    text += "the file ends after " + std::to_string(r.bytes_taken) +
            " bytes, within the item (bytes " + std::to_string(row.offset) + " to " +
            std::to_string(row.offset + row.size - 1) + ")";
  }
  const int16_t last = last_item_of(r.version);
  // Cut within the closing half of the brackets, the opening half was read
  // (and is among the replacements, if its check changed it).
  const bool closing_half = row.check == ItemCheck::ClosingBracket;
  const int16_t first = closing_half ? static_cast<int16_t>(row.item + 1) : row.item;
  text += closing_half ? "; the closing half of item " + std::to_string(row.item) + " and" : ";";
  const bool single = first == last && !closing_half;
  text += single ? " item " + std::to_string(last) + " is not read and keeps"
                 : " items " + std::to_string(first) + " to " + std::to_string(last) +
                       " are not read and keep";
  // What they hold is what they held before the read: the built-in values,
  // unless the check of an item read (monitor_type's monochrome set) or of
  // the item cut short (held to a limit read before it) changed them.
  Profile defaults{};
  bool all_built_in = true;
  for (size_t i = static_cast<size_t>(r.failed_row); i < profile_rows.size(); ++i) {
    const ProfileRow& unread = profile_rows[i];
    if (unread.item > last) break;
    if (unread.number)
      all_built_in = all_built_in && unread.number(profile) == unread.number(defaults);
    else if (unread.text)
      all_built_in = all_built_in && std::strcmp(unread.text(profile), unread.text(defaults)) == 0;
  }
  text += all_built_in ? (single ? " its built-in value" : " their built-in values")
                       : " the values they had: built-in ones, or what a check made of them";
  return text;
}

struct Replacement {
  const ProfileRow* row;
  std::string in_file;  // as shown: a number, or a quoted UTF-8 text
  std::string used;
  bool by_later_item;  // the row's own check kept it; a later item's check changed it
};

std::string shown_text(const char* bytes, size_t length) {
  return quoted(utf8_from_cp437(std::string_view(bytes, length)));
}

// Every value of the file that the profile does not hold as stored: the
// reader's replacements, found from its report and the profile it left.
std::vector<Replacement> replacements(const Load& loaded) {
  const ProfileReadReport& r = loaded.report;
  std::vector<Replacement> found;
  for (int16_t i = 0; i < r.rows_checked; ++i) {
    if (i == r.failed_row) continue;
    const ProfileRow& row = profile_rows[static_cast<size_t>(i)];
    const RowOutcome& outcome = r.rows[i];
    if (row.number) {
      const int16_t used = row.number(profile);
      if (used != outcome.file_value)
        found.push_back({&row, std::to_string(outcome.file_value), std::to_string(used),
                         outcome.checked_value == outcome.file_value});
    } else if (row.text) {
      const auto* start = reinterpret_cast<const char*>(r.bytes + row.offset);
      const size_t stored = strnlen(start, static_cast<size_t>(row.size - 1));
      const char* used = row.text(profile);
      const std::string_view before = trim_trailing_spaces(std::string_view(start, stored));
      const std::string_view after = trim_trailing_spaces(used);
      if (before != after)
        found.push_back(
            {&row, shown_text(start, stored), shown_text(used, std::strlen(used)), false});
    }
  }
  return found;
}

// The stored value of a setting as JSON: a number, a text, or the two
// characters of the brackets.
std::string json_value(int16_t setting) {
  if (const int16_t* number = setting_number(profile, setting); number != nullptr)
    return std::to_string(*number);
  if (setting == setting::negative_brackets)
    return "[" + std::to_string(profile.negative_brackets.opening) + ", " +
           std::to_string(profile.negative_brackets.closing) + "]";
  const StoredText text = stored_text(profile, setting);
  return quoted(utf8_from_cp437(
      std::string_view(text.text, strnlen(text.text, static_cast<size_t>(text.capacity)))));
}

int16_t screen_of(int16_t setting) {
  int16_t s = 0;
  while (s + 1 < screen_count && screen_first[s + 1] <= setting) ++s;
  return s;
}

void print_json(const char* path, const Load& loaded) {
  std::printf(
      "{\n  \"file\": %s,\n  \"version\": \"%s\",\n  \"complete\": %s,\n  \"settings\": [\n",
      quoted(path).c_str(), version_name(loaded.report.version),
      stopped(loaded) ? "false" : "true");
  for (int16_t n = 0; n < setting_count; ++n) {
    std::printf(
        "    {\"number\": %d, \"screen\": %d, \"title\": %s, \"field\": %s, \"value\": %s, "
        "\"text\": %s}%s\n",
        n, screen_of(n), quoted(utf8_from_cp437(catalogue[n].title)).c_str(),
        quoted(setting_field_name(n)).c_str(), json_value(n).c_str(),
        quoted(json_text(profile, n)).c_str(), n + 1 < setting_count ? "," : "");
  }
  std::printf("  ]\n}\n");
}

// As the pages lay it out: the title from column 2, 40 columns wide, the
// value text from column 43, without the trailing spaces the page fills its
// field with. A value too wide for the 37 columns left of 80 (a long
// database path or modem string) goes on a line of its own, from column 4.
void print_pages(const char* path, const Load& loaded) {
  constexpr size_t value_column = 2 + title_columns + 1;
  constexpr size_t own_line_indent = 4;
  std::printf("%s: version %s\n", shown_name(path).c_str(), version_name(loaded.report.version));
  for (int16_t s = 0; s < screen_count; ++s) {
    std::printf("\n%s\n", screen_titles[s]);
    for (int16_t n = screen_first[s]; n < screen_first[s + 1]; ++n) {
      const std::string_view value = trim_trailing_spaces(catalogue[n].value_text);
      const std::string title(trim_trailing_spaces(
          std::string_view(catalogue[n].title, strnlen(catalogue[n].title, title_columns))));
      if (value.empty())
        std::printf("  %s\n", title.c_str());
      else if (value_column + value.size() <= 80)
        std::printf("  %-*s %s\n", title_columns, title.c_str(), utf8_from_cp437(value).c_str());
      else
        std::printf("  %s\n%*s%s\n", title.c_str(), static_cast<int>(own_line_indent), "",
                    utf8_from_cp437(value).c_str());
    }
  }
}

// The note that the reader replaced values, for the commands that go on.
void note_replacements(const char* path, const Load& loaded, const char* how) {
  if (const size_t count = replacements(loaded).size(); count > 0)
    message(shown_name(path) + ": " + std::to_string(count) +
            (count == 1 ? " stored value was" : " stored values were") + " replaced on reading" +
            how + " (ov5pro check tells which)");
}

// A profile read whole into `into`, or a message that ends in `consequence`
// and false. Values the reader replaced are noted, and `how` they were.
bool load_whole(const char* path, Profile& into, const char* consequence, const char* how) {
  Load loaded;
  load(path, loaded);
  if (unreadable(loaded)) {
    message(unreadable_reason(path, loaded) + consequence);
    return false;
  }
  if (stopped(loaded)) {
    message(shown_name(path) + ": damaged: " + stop_description(loaded) + consequence);
    return false;
  }
  note_replacements(path, loaded, how);
  into = profile;
  return true;
}

// One assignment with where it came from, for its messages.
struct Pending {
  std::string origin;  // "" for the command line, else "standard input: line 3: "
  std::string name;
  std::string value;
};

// Longer than any assignment with its comment can be: such a line is
// refused as it arrives, so that a runaway input costs no more memory.
constexpr size_t max_line_bytes = 65536;
constexpr size_t quoted_line_start = 40;

// The whole of a file of assignment lines (standard input for "-").
bool read_all(const char* path, std::string& text) {
  std::FILE* file = is_standard_input(path) ? stdin : std::fopen(path, "rb");
  if (file == nullptr) {
    message(shown_name(path) + ": " + std::strerror(errno) + "; nothing written");
    return false;
  }
  char chunk[4096];
  size_t n = 0;
  size_t line_start = 0;
  int line_number = 1;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    text.append(chunk, n);
    for (size_t i = text.size() - n; i < text.size(); ++i)
      if (text[i] == '\n') {
        line_start = i + 1;
        ++line_number;
      }
    if (text.size() - line_start > max_line_bytes) {
      if (file != stdin) std::fclose(file);
      message(shown_name(path) + ": line " + std::to_string(line_number) + ": longer than " +
              std::to_string(max_line_bytes) + " bytes, no assignment: " +
              quoted(text.substr(line_start, quoted_line_start)) + "...; nothing written");
      return false;
    }
  }
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  if (file != stdin) std::fclose(file);
  if (failed) {
    message(shown_name(path) + ": " + std::strerror(error != 0 ? error : EIO) +
            "; nothing written");
    return false;
  }
  return true;
}

// The assignments of every input in order; malformed lines go to `refusals`.
bool gather(const std::vector<SetInput>& inputs, std::vector<Pending>& pending,
            std::vector<std::string>& refusals) {
  for (const SetInput& input : inputs) {
    if (!input.lines) {
      const size_t equals = input.text.find('=');
      pending.push_back({"", std::string(input.text.substr(0, equals)),
                         std::string(input.text.substr(equals + 1))});
      continue;
    }
    const std::string path(input.text);
    std::string text;
    if (!read_all(path.c_str(), text)) return false;
    const std::string origin =
        (path == "-" ? std::string("standard input") : quoted(path)) + ": line ";
    // A byte order mark that an editor put before the first line says
    // nothing, as the CR behind each line says nothing.
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (int line_number = 1; start < text.size(); ++line_number) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string_view line(text.data() + start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      start = end + 1;
      const AssignmentLine parsed = parse_assignment_line(line);
      const std::string where = origin + std::to_string(line_number) + ": ";
      if (parsed.kind == LineKind::Malformed)
        refusals.push_back(where + parsed.problem + ": " + quoted(line));
      else if (parsed.kind == LineKind::Assignment)
        pending.push_back({where, parsed.name, parsed.value});
    }
  }
  return true;
}

// The assignments that turn the settings of `from` into those of `to`, one
// a line, or every setting of `to` when there is no `from`; true when it
// printed any. In setting order: every limit a number is held to is an
// earlier setting's, so each line is applied against the values it will
// meet. With `marked`, each line ends in a comment with the value it
// replaces ("sound=OFF  # was: ON"), which set reads past as it reads past
// any comment.
bool print_assignments(Profile* from, Profile& to, bool marked = false) {
  bool any = false;
  for (int16_t n = 0; n < setting_count; ++n) {
    if (from != nullptr && same_setting(*from, to, n)) continue;
    any = true;
    std::string line =
        std::string(setting_field_name(n)) + "=" + shell_word(assignment_value(to, n));
    if (marked && from != nullptr) line += "  # was: " + shell_word(assignment_value(*from, n));
    std::printf("%s\n", line.c_str());
  }
  return any;
}

// A FILE that is written must be a regular file, through any links, or not
// be there yet: a save replaces nothing else, and a name in /dev or /proc
// (/dev/stdin) is better refused by what it is than by what its link says.
// Where the place cannot be found, the save tells why.
bool writable_kind(const char* path) {
  ProfilePlace place;
  if (find_profile_place(path, place) != 0 || !place.exists || S_ISREG(place.info.st_mode))
    return true;
  message(shown_name(path) + ": not a regular file; nothing written");
  return false;
}

// Whether reading `bytes` and reading `image`, the save's, leave the same
// profile, where the two differ only in bytes that no reader takes as they
// stand: the header behind its tag, the reserved text, what lies behind a
// text's zero byte, and texts that the reader makes the same (an empty
// drive stored as the built-in two spaces or as zero bytes, a modem string
// with trailing spaces). A number is the same only in the same two bytes:
// a value the reader replaces is written as replaced.
bool reads_alike(const unsigned char* bytes, const unsigned char* image) {
  if (std::memcmp(bytes, image, 7) != 0) return false;
  const Profile kept = profile;
  ProfileReadReport report;
  parse_profile_image(bytes, profile_file_size, &report);
  Profile held = profile;
  parse_profile_image(image, profile_file_size);
  Profile saved = profile;
  profile = kept;
  if (report.version != ProfileVersion::V51A || report.failed_row >= 0) return false;
  for (const ProfileRow& row : profile_rows) {
    if (row.number) {
      if (std::memcmp(bytes + row.offset, image + row.offset, row.size) != 0) return false;
    } else if (row.text && std::strcmp(row.text(held), row.text(saved)) != 0) {
      return false;
    }
  }
  return true;
}

// Whether FILE holds already what a save of the profile would write, as
// far as reading it can tell: then a save would change nothing.
bool holds_already(const char* path) {
  unsigned char image[profile_file_size];
  encode_profile(profile, image);
  ProfilePlace place;
  if (find_profile_place(path, place) != 0 || !place.exists) return false;
  profile_io::Descriptor file(open_place_for_reading(place, false));
  struct stat info {};
  if (!file.is_open() || profile_io::inspect_file(file.get(), info) != 0 ||
      !S_ISREG(info.st_mode) || info.st_size != static_cast<off_t>(sizeof image))
    return false;
  unsigned char bytes[sizeof image];
  return profile_io::read_full(file.get(), bytes, sizeof bytes) ==
             static_cast<ssize_t>(sizeof bytes) &&
         (std::memcmp(bytes, image, sizeof bytes) == 0 || reads_alike(bytes, image));
}

// A setting's value for a message: a number as it is, anything else quoted.
std::string shown_value(Profile& p, int16_t setting) {
  const std::string value = assignment_value(p, setting);
  return setting_way(setting) == SettingWay::Number ? value : quoted(value);
}

// A note for each setting of the profile that reading the saved file would
// change: a value the reader does not keep, or one that a value set after
// it puts out of reach (label_lines above a smaller label_vertical_spacing).
void note_read_back_changes() {
  Profile back = read_back(profile);
  for (int16_t n = 0; n < setting_count; ++n)
    if (!same_when_read(profile, back, n))
      message(std::string(setting_field_name(n)) + ": " + shown_value(profile, n) +
              " is stored, but reading the file makes it " + shown_value(back, n) +
              " (ov5pro check tells why)");
}

// The name as "Saved" gives it: as it was given, unless it holds what a
// terminal could take for a control sequence or is no UTF-8; then quoted.
std::string saved_name(const char* path) {
  const std::string q = quoted(path);
  return q.substr(1, q.size() - 2) == path ? std::string(path) : q;
}

// The end of every command that writes FILE: the profile saved over it and
// "Saved FILE" on standard output, unless FILE holds already what reading
// the save would give, which it then keeps as it is, its time stamps too,
// and says nothing; what killed saves left beside it goes all the same. A
// dry run writes nothing and prints the settings that would change, as
// diff prints them, each with the value it replaces, against `before`
// (every setting when FILE holds none): 0 nothing would change, 1
// something would.
int conclude(const char* path, Profile* before, bool dry_run) {
  const bool unchanged = holds_already(path);
  if (dry_run) {
    // What the real run could not write, the dry run does not promise.
    if (const int cause = unchanged ? 0 : save_cause(path); cause != 0) {
      message("cannot save " + shown_name(path) + ": " + profile_cause_text(cause) +
              "; the real run would fail");
      return 2;
    }
    Profile after = read_back(profile);
    const bool listed = print_assignments(before, after, true);
    if (output_failed()) return 2;
    if (!unchanged && !listed)
      message(shown_name(path) +
              ": no setting would change, but the file would be rewritten as a 5.1A profile");
    return unchanged ? 0 : 1;
  }
  if (unchanged) {
    remove_save_leftovers(path);
    return 0;
  }
  const int16_t saved = save_profile_file(path);
  if (save_leftover()[0] != 0)
    message(shown_name(path) + ": the save's own file " + quoted(save_leftover()) +
            " beside it could not be removed: " + std::strerror(save_leftover_error()));
  if (saved != 0) {
    message(save_failure(path));
    return 1;
  }
  std::printf("Saved %s\n", saved_name(path).c_str());
  return output_failed() ? 2 : 0;
}

int lock_wait_ms = default_lock_wait_seconds * 1000;

void note_wait(const char* holder, void* path) {
  message(shown_name(static_cast<const char*>(path)) + ": waiting up to " +
          std::to_string(lock_wait_ms / 1000) + " s for the profile's lock, held by " + holder);
}

// The profile's lock for a command that writes it, waiting as long as the
// user allows while another program holds it; false, after saying why,
// when it cannot be had.
bool lock_for_writing(const char* path, ProfileLock& lock) {
  const int cause = lock_profile(path, lock, lock_wait_ms, note_wait, const_cast<char*>(path));
  if (cause == 0) return true;
  message("cannot save " + shown_name(path) + ": " + profile_cause_text(cause));
  return false;
}

// The assignments applied to the profile in order, each against the values
// as they stand, by the setting editor's rules, with its corrections and the
// notes of what reading the saved file would change; or, when any of them
// (or a line of `refusals` already found) is refused, each refusal and
// "nothing written" said and false.
bool apply(const std::vector<Pending>& pending, std::vector<std::string>& refusals,
           const char* path) {
  std::vector<std::string> corrections;
  for (const Pending& a : pending) {
    const int16_t setting = find_setting(a.name);
    if (setting < 0) {
      refusals.push_back(a.origin + quoted(a.name) +
                         " is not a setting: give a field name such as page_width, or a setting "
                         "number 0 to 72 (ov5pro show --json lists them)");
      continue;
    }
    Assignment outcome = assign(profile, setting, a.value);
    if (!outcome.accepted) {
      refusals.push_back(a.origin + outcome.refusal);
    } else {
      for (const std::string& c : outcome.corrections) corrections.push_back(a.origin + c);
    }
  }
  if (!refusals.empty()) {
    for (const std::string& refusal : refusals) message(refusal);
    message(shown_name(path) + ": nothing written");
    return false;
  }
  for (const std::string& correction : corrections) message(correction);
  note_read_back_changes();
  return true;
}

}  // namespace

void set_lock_wait(int seconds) {
  lock_wait_ms = seconds * 1000;
}

bool output_failed() {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return false;
  message(std::string("standard output: ") + std::strerror(errno != 0 ? errno : EIO));
  return true;
}

int show_command(const char* path, bool json) {
  Load loaded;
  load(path, loaded);
  if (unreadable(loaded)) {
    message(unreadable_reason(path, loaded));
    return 2;
  }
  build_value_texts();
  if (json)
    print_json(path, loaded);
  else
    print_pages(path, loaded);
  if (output_failed()) return 2;

  if (stopped(loaded)) {
    message(shown_name(path) + ": damaged: " + stop_description(loaded));
    return 1;
  }
  note_replacements(path, loaded, "");
  return 0;
}

int check_command(const char* path) {
  Load loaded;
  load(path, loaded);
  if (unreadable(loaded)) {
    message(unreadable_reason(path, loaded));
    return 2;
  }
  const ProfileReadReport& r = loaded.report;
  // The size only of a regular file: a pipe has none to tell.
  struct stat info {};
  const bool sized = (is_standard_input(path) ? ::fstat(STDIN_FILENO, &info)
                                              : ::stat(opened_path(path), &info)) == 0 &&
                     S_ISREG(info.st_mode);
  std::printf("%s: version %s", shown_name(path).c_str(), version_name(r.version));
  if (sized) std::printf(", %lld bytes", static_cast<long long>(info.st_size));
  std::printf("\n");

  const std::vector<Replacement> found = replacements(loaded);
  for (const Replacement& f : found)
    std::printf("item %d %s: %s in the file, %s used%s\n", f.row->item, f.row->field,
                f.in_file.c_str(), f.used.c_str(),
                f.by_later_item ? " (changed by a later item's check)" : "");

  if (stopped(loaded)) {
    std::printf("%s\n", stop_description(loaded).c_str());
  } else {
    const int16_t last = last_item_of(r.version);
    if (last < 73)
      std::printf("items %d %s 73 are not in a %s profile; their built-in values are used\n",
                  last + 1, last == 71 ? "and" : "to", version_name(r.version));
    const uint16_t size = version_size(r.version);
    if (sized && info.st_size > static_cast<off_t>(size))
      std::printf("%lld bytes behind the last item (from byte %u) are not read\n",
                  static_cast<long long>(info.st_size - size), size);
    if (found.empty()) std::printf("nothing replaced\n");
  }
  if (output_failed()) return 2;
  return stopped(loaded) || !found.empty() ? 1 : 0;
}

int diff_command(const char* from, const char* to) {
  Profile a;
  Profile b;
  if (!load_whole(from, a, "", "") || !load_whole(to, b, "", "")) return 2;
  const bool differ = print_assignments(&a, b);
  if (output_failed()) return 2;
  return differ ? 1 : 0;
}

int set_command(const char* path, const std::vector<SetInput>& inputs, bool dry_run) {
  // A dry run says 1 for "something would change", so its failures are 2.
  const int failed = dry_run ? 2 : 1;
  if (!writable_kind(path)) return failed;
  // Every input is read to its end before the profile is loaded: in
  // `ov5pro diff FILE - | ov5pro set FILE -` the diff is done with FILE
  // before it is read here and replaced.
  std::vector<Pending> pending;
  std::vector<std::string> refusals;
  if (!gather(inputs, pending, refusals)) return failed;

  // Locked from the read to the save: another program's change in between
  // would be lost. A dry run changes nothing, and waits for no one.
  ProfileLock lock;
  if (!dry_run && !lock_for_writing(path, lock)) return failed;
  Profile read;
  if (!load_whole(path, read, "; nothing written", ", as the setup program replaces them"))
    return failed;
  profile = read;

  if (!apply(pending, refusals, path)) return failed;
  return conclude(path, &read, dry_run);
}

int copy_command(const char* source, const char* path, const std::vector<SetInput>& inputs,
                 bool dry_run) {
  if (!writable_kind(path)) return dry_run ? 2 : 1;
  // As for set, every input read before any profile is.
  std::vector<Pending> pending;
  std::vector<std::string> refusals;
  if (!gather(inputs, pending, refusals)) return 2;
  if (!load_whole(source, profile, "; nothing written", ", as the setup program replaces them") ||
      !apply(pending, refusals, path))
    return 2;
  const Profile wanted = profile;

  // What FILE holds now, for the changes a dry run prints. A file that is
  // there but holds no whole profile is replaced whole, as a missing one is
  // made: copy is the way to mend one. Locked, as for set, from this read
  // to the save.
  ProfileLock lock;
  if (!dry_run && !lock_for_writing(path, lock)) return 1;
  Load current;
  load(path, current);
  Profile before = profile;
  const bool whole = !unreadable(current) && !stopped(current);
  if (!whole && current.report.opened) {
    const std::string reason = unreadable(current)
                                   ? unreadable_reason(path, current)
                                   : shown_name(path) + ": damaged: " + stop_description(current);
    message(reason + (dry_run ? "; copy would replace it whole" : "; copy replaces it whole"));
  }
  profile = wanted;
  return conclude(path, whole ? &before : nullptr, dry_run);
}

int new_command(const char* path, bool force) {
  if (!writable_kind(path)) return 1;
  ProfileLock lock;
  if (!lock_for_writing(path, lock)) return 1;
  profile = Profile{};
  struct stat info {};
  if (!force && ::lstat(path, &info) == 0 && !holds_already(path)) {
    message(shown_name(path) + " exists; ov5pro new --force replaces it");
    return 1;
  }
  return conclude(path, nullptr, false);
}

}  // namespace ov5pro
