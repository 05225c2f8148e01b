// Fixed-width text routines and the character classes of typeable fields.
#include "text/texts.h"

#include <cstring>

namespace {

// Every character from 32 to 254 that is neither a letter nor a digit, the
// comma and the space first.
constexpr auto make_punctuation() {
  struct Text {
    // The 223 codes from 32 to 254 less 62 letters and digits leave 161, plus the zero byte.
    char bytes[162] = {};
  } t;
  int n = 0;
  t.bytes[n++] = ',';
  t.bytes[n++] = ' ';
  for (int c = 33; c <= 254; ++c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    // The comma is left out here because it already stands first.
    if (!letter && !digit && c != ',') t.bytes[n++] = static_cast<char>(c);
  }
  return t;
}
constexpr auto punctuation_text = make_punctuation();
static_assert(punctuation_text.bytes[160] != 0 && punctuation_text.bytes[161] == 0);

}  // namespace

const char* const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const char* const digits = "1234567890-";
const char* const punctuation = punctuation_text.bytes;
const char* const file_name_chars = "!@#$%^&()_-{}'~";

// Works in place, so `text` needs width + 1 bytes; a longer text is cut: "ABCDEF" at width 4
// becomes "ABCD".
char* pad_string(char* text, int16_t width, char character) {
  int16_t n = 0;
  while (n < width && text[n] != 0) ++n;
  while (n < width) text[n++] = character;
  if (width >= 0) text[width] = 0;
  return text;
}

char* copy_padded(char* destination, const char* source, int16_t width, char character) {
  bool ended = false;
  for (int16_t i = 0; i < width; ++i) {
    // Testing `ended` first keeps the loop from reading `source` beyond its zero byte.
    if (!ended && source[i] == 0) ended = true;
    destination[i] = ended ? character : source[i];
  }
  // Width 0 gives an empty text; a negative width writes nothing.
  if (width >= 0) destination[width] = 0;
  return destination;
}

int16_t find_char(const char* text, int character) {
  // Narrowing both sides to unsigned char lets 0xE9 and -23 find the same byte.
  const auto wanted = static_cast<unsigned char>(character);
  if (wanted == 0) return -1;
  for (int16_t i = 0; text[i] != 0; ++i)
    if (static_cast<unsigned char>(text[i]) == wanted) return i;
  return -1;
}

char* trim_right(char* text) {
  // A text of spaces alone ends up empty, and n > 0 stops the loop before text[-1].
  for (size_t n = std::strlen(text); n > 0 && text[n - 1] == ' '; --n) text[n - 1] = 0;
  return text;
}
