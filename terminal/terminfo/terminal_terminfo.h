// The terminal description through libtinfo, behind names of our own: the
// terminfo header defines a macro for every capability (`lines`, `columns`,
// `bell`...), so only terminal/terminfo/terminal_terminfo.cpp includes it.
#pragma once

#include <cstring>

namespace pc::terminal {

// Where terminfo asks for a delay, "$<5>": only tputs knows what it means.
constexpr char padding_mark[] = "$<";

inline bool has_padding(const char* s) {
  return std::strstr(s, padding_mark) != nullptr;
}

// Loads the description of `type` (nullptr: $TERM) for the terminal on fd.
// False when there is none; nothing is printed.
bool terminfo_load(const char* type, int fd);

// Gives the loaded description back. Safe to call when none is loaded.
void terminfo_unload();

// A string capability, or nullptr when the terminal has none.
const char* terminfo_string(const char* name);

// A numeric capability, or -1 when the terminal has none.
int terminfo_number(const char* name);

// A boolean capability.
bool terminfo_flag(const char* name);

// A parametrised string with its parameters filled in, in a buffer that the
// next call overwrites; nullptr when `format` is.
const char* terminfo_format(const char* format, int first, int second = 0);

// A string with its padding ("$<5>") turned into the delays terminfo asks
// for, each byte handed to `put`.
void terminfo_put_padded(const char* string, int (*put)(int));

}  // namespace pc::terminal
