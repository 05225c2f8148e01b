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

struct CupCache {
  static constexpr int rows = 64, columns = 256, slot = 16;
  char text[rows][columns][slot];
  bool filled[rows][columns];
};
extern CupCache cup_cache;

// What formatted and cup do when the text is not cached yet.
const char* format_into(FormatCache& cache, const char* format, int value, int first);
const char* format_cup(int row, int column);

// `format` with `value` as its only parameter, or as the second after
// `first` (the repeat capability takes the character first); nullptr when
// the terminal lacks `format` or `value` is negative. A text already made
// is found here, in the caller: that is most moves and renditions.
inline const char* formatted(FormatCache& cache, const char* format, int value, int first = -1) {
  if (value >= 0 && value < FormatCache::values && cache.filled[value] && format != nullptr)
    return cache.text[value];
  return format_into(cache, format, value, first);
}

// The terminal's cup to a row and column.
inline const char* cup(int row, int column) {
  if (row < CupCache::rows && column < CupCache::columns && cup_cache.filled[row][column])
    return cup_cache.text[row][column];
  return format_cup(row, column);
}

}  // namespace pc::terminal::render
