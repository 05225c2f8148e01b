// The checker of terminal output for stray control characters.
#include "output_check.h"

#include <cstdio>

namespace e2e {
namespace {

// The one string sequence a program may send of itself: the question for
// the cursor style (DECRQSS), which carries no data.
constexpr std::string_view cursor_style_query = "\x1bP$q q\x1b\\";

// Builds the message from the offset, the byte found there and up to 16 bytes before it. For an
// escape sequence the offset is that of its ESC, so the context is what came before the sequence.
std::string report(std::string_view output, size_t at, const char* what) {
  char line[160];
  const unsigned byte = at < output.size() ? static_cast<unsigned char>(output[at]) : 0;
  std::snprintf(line, sizeof line, "%s at byte %zu (0x%02X)", what, at, byte);
  std::string s = line;
  const size_t from = at >= 16 ? at - 16 : 0;
  s += ", after: ";
  for (size_t i = from; i < at; ++i) {
    const unsigned char c = static_cast<unsigned char>(output[i]);
    // Bytes outside printable ASCII are spelled out, so that the report cannot itself act on the
    // terminal it is printed to.
    if (c < 0x20 || c >= 0x7F) {
      std::snprintf(line, sizeof line, "\\x%02X", c);
      s += line;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

// Length of the UTF-8 sequence at i, and its code point; 0 when malformed.
size_t utf8_length(std::string_view s, size_t i, uint32_t& c) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  if (b < 0x80) {
    c = b;
    return 1;
  }
  // 0xC0 and 0xC1 could only begin overlong forms, and 0x80 to 0xBF only continue a sequence.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    c = b & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 95 9A goes from 0x02 to 0x95 to 0x255A, which is ╚.
    c = c << 6 | (t & 0x3F);
  }
  return n;
}

}  // namespace

// Returns a report on the first offence, or an empty string when there is none.
std::string find_stray_control(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == 0x1B) {
      const size_t start = i;
      if (i + 1 >= s.size()) return report(s, start, "ESC at the end of the output");
      const auto next = static_cast<unsigned char>(s[i + 1]);
      if (next == '[') {
        i += 2;
        // In ESC [ 2 J this skips the "2" and stops at "J", the final byte. A control character in
        // between stops it too and is reported as unterminated.
        while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 &&
               static_cast<unsigned char>(s[i]) <= 0x3F)
          ++i;
        if (i >= s.size() || static_cast<unsigned char>(s[i]) < 0x40 ||
            static_cast<unsigned char>(s[i]) > 0x7E)
          return report(s, start, "an unterminated control sequence");
        ++i;
      } else if (next == '(' || next == ')' || next == '*' || next == '+' || next == '#') {
        if (i + 2 >= s.size()) return report(s, start, "a cut character set designation");
        i += 3;
      } else if (s.substr(i, cursor_style_query.size()) == cursor_style_query) {
        // This must be tried before the next branch, which refuses everything else that starts
        // with ESC P.
        i += cursor_style_query.size();
      } else if (next == ']' || next == 'P' || next == '_' || next == '^' || next == 'X') {
        // These introducers also lie between 0x30 and 0x7E, so the branch below would accept them
        // if it came first.
        return report(s, start, "a string sequence (OSC, DCS, APC, PM or SOS)");
      } else if (next >= 0x30 && next <= 0x7E) {
        i += 2;  // ESC 7, ESC 8, ESC =, ESC >, ESC M and the like
      } else {
        return report(s, start, "ESC before a control character");
      }
      continue;
    }
    // The controls allowed in text are these four; a tab, for one, is reported.
    if (b == '\r' || b == '\n' || b == '\b' || b == '\a') {
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7F) return report(s, i, "a C0 control character or DEL in the text");
    uint32_t c = 0;
    const size_t n = utf8_length(s, i, c);
    if (n == 0) return report(s, i, "a byte that is not UTF-8");
    // U+009B arrives as C2 9B, valid UTF-8 that a terminal may take for ESC [. A bare 0x9B has
    // already failed as malformed.
    if (c >= 0x80 && c < 0xA0) return report(s, i, "a C1 control character in the text");
    i += n;
  }
  return {};
}

}  // namespace e2e
