// The renderer's parametrised capabilities (moves, colours, erases,
// repeats). The plain "ESC [ %p1 %d ..." forms are read once into their
// pieces: the length of any value is then a sum, and its text goes straight
// into the output, with no table to look in. Anything else terminfo formats,
// once per value, and the text is kept.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::terminal::render {

// A line each: what weighing a move reads of it, and what filling it in
// reads, are one line.
struct alignas(64) Format {
  const char* source = nullptr;  // the capability; nullptr where the terminal lacks it
  bool plain = false;            // read into pieces, filled in here
  bool increment = false;        // %i: both parameters one more
  bool keyed_by_second = false;  // terminfo's texts kept by the second parameter
  uint8_t pieces = 0;
  uint8_t literal_length = 0;  // the bytes of text between the parameters
  uint8_t uses = 0;            // parameters shown, and which, in order
  uint8_t used[4] = {};
  uint8_t cache = 0;  // which of terminfo's kept texts, for a form that is not plain
  // A piece of text of the capability (parameter 0) or a parameter (1, 2).
  struct Piece {
    uint8_t begin, length, parameter;
  } piece[6] = {};
  char text[24] = {};
};
static_assert(sizeof(Format) == 64);
extern Format cup_format, hpa_format, vpa_format, cuf_format, cub_format, ech_format, rep_format,
    setaf_format, setab_format, ss_format;

// Reads the capabilities of screen.cap and forgets every text kept: a new
// terminal has other capabilities.
void formats_start();

// `format` filled in with two parameters into `slot`, cut to `size`.
void copy_format(char* slot, size_t size, const char* format, int first, int second);

// The decimal digits of a parameter; four or more only on a huge terminal,
// out of line, so that a move's weighing is not spread over its loop.
[[gnu::cold]] size_t format_digits_from_1000(unsigned value);
inline size_t format_digits(unsigned value) {
  if (value < 10) return 1;
  if (value < 100) return 2;
  if (value < 1000) [[likely]]
    return 3;
  return format_digits_from_1000(value);
}

// The value a plain form's parameter (1 or 2) shows.
inline unsigned format_value(const Format& f, int parameter, int first, int second) {
  return static_cast<unsigned>(parameter == 1 ? first : second) + (f.increment ? 1 : 0);
}

size_t format_cost_terminfo(const Format& format, int first, int second);

// What weighing a form reads of it, in six bytes: the weights of all the
// moves then share one line, and a form's own is read only to fill it in.
struct FormWeight {
  enum : uint8_t { Absent, Plain, Terminfo } form = Absent;
  bool increment = false;
  uint8_t literal_length = 0;
  uint8_t uses[2] = {};  // how often the first and the second parameter are shown
};
FormWeight weight_of(const Format& format);

// The length of a capability filled in, by its weight, SIZE_MAX / 4 where
// the terminal lacks it or a parameter is negative: a move it would be is
// never taken. Weighed for every candidate of every move, so a plain form's
// is a sum worked out here; `format` is read only where terminfo formats it.
inline size_t weight_cost(const FormWeight& w, const Format& format, int first, int second = 0) {
  if (w.form == FormWeight::Absent || first < 0 || second < 0) return SIZE_MAX / 4;
  if (w.form != FormWeight::Plain) [[unlikely]]
    return format_cost_terminfo(format, first, second);
  const unsigned increment = w.increment ? 1 : 0;
  return w.literal_length + w.uses[0] * format_digits(static_cast<unsigned>(first) + increment) +
         w.uses[1] * format_digits(static_cast<unsigned>(second) + increment);
}

// The capability filled in, into the output. Out of line: the moves, the
// erase and the cursor's shape each fill a form in, and one copy of this
// serves them all.
[[gnu::noinline]] void format_put(const Format& format, int first, int second = 0);

// The capability filled in as a text, for what looks into it: into `buffer`
// for a plain form, else terminfo's kept text; nullptr where the terminal
// lacks it or a parameter is negative.
constexpr size_t format_buffer_size = 96;  // 24 bytes of text, 6 parameters
const char* format_text(const Format& format, char (&buffer)[format_buffer_size], int first,
                        int second = 0);

}  // namespace pc::terminal::render
