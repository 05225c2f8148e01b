// The glyph table of code page 437 as data, and the reverse look-up that the
// terminal and the tests use to turn Unicode back into screen bytes.
#include "text/cp437.h"

namespace text {

namespace {
constexpr std::array<char32_t, 256> make_glyphs() {
  std::array<char32_t, 256> glyphs{};
  for (int i = 0; i < 256; ++i) glyphs[i] = cp437_detail::table[i];
  return glyphs;
}
}  // namespace

const std::array<char32_t, 256> cp437_glyphs = make_glyphs();

int cp437_from_unicode(char32_t c) {
  if (c == 0) return 0;
  if (c == U'\u00A0') return 0xFF;  // the no-break space is byte 255 of the code page
  return cp437_detail::encode_char(c);
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace text
