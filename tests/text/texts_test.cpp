// The fixed-width text routines and the character classes.
#include "text/texts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

namespace {

// Each buffer starts full of '#', so what lies behind the copied text is not zero and a missing
// terminator would show up. For "AB" to width 5, strcpy sets bytes 0 to 2; the routine must then
// fill 2 to 4 and end the string at 5. Text longer than the width is cut to it.
TEST(TextsTest, PadString) {
  struct Case {
    const char* text;
    int16_t width;
    char character;
    const char* result;
  };
  const Case cases[] = {{"AB", 5, ' ', "AB   "}, {"ABCDEFG", 5, ' ', "ABCDE"},
                        {"", 3, '_', "___"},     {"ABCDE", 5, ' ', "ABCDE"},
                        {"AB", 0, ' ', ""},      {"A", 4, '\xC4', "A\xC4\xC4\xC4"}};
  for (const Case& c : cases) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    std::strcpy(buffer, c.text);
    // Compares addresses: the routine hands back the buffer it was given.
    EXPECT_EQ(pad_string(buffer, c.width, c.character), buffer);
    EXPECT_STREQ(buffer, c.result) << c.text << " to " << c.width;
  }
}

TEST(TextsTest, CopyPadded) {
  struct Case {
    const char* source;
    int16_t width;
    char character;
    const char* result;
  };
  const Case cases[] = {{"AB", 4, '_', "AB__"},
                        {"", 4, '_', "____"},
                        {"ABCDEF", 4, '_', "ABCD"},
                        {"ABCD", 4, ' ', "ABCD"},
                        {"AB", 0, '_', ""}};
  for (const Case& c : cases) {
    char destination[16];
    std::memset(destination, '#', sizeof destination);
    EXPECT_EQ(copy_padded(destination, c.source, c.width, c.character), destination);
    EXPECT_STREQ(destination, c.result) << c.source << " to " << c.width;
    // With width 4 the text takes bytes 0 to 3 and the terminator byte 4, so byte 5 must still
    // hold its '#'.
    EXPECT_EQ(destination[c.width + 1], '#');  // nothing past width + 1 bytes
  }
}

TEST(TextsTest, CopyPaddedReadsNoFurtherThanTheSourceEnds) {
  // The width of 10 is far beyond the two characters here, so copying must stop at the terminator
  // and pad with eight dots. The destination has room for exactly the width and a terminator.
  const char source[3] = {'x', 'y', 0};  // followed by nothing it may read
  char destination[11];
  copy_padded(destination, source, 10, '.');
  EXPECT_STREQ(destination, "xy........");
}

TEST(TextsTest, FindChar) {
  EXPECT_EQ(find_char("12.5", '.'), 2);
  EXPECT_EQ(find_char("125", '.'), -1);
  // Unlike strchr, a search for 0 does not find the terminator.
  EXPECT_EQ(find_char("125", 0), -1);
  EXPECT_EQ(find_char("", 'a'), -1);
  EXPECT_EQ(find_char("abca", 'a'), 0);
  EXPECT_EQ(find_char("a\xE9z", 0xE9), 1);        // compared as unsigned
  EXPECT_EQ(find_char("a\xE9z", '\xE9'), 1);      // as a signed char too
  EXPECT_EQ(find_char("a\xE9z", 0xE9 + 256), 1);  // the low byte counts
}

TEST(TextsTest, TrimRight) {
  struct Case {
    const char* text;
    const char* result;
  };
  const Case cases[] = {{"AB  ", "AB"}, {"   ", ""}, {"A B", "A B"}, {"", ""}, {" A ", " A"}};
  for (const Case& c : cases) {
    // Rows may hold at most seven characters, as strcpy checks no bounds.
    char buffer[8];
    std::strcpy(buffer, c.text);
    EXPECT_EQ(trim_right(buffer), buffer);
    EXPECT_STREQ(buffer, c.result) << "'" << c.text << "'";
  }
}

TEST(TextsTest, CharacterClasses) {
  EXPECT_STREQ(letters, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  EXPECT_STREQ(digits, "1234567890-");
  EXPECT_STREQ(file_name_chars, "!@#$%^&()_-{}'~");
  EXPECT_EQ(std::strlen(letters), 52u);
  EXPECT_EQ(std::strlen(digits), 11u);
  EXPECT_EQ(std::strlen(punctuation), 161u);
  EXPECT_EQ(std::strlen(file_name_chars), 15u);

  EXPECT_EQ(punctuation[0], ',');
  EXPECT_EQ(punctuation[1], ' ');
  // Then ascending, with neither letters nor digits.
  for (size_t i = 2; punctuation[i] != 0; ++i) {
    // Where char is signed, bytes from 128 up would be negative, which breaks the ordering and is
    // undefined for isalnum.
    const auto c = static_cast<unsigned char>(punctuation[i]);
    if (i > 2) {
      EXPECT_LT(static_cast<unsigned char>(punctuation[i - 1]), c);
    }
    // The limit of 128 keeps a locale that counts high bytes as letters from failing the test.
    EXPECT_FALSE(std::isalnum(c) && c < 128) << int{c};
  }

  const std::string joined = std::string(letters) + digits + punctuation;
  // 52 + 11 + 161.
  EXPECT_EQ(joined.size(), 224u);
  std::set<unsigned char> covered(joined.begin(), joined.end());
  EXPECT_EQ(covered.size(), 223u);  // the minus sign is in two classes
  // 254 - 32 + 1 is 223, the number of distinct bytes, so with these two ends the three classes
  // cover the range without a gap.
  EXPECT_EQ(*covered.begin(), 32);
  EXPECT_EQ(*covered.rbegin(), 254);
}

}  // namespace
