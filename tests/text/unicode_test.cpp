// The strict UTF-8 decoder and the control-character rule, which the key
// decoder, the setup program's messages and ov5pro's quoting share.
#include "text/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using text::Utf8Char;

TEST(Utf8, DecodesWellFormedCharactersAndRefusesEveryOtherForm) {
  const struct {
    std::string bytes;
    Utf8Char::Status status;
    size_t length;
    char32_t c;
  } cases[] = {
      {"A", Utf8Char::Whole, 1, U'A'},
      {"\xc3\xa9", Utf8Char::Whole, 2, U'é'},
      {"\xe2\x96\x91", Utf8Char::Whole, 3, U'░'},
      {"\xf0\x9f\x98\x80", Utf8Char::Whole, 4, 0x1F600},
      {"\xf4\x8f\xbf\xbf", Utf8Char::Whole, 4, 0x10FFFF},
      {"\xed\x9f\xbf", Utf8Char::Whole, 3, 0xD7FF},
      // Overlong forms of 'A', which a lax decoder would take for the letter.
      {"\xc1\x81", Utf8Char::Malformed, 1, 0},
      {"\xe0\x81\x81", Utf8Char::Malformed, 1, 0},
      {"\xe0\x9f\xbf", Utf8Char::Malformed, 1, 0},
      {"\xf0\x80\x81\x81", Utf8Char::Malformed, 1, 0},
      {"\xf0\x8f\xbf\xbf", Utf8Char::Malformed, 1, 0},
      // Surrogates and what lies beyond U+10FFFF.
      {"\xed\xa0\x80", Utf8Char::Malformed, 1, 0},
      {"\xf4\x90\x80\x80", Utf8Char::Malformed, 1, 0},
      {"\xf5\x80\x80\x80", Utf8Char::Malformed, 1, 0},
      // A byte that cannot continue ends the character before it.
      {"\x80", Utf8Char::Malformed, 1, 0},
      {"\xe2\x96"
       "a",
       Utf8Char::Malformed, 2, 0},
      {"\xf0\x9f\x98"
       "a",
       Utf8Char::Malformed, 3, 0},
      // The bytes end inside a character.
      {"\xe2\x96", Utf8Char::Cut, 2, 0},
      {"\xf0", Utf8Char::Cut, 1, 0},
  };
  for (const auto& test : cases) {
    const Utf8Char read = text::decode_utf8(
        reinterpret_cast<const unsigned char*>(test.bytes.data()), test.bytes.size());
    EXPECT_EQ(read.status, test.status) << testing::PrintToString(test.bytes);
    EXPECT_EQ(read.length, test.length) << testing::PrintToString(test.bytes);
    if (test.status == Utf8Char::Whole) {
      EXPECT_EQ(static_cast<uint32_t>(read.c), static_cast<uint32_t>(test.c))
          << testing::PrintToString(test.bytes);
    }
  }
}

TEST(ControlCharacters, AreTheTerminalsControlsAndTheInvisibleFormatAndDirectionMarks) {
  const char32_t controls[] = {0x00,   0x1B,   0x1F,   0x7F,   0x80,   0x9B,   0x9F,
                               0x200B, 0x200F, 0x202A, 0x202E, 0x2066, 0x2069, 0xFEFF};
  for (const char32_t c : controls)
    EXPECT_TRUE(text::is_control_character(c)) << std::hex << static_cast<uint32_t>(c);
  const char32_t shown[] = {U' ',   U'~',   0xA0,   U'é',   0x200A, 0x2010, 0x2029,
                            0x202F, 0x2065, 0x206A, 0xFEFE, 0xFF01, U'░'};
  for (const char32_t c : shown)
    EXPECT_FALSE(text::is_control_character(c)) << std::hex << static_cast<uint32_t>(c);
}

}  // namespace
