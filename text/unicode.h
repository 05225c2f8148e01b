// The one strict UTF-8 decoder of the program and the one rule for which
// characters act on a terminal instead of showing: the key decoder, the
// setup program's messages and the profile tool's quoting all use these,
// so they cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>

namespace text {

struct Utf8Char {
  enum Status : uint8_t {
    Whole,      // `c` is a character of `length` bytes
    Malformed,  // `length` bytes (at least one) can begin no character: the
                // lead byte alone, or the bytes before the one that broke it
    Cut,        // the bytes end inside a character that is well formed so far
  };
  Status status = Malformed;
  size_t length = 0;
  char32_t c = 0;
};

// The character at the front of the `size` bytes at `bytes` (size > 0),
// strictly: no overlong forms, no surrogates, nothing above U+10FFFF.
Utf8Char decode_utf8(const unsigned char* bytes, size_t size);

// C0, DEL and C1, which a terminal obeys, and the invisible format and
// direction controls (U+200B-U+200F, U+202A-U+202E, U+2066-U+2069, U+FEFF),
// which change what the characters around them look like: none may reach a
// terminal as itself where a text is shown.
bool is_control_character(char32_t c);

}  // namespace text
