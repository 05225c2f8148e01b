// The renderer's parametrised capabilities (moves, colours, erases,
// repeats), each formatted once per value and kept: formatting costs more
// than the rest of a move. The plain "ESC [ %p1 %d ..." forms are filled in
// here; anything else terminfo formats.
#pragma once

#include <cstddef>

namespace pc::terminal::render {

struct FormatCache {
  static constexpr int values = 256;
  static constexpr int slot = 24;
  char text[values][slot];
  bool filled[values];
};
extern FormatCache hpa_cache, vpa_cache, cuf_cache, cub_cache, setaf_cache, setab_cache, ech_cache,
    rep_cache;

// Forgets every cached text: a new terminal has other capabilities.
void clear_caches();

// `format` filled in with two parameters into `slot`, cut to `size`.
void copy_format(char* slot, size_t size, const char* format, int first, int second);

// `format` with `value` as its only parameter, or as the second after
// `first` (the repeat capability takes the character first); nullptr when
// the terminal lacks `format` or `value` is negative.
const char* formatted(FormatCache& cache, const char* format, int value, int first = -1);

// The terminal's cup to a row and column.
const char* cup(int row, int column);

}  // namespace pc::terminal::render
