// The commands of ov5pro. Each returns the process's exit status and
// writes its messages, prefixed "ov5pro: ", on standard error. A FILE that
// is read may be "-", standard input.
#pragma once

#include <string_view>
#include <vector>

namespace ov5pro {

// The profile as the setup program shows it after loading it: 0 shown, 1
// shown but the file is damaged, 2 the file cannot be read at all.
int show_command(const char* path, bool json);

// What the reader did with the file: 0 nothing replaced, 1 values replaced
// or reading stopped early, 2 the file cannot be read at all.
int check_command(const char* path);

// The assignments, one a line, that turn the settings of `from` into those
// of `to`, as diff(1) answers: 0 the same settings, 1 they differ, 2 one of
// them cannot be read whole.
int diff_command(const char* from, const char* to);

// Where set's assignments come from, in order: one "NAME=VALUE" of the
// command line, or a file of assignment lines ("-" for standard input).
struct SetInput {
  bool lines;
  std::string_view text;
};

// Applies the assignments and saves a 5.1A file, or writes nothing: 0 saved
// (or FILE held the result already and was left as it was), 1 refused, the
// file cannot be read whole, or not saved. A save prints "Saved FILE" on
// standard output, and nothing else does. With `dry_run` nothing is
// written and the settings that would change are printed as diff prints
// them, each marked with the value it replaces: 0 nothing would change, 1
// something would, 2 refused or unreadable.
int set_command(const char* path, const std::vector<SetInput>& inputs, bool dry_run);

// Gives `path` every setting of the profile `source` (any version; "-" is
// standard input) with the assignments of `inputs` on top, checked as set
// checks them, making it if it is not there: 0 saved (or FILE held them
// already), 1 not saved, 2 `source` cannot be read whole or an assignment
// is refused. With `dry_run` as for set: 0, 1, or 2 on any error.
int copy_command(const char* source, const char* path, const std::vector<SetInput>& inputs,
                 bool dry_run);

// Writes the built-in defaults: 0 saved (or FILE held them already), 1
// refused (the file exists and `force` is off) or not saved.
int new_command(const char* path, bool force);

// How long set, copy and new wait for the profile's lock while another
// program holds it (0: not at all).
inline constexpr int default_lock_wait_seconds = 10;
inline constexpr int max_lock_wait_seconds = 86400;
void set_lock_wait(int seconds);

// Flushes standard output; true, after saying so, when writing it failed.
bool output_failed();

}  // namespace ov5pro
