// Parametrised capabilities formatted once per value and kept, the plain
// forms without terminfo, the rest through it.
#include "terminal/screen/terminal_formats.h"

#include <algorithm>
#include <cstring>

#include "terminal/screen/terminal_screen_state.h"
#include "terminal/screen/terminal_terminfo.h"

namespace pc::terminal::render {

FormatCache hpa_cache, vpa_cache, cuf_cache, cub_cache, setaf_cache, setab_cache, ech_cache,
    rep_cache;

CupCache cup_cache;

namespace {

// The plain forms most terminals use ("ESC [ %i %p1 %d ; %p2 %d H"):
// literal bytes, %i, %p1 or %p2 followed by %d, and %%. False for anything
// else, which terminfo formats.
bool format_plain(char* slot, size_t size, const char* format, int first, int second) {
  size_t length = 0;
  int parameters[2] = {first, second};
  const auto add = [&](char c) {
    if (length + 1 >= size) return false;
    slot[length++] = c;
    return true;
  };
  for (const char* p = format; *p != 0; ++p) {
    if (*p != '%') {
      if (!add(*p)) return false;
      continue;
    }
    ++p;
    if (*p == '%') {
      if (!add('%')) return false;
    } else if (*p == 'i') {
      ++parameters[0];
      ++parameters[1];
    } else if (*p == 'p' && (p[1] == '1' || p[1] == '2') && p[2] == '%' && p[3] == 'd') {
      int value = parameters[p[1] - '1'];
      if (value < 0) return false;
      char digits[12];
      int n = 0;
      do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
      } while (value > 0);
      while (n > 0)
        if (!add(digits[--n])) return false;
      p += 3;
    } else {
      return false;
    }
  }
  slot[length] = 0;
  return true;
}

// A value beyond the caches, formatted into a slot of its own: terminfo
// formats into one buffer, and the candidates of a move are all alive at
// once (a huge terminal's cup, hpa and vpa would otherwise be one string).
const char* formatted_uncached(const char* format, int first, int second) {
  static constexpr int slots = 8, slot = 64;
  static char ring[slots][slot];
  static int next = 0;
  char* text = ring[next];
  next = (next + 1) % slots;
  copy_format(text, slot, format, first, second);
  return text;
}

}  // namespace

void copy_format(char* slot, size_t size, const char* format, int first, int second) {
  if (format_plain(slot, size, format, first, second)) return;
  const char* s = terminfo_format(format, first, second);
  const size_t length = s == nullptr ? 0 : std::min(std::strlen(s), size - 1);
  if (length > 0) std::memcpy(slot, s, length);
  slot[length] = 0;
}

const char* format_into(FormatCache& cache, const char* format, int value, int first) {
  if (format == nullptr || value < 0) return nullptr;
  if (value >= FormatCache::values)
    return first < 0 ? formatted_uncached(format, value, 0)
                     : formatted_uncached(format, first, value);
  if (!cache.filled[value]) {
    if (first < 0)
      copy_format(cache.text[value], FormatCache::slot, format, value, 0);
    else
      copy_format(cache.text[value], FormatCache::slot, format, first, value);
    cache.filled[value] = true;
  }
  return cache.text[value];
}

const char* format_cup(int row, int column) {
  if (row >= CupCache::rows || column >= CupCache::columns)
    return formatted_uncached(screen.cap.cup, row, column);
  if (!cup_cache.filled[row][column]) {
    copy_format(cup_cache.text[row][column], CupCache::slot, screen.cap.cup, row, column);
    cup_cache.filled[row][column] = true;
  }
  return cup_cache.text[row][column];
}

void clear_caches() {
  for (FormatCache* cache : {&hpa_cache, &vpa_cache, &cuf_cache, &cub_cache, &setaf_cache,
                             &setab_cache, &ech_cache, &rep_cache})
    std::memset(cache->filled, 0, sizeof cache->filled);
  std::memset(cup_cache.filled, 0, sizeof cup_cache.filled);
}

}  // namespace pc::terminal::render
