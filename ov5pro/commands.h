// The four commands of ov5pro. Each returns the process's exit status and
// writes its messages, prefixed "ov5pro: ", on standard error.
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

// Applies "NAME=VALUE" assignments and saves a 5.1A file, or writes
// nothing: 0 saved, 1 refused or not saved.
int set_command(const char* path, const std::vector<std::string_view>& assignments);

// Writes the built-in defaults: 0 saved, 1 refused (the file exists and
// `force` is off) or not saved.
int new_command(const char* path, bool force);

}  // namespace ov5pro
