// The code page 437 glyph table against the C library's own conversion, and
// the reverse look-up.
#include "text/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

namespace {

// The byte as the C library's iconv converts it to UTF-32, or 0 when no
// CP437 converter is installed.
char32_t iconv_glyph(iconv_t cd, uint8_t byte) {
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* in_p = in;
  char* out_p = out;
  size_t in_left = 1;
  size_t out_left = sizeof out;
  if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<size_t>(-1)) return 0;
  uint32_t c = 0;
  std::memcpy(&c, out, sizeof c);
  return c;
}

iconv_t open_cp437() {
  for (const char* name : {"CP437", "IBM437"}) {
    iconv_t cd = iconv_open("UTF-32LE", name);
    if (cd != reinterpret_cast<iconv_t>(-1)) return cd;
  }
  return reinterpret_cast<iconv_t>(-1);
}

TEST(Cp437Test, UpperHalfMatchesTheCLibrary) {
  iconv_t cd = open_cp437();
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter in iconv";
  for (int b = 0x80; b <= 0xFE; ++b)
    EXPECT_EQ(static_cast<uint32_t>(text::cp437_glyphs[b]),
              static_cast<uint32_t>(iconv_glyph(cd, static_cast<uint8_t>(b))))
        << "byte " << std::hex << b;
  // 0xFF is the no-break space; the screen shows it as a plain space.
  EXPECT_EQ(static_cast<uint32_t>(iconv_glyph(cd, 0xFF)), 0xA0u);
  EXPECT_EQ(text::cp437_glyphs[0xFF], U' ');
  iconv_close(cd);
}

TEST(Cp437Test, LowerHalfIsAsciiWithThePcSymbols) {
  for (int b = 0x20; b < 0x7F; ++b) EXPECT_EQ(text::cp437_glyphs[b], static_cast<char32_t>(b));
  EXPECT_EQ(text::cp437_glyphs[0x00], U' ');
  EXPECT_EQ(text::cp437_glyphs[0x01], U'☺');
  EXPECT_EQ(text::cp437_glyphs[0x1A], U'→');
  EXPECT_EQ(text::cp437_glyphs[0x7F], U'⌂');
}

TEST(Cp437Test, FromUnicodeReversesTheTable) {
  for (int b = 1; b <= 0xFE; ++b)
    EXPECT_EQ(text::cp437_from_unicode(text::cp437_glyphs[b]), b) << "byte " << b;
  EXPECT_EQ(text::cp437_from_unicode(U'\u00A0'), 0xFF);
  EXPECT_EQ(text::cp437_from_unicode(U'€'), -1);
  EXPECT_EQ(text::cp437_from_unicode(U'\U0001F600'), -1);
}

TEST(Cp437Test, TextEncoderWritesTheBytes) {
  constexpr text::Cp437Text<8> text(u8"╔═ äé½");
  EXPECT_EQ(text.length, 6u);
  EXPECT_STREQ(text.c_str(), "\xC9\xCD \x84\x82\xAB");
}

}  // namespace
