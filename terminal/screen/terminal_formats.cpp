// Parametrised capabilities: the plain forms as pieces filled in here, the
// rest through terminfo with each value's text kept.
#include "terminal/screen/terminal_formats.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "terminal/screen/terminal_output.h"
#include "terminal/screen/terminal_screen_state.h"
#include "terminal/terminfo/terminal_terminfo.h"

namespace pc::terminal::render {

Format cup_format, hpa_format, vpa_format, cuf_format, cub_format, ech_format, rep_format,
    setaf_format, setab_format, ss_format;

// The texts terminfo gave for one capability, by value (cup: by row and
// column). A slot is filled when it carries the generation of the terminal
// now in use, so a new terminal forgets them all without touching them.
struct Slot {
  uint32_t generation;
  uint8_t length;
  char text[27];
};
struct Cache {
  static constexpr int values = 256;
  static constexpr int rows = 64;  // cup's first parameter
  Slot* slots;
  bool by_row_and_column;
};

namespace {

Slot value_slots[9][Cache::values];
Slot cup_slots[Cache::rows * Cache::values];

// The generation and the first three caches in one line, the repeat's
// first: it is the form common terminals have terminfo fill in (xterm's
// takes its character by %c), and the one a key most often weighs; the
// colours go through a table of their own.
struct alignas(64) Kept {
  uint32_t generation = 0;
  Cache caches[10] = {{value_slots[0], false}, {value_slots[1], false}, {value_slots[2], false},
                      {value_slots[3], false}, {value_slots[4], false}, {value_slots[5], false},
                      {value_slots[6], false}, {value_slots[7], false}, {cup_slots, true},
                      {value_slots[8], false}};
};
Kept kept;

// The plain forms most terminals use ("ESC [ %i %p1 %d ; %p2 %d H"):
// literal bytes, %i before the parameters, %p1 or %p2 followed by %d, and
// %%. False for anything else, and for padding, which terminfo sends.
bool read_plain(Format& f, const char* source) {
  if (has_padding(source)) return false;
  size_t length = 0;
  const auto text = [&](char c) {
    if (length >= sizeof f.text) return false;
    if (f.pieces == 0 || f.piece[f.pieces - 1].parameter != 0) {
      if (f.pieces == std::size(f.piece)) return false;
      f.piece[f.pieces++] = {static_cast<uint8_t>(length), 0, 0};
    }
    f.text[length++] = c;
    ++f.piece[f.pieces - 1].length;
    ++f.literal_length;
    return true;
  };
  bool parameters = false;
  for (const char* p = source; *p != 0; ++p) {
    if (*p != '%') {
      if (!text(*p)) return false;
      continue;
    }
    ++p;
    if (*p == '%') {
      if (!text('%')) return false;
    } else if (*p == 'i' && !parameters) {
      f.increment = true;
    } else if (*p == 'p' && (p[1] == '1' || p[1] == '2') && p[2] == '%' && p[3] == 'd') {
      if (f.pieces == std::size(f.piece) || f.uses == std::size(f.used)) return false;
      f.piece[f.pieces++] = {0, 0, static_cast<uint8_t>(p[1] - '0')};
      f.used[f.uses++] = static_cast<uint8_t>(p[1] - '0');
      parameters = true;
      p += 3;
    } else {
      return false;
    }
  }
  return true;
}

void read_format(Format& f, const char* source, uint8_t cache, bool keyed_by_second = false) {
  f = Format{};
  f.source = source;
  f.keyed_by_second = keyed_by_second;
  if (source == nullptr) return;
  Format plain = f;
  if (read_plain(plain, source)) {
    plain.plain = true;
    f = plain;
    return;
  }
  f.cache = cache;
}

// Terminfo's text of a form that is not plain, kept where the value has a
// slot, else in a ring of its own: the candidates of a move are all alive
// at once (a huge terminal's cup, hpa and vpa would otherwise be one string).
const Slot& terminfo_text(const Format& f, int first, int second) {
  Slot* slot = nullptr;
  const Cache& cache = kept.caches[f.cache];
  if (cache.by_row_and_column) {
    if (first < Cache::rows && second < Cache::values)
      slot = &cache.slots[first * Cache::values + second];
  } else {
    const int key = f.keyed_by_second ? second : first;
    if (key < Cache::values) slot = &cache.slots[key];
  }
  if (slot == nullptr) {
    static Slot ring[8];
    static int next = 0;
    slot = &ring[next];
    next = (next + 1) % 8;
    slot->generation = 0;
  }
  if (slot->generation != kept.generation) {
    copy_format(slot->text, sizeof slot->text, f.source, first, second);
    slot->length = static_cast<uint8_t>(std::strlen(slot->text));
    slot->generation = kept.generation;
  }
  return *slot;
}

// A plain form filled in, into room for format_buffer_size bytes: its
// length.
size_t fill_plain(const Format& f, char* buffer, int first, int second) {
  size_t length = 0;
  for (uint8_t i = 0; i < f.pieces; ++i) {
    const Format::Piece& piece = f.piece[i];
    if (piece.parameter == 0) {
      copy_bytes(buffer + length, f.text + piece.begin, piece.length);
      length += piece.length;
      continue;
    }
    unsigned value = format_value(f, piece.parameter, first, second);
    const size_t n = format_digits(value);
    for (size_t k = n; k > 0; --k) {
      buffer[length + k - 1] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    length += n;
  }
  return length;
}

}  // namespace

void formats_start() {
  ++kept.generation;
  const Capabilities& cap = screen.cap;
  read_format(hpa_format, cap.hpa, 2);
  read_format(vpa_format, cap.vpa, 3);
  read_format(cuf_format, cap.cuf, 4);
  read_format(cub_format, cap.cub, 5);
  read_format(ech_format, cap.ech, 6);
  // The repeat takes the character first and the count second.
  read_format(rep_format, cap.rep, 0, true);
  read_format(setaf_format, cap.setaf, 7);
  read_format(setab_format, cap.setab, 1);
  read_format(cup_format, cap.cup, 8);
  // The cursor's shape changes as the user goes from one kind of field to
  // another: filled in here, not by terminfo (and the C library's
  // formatted print) each time.
  read_format(ss_format, cap.ss, 9);
}

void copy_format(char* slot, size_t size, const char* format, int first, int second) {
  const char* s = terminfo_format(format, first, second);
  const size_t length = s == nullptr ? 0 : std::min(std::strlen(s), size - 1);
  if (length > 0) std::memcpy(slot, s, length);
  slot[length] = 0;
}

size_t format_digits_from_1000(unsigned value) {
  size_t n = 4;
  for (value /= 10000; value > 0; value /= 10) ++n;
  return n;
}

FormWeight weight_of(const Format& f) {
  FormWeight w;
  if (f.source == nullptr) return w;
  w.form = f.plain ? FormWeight::Plain : FormWeight::Terminfo;
  w.increment = f.increment;
  w.literal_length = f.literal_length;
  for (uint8_t i = 0; i < f.uses; ++i) ++w.uses[f.used[i] - 1];
  return w;
}

size_t format_cost_terminfo(const Format& f, int first, int second) {
  return terminfo_text(f, first, second).length;
}

void format_put(const Format& f, int first, int second) {
  if (f.source == nullptr || first < 0 || second < 0) return;
  if (!f.plain) {
    put(terminfo_text(f, first, second).text);
    return;
  }
  // Filled in where it goes: no copy, and no buffer in the frame of the
  // update it is inlined into.
  if (out.length + format_buffer_size > Output::capacity) [[unlikely]]
    flush();
  out.length += fill_plain(f, out.bytes + out.length, first, second);
  out.sgr_start = SIZE_MAX;
}

const char* format_text(const Format& f, char (&buffer)[format_buffer_size], int first,
                        int second) {
  if (f.source == nullptr || first < 0 || second < 0) return nullptr;
  if (!f.plain) return terminfo_text(f, first, second).text;
  buffer[fill_plain(f, buffer, first, second)] = 0;
  return buffer;
}

}  // namespace pc::terminal::render
