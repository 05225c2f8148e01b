// Texts between the profile's code page 437 and the UTF-8 of the command
// line and the terminal; the one quoted form of a text in messages and JSON;
// and the POSIX shell's quoting, written by `diff` and read back by `set`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ov5pro {

// Each byte as the glyph the PC shows for it, in UTF-8; byte 255, which the
// PC shows as a blank, is the no-break space U+00A0, so that it comes back.
std::string utf8_from_cp437(std::string_view bytes);

enum class Conversion : uint8_t { Done, NotUtf8, NotInCp437 };

// The code page 437 bytes of a UTF-8 text. On failure `out` is undefined
// and `offending` holds the character that has no byte (NotInCp437).
Conversion cp437_from_utf8(std::string_view utf8, std::string& out, char32_t& offending);

// A text in double quotes as JSON writes it: quotes and backslashes escaped,
// control characters (C0, DEL and C1) as \n, \t or \u00XX, and each byte
// that is not UTF-8 as U+FFFD. Every file name, name and value a message
// quotes is quoted so, and the JSON output is valid whatever a name holds.
std::string quoted(std::string_view text);

// ASCII letters folded to capitals; other bytes unchanged.
std::string ascii_upper(std::string_view text);

// The text without its trailing spaces.
std::string_view trim_trailing_spaces(std::string_view text);

// `text` as one word for a POSIX shell: as it is when it holds only letters,
// digits and _-.,/:@%+=, otherwise in single quotes (a quote inside as '\'').
std::string shell_word(std::string_view text);

// One line of assignments, read as a shell reads an assignment: the NAME,
// '=', and the value with its quoting removed ('...'; "..." in which a
// backslash escapes $, `, " and itself; a backslash before any character
// outside quotes), unquoted blanks ending it; then only blanks and a comment. A line of only blanks
// or a comment is Empty; Malformed sets `problem`.
enum class LineKind : uint8_t { Empty, Assignment, Malformed };
struct AssignmentLine {
  LineKind kind = LineKind::Empty;
  std::string name;
  std::string value;
  std::string problem;
};
AssignmentLine parse_assignment_line(std::string_view line);

}  // namespace ov5pro
