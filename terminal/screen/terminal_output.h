// The output buffer of the renderer: everything an update sends is
// gathered here and goes out in one write. Capabilities go in with
// terminfo's padding where they ask for it, and renditions that follow one
// another become one SGR. It knows bytes, not what they draw.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::terminal::render {

struct Output {
  static constexpr size_t capacity = 64 * 1024;
  // Ahead of the bytes, so that they share a line and a page with the
  // beginning of an update.
  size_t length = 0;
  size_t sgr_start = SIZE_MAX;  // a select graphic rendition ends the buffer here
  int fd = -1;
  bool padding = false;  // some capability asks for delays
  char bytes[capacity];
};
extern Output out;

// An empty buffer for the terminal on `fd`; `padding` when any capability
// asks for delays.
void output_start(int fd, bool padding);

// Writes the buffer whole, waiting out a slow terminal.
void flush();

// The texts an update joins are a few bytes each: copied here, byte by
// byte, rather than by the C library, whose copy for any length is lines
// of its code (and of the call's table) fetched again for every key.
inline size_t text_length(const char* s) {
  size_t length = 0;
  while (s[length] != 0) ++length;
  return length;
}

inline void copy_bytes(char* to, const char* from, size_t length) {
  for (size_t i = 0; i < length; ++i) to[i] = from[i];
}

inline void append(const char* bytes, size_t length) {
  if (out.length + length > Output::capacity) [[unlikely]]
    flush();
  copy_bytes(out.bytes + out.length, bytes, length);
  out.length += length;
  out.sgr_start = SIZE_MAX;
}

// A capability as it is; padding through terminfo's delays.
void put(const char* s);

// A rendition capability: when it is a plain SGR and the buffer ends in one,
// the two become one sequence with both parameter lists.
void put_sgr(const char* s);

// "ESC [ parameters m" and nothing else (and so no padding).
bool is_plain_sgr(const char* s, size_t length);

// A plain SGR by its parameters, as put_sgr sends it: joined to one the
// buffer ends in.
inline void put_sgr_parameters(const char* parameters, size_t length) {
  if (out.length + length + 3 > Output::capacity) [[unlikely]]
    flush();
  if (out.sgr_start != SIZE_MAX) {
    out.bytes[out.length - 1] = ';';  // the first one's final m
  } else {
    out.sgr_start = out.length;
    out.bytes[out.length++] = '\x1b';
    out.bytes[out.length++] = '[';
  }
  copy_bytes(out.bytes + out.length, parameters, length);
  out.length += length;
  out.bytes[out.length++] = 'm';
}

// The length a capability costs, padding counted as its text: a move that
// needs padding is dear.
inline size_t cost(const char* s) {
  return s == nullptr ? SIZE_MAX / 4 : text_length(s);
}

}  // namespace pc::terminal::render
