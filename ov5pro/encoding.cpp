// Code page 437 to UTF-8 and back, the quoted form of texts, and the shell
// words of the assignment lines, for the command-line tool's input and output.
#include "ov5pro/encoding.h"

#include <cstdio>

#include "text/cp437.h"
#include "text/unicode.h"

namespace ov5pro {

namespace {

// One character from `text` at `i`, strictly (see text::decode_utf8).
// False on a malformed or cut sequence.
bool next_char(std::string_view text, size_t& i, char32_t& c) {
  // The index moves only on success, so after a failure `i` still points at the offending byte and
  // the caller decides how to go on: cp437_from_utf8 gives up, quoted steps over one byte.
  const text::Utf8Char read =
      text::decode_utf8(reinterpret_cast<const unsigned char*>(text.data()) + i, text.size() - i);
  if (read.status != text::Utf8Char::Whole) return false;
  c = read.c;
  i += read.length;
  return true;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// Plain ASCII ranges, independent of the locale: the bytes of a multibyte UTF-8 character never
// match, so shell_word quotes a text that holds one.
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string utf8_from_cp437(std::string_view bytes) {
  std::string out;
  for (const char b : bytes) {
    const auto byte = static_cast<unsigned char>(b);
    text::append_utf8(out, byte == 0xFF ? U'\u00A0' : text::cp437_glyphs[byte]);
  }
  return out;
}

Conversion cp437_from_utf8(std::string_view utf8, std::string& out, char32_t& offending) {
  out.clear();
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = 0;
    if (!next_char(utf8, i, c)) return Conversion::NotUtf8;
    // U+0000 is refused before the table is asked, and is reported as NotInCp437 with `offending`
    // 0.
    const int b = c == 0 ? -1 : text::cp437_from_unicode(c);
    if (b < 0) {
      offending = c;
      return Conversion::NotInCp437;
    }
    out += static_cast<char>(b);
  }
  return Conversion::Done;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  size_t i = 0;
  while (i < text.size()) {
    char32_t c = 0;
    if (!next_char(text, i, c)) {
      text::append_utf8(out, U'\uFFFD');
      // Must step by hand, since next_char left `i` in place; without it the loop would never end.
      // A sequence cut to the bytes E2 82 gives two U+FFFD, one for each byte.
      ++i;
      continue;
    }
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\t':
        out += "\\t";
        break;
      default:
        if (text::is_control_character(c)) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          text::append_utf8(out, c);
        }
        break;
    }
  }
  return out + "\"";
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string_view trim_trailing_spaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string shell_word(std::string_view text) {
  bool plain = true;
  for (const char c : text)
    plain = plain &&
            (is_name_char(c) || std::string_view("-.,/:@%+=").find(c) != std::string_view::npos);
  // An empty text counts as plain and stays empty; after NAME= parse_assignment_line reads that
  // back as an empty value.
  if (plain) return std::string(text);
  std::string out = "'";
  for (const char c : text) {
    // Nothing can be escaped inside single quotes, so the quote closes, an escaped one follows and
    // a new quote opens: it's becomes 'it'\''s', which parse_assignment_line joins again from
    // three pieces.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

AssignmentLine parse_assignment_line(std::string_view line) {
  AssignmentLine result;
  size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  if (i == line.size() || line[i] == '#') return result;

  // Returns a copy of `result` as it stands, so a malformed line may still carry its name and the
  // part of the value already read.
  auto malformed = [&](std::string problem) {
    result.kind = LineKind::Malformed;
    result.problem = std::move(problem);
    return result;
  };
  const size_t name_start = i;
  while (i < line.size() && is_name_char(line[i])) ++i;
  result.name = std::string(line.substr(name_start, i - name_start));
  if (result.name.empty() || i == line.size() || line[i] != '=')
    return malformed("not an assignment NAME=VALUE");
  ++i;

  // Each turn takes one quoted run, escaped character or plain character and appends it, so
  // adjoining pieces form one value: a'b c'"d" gives ab cd. Only an unquoted blank or the end of
  // the line stops it.
  for (;;) {
    if (i == line.size() || is_blank(line[i])) break;
    const char c = line[i];
    if (c == '\'') {
      const size_t end = line.find('\'', i + 1);
      if (end == std::string_view::npos) return malformed("a ' is not closed");
      result.value += line.substr(i + 1, end - i - 1);
      i = end + 1;
    } else if (c == '"') {
      ++i;
      for (;;) {
        if (i == line.size()) return malformed("a \" is not closed");
        if (line[i] == '"') break;
        // Before any other character the backslash is kept: "a\n" yields a, backslash, n.
        if (line[i] == '\\' && i + 1 < line.size() &&
            std::string_view("$`\"\\").find(line[i + 1]) != std::string_view::npos)
          ++i;
        result.value += line[i++];
      }
      ++i;
    } else if (c == '\\') {
      if (i + 1 == line.size()) return malformed("a \\ ends the line");
      result.value += line[i + 1];
      i += 2;
    } else {
      result.value += c;
      ++i;
    }
  }
  while (i < line.size() && is_blank(line[i])) ++i;
  // A # opens a comment only after a blank, as the loop above takes any other into the value:
  // x=a#b holds a#b, x=a #b holds a.
  if (i < line.size() && line[i] != '#')
    return malformed(
        "the value goes on after a blank; quote a value with blanks, as in "
        "'LT CYAN ON BLUE'");
  result.kind = LineKind::Assignment;
  return result;
}

}  // namespace ov5pro
