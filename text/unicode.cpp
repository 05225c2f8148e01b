// Strict UTF-8: every byte range below is the one table of well-formed
// sequences (lead byte, the range of the second byte, the bytes that follow).
#include "text/unicode.h"

namespace text {

namespace {

bool in(unsigned char c, unsigned char low, unsigned char high) {
  return c >= low && c <= high;
}

}  // namespace

Utf8Char decode_utf8(const unsigned char* bytes, size_t size) {
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return {Utf8Char::Whole, 1, lead};
  size_t need = 0;
  unsigned char second_low = 0x80, second_high = 0xBF;
  char32_t c = 0;
  if (in(lead, 0xC2, 0xDF)) {
    need = 1;
    c = lead & 0x1F;
  } else if (in(lead, 0xE0, 0xEF)) {
    need = 2;
    c = lead & 0x0F;
    if (lead == 0xE0) second_low = 0xA0;   // no overlong forms
    if (lead == 0xED) second_high = 0x9F;  // no surrogates
  } else if (in(lead, 0xF0, 0xF4)) {
    need = 3;
    c = lead & 0x07;
    if (lead == 0xF0) second_low = 0x90;   // no overlong forms
    if (lead == 0xF4) second_high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {Utf8Char::Malformed, 1, 0};
  }
  for (size_t i = 1; i <= need; ++i) {
    if (i >= size) return {Utf8Char::Cut, i, 0};
    const bool fits = i == 1 ? in(bytes[i], second_low, second_high) : in(bytes[i], 0x80, 0xBF);
    if (!fits) return {Utf8Char::Malformed, i, 0};
    c = c << 6 | (bytes[i] & 0x3F);
  }
  return {Utf8Char::Whole, need + 1, c};
}

bool is_control_character(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

}  // namespace text
