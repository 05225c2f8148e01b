// Texts between the profile's code page 437 and the UTF-8 of the command
// line and the terminal, and the JSON form of a text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ov5pro {

// Each byte as the glyph the PC shows for it, in UTF-8.
std::string utf8_from_cp437(std::string_view bytes);

enum class Conversion : uint8_t { Done, NotUtf8, NotInCp437 };

// The code page 437 bytes of a UTF-8 text. On failure `out` is undefined
// and `offending` holds the character that has no byte (NotInCp437).
Conversion cp437_from_utf8(std::string_view utf8, std::string& out, char32_t& offending);

// A UTF-8 text as a JSON string, quotes included.
std::string json_string(std::string_view utf8);

// ASCII letters folded to capitals; other bytes unchanged.
std::string ascii_upper(std::string_view text);

// The text without its trailing spaces.
std::string_view trim_trailing_spaces(std::string_view text);

}  // namespace ov5pro
