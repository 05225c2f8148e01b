// Fixed-width texts: zero-terminated code page 437 byte strings whose
// capacity counts the zero byte, and the character classes from which the
// typeable characters of a field are built. Characters compare as unsigned.
#pragma once

#include <cstdint>

char* pad_string(char* text, int16_t width, char character);
char* copy_padded(char* destination, const char* source, int16_t width, char character);
int16_t find_char(const char* text, int character);  // -1 when absent
char* trim_right(char* text);

extern const char* const letters;          // A-Z a-z, 52
extern const char* const digits;           // "1234567890-"
extern const char* const punctuation;      // 161: 32 to 254 less letters and digits
extern const char* const file_name_chars;  // "!@#$%^&()_-{}'~"
