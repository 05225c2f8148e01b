// Code page 437 to UTF-8 and back, and JSON strings, for the command-line
// tool's input and output.
#include "ov5pro/text.h"

#include <cstdio>

#include "text/cp437.h"

namespace ov5pro {

namespace {

// One character from `text` at `i`, strictly: no overlong forms, no
// surrogates, nothing above U+10FFFF. False on a malformed sequence.
bool next_char(std::string_view text, size_t& i, char32_t& c) {
  const auto lead = static_cast<unsigned char>(text[i]);
  int extra = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    c = lead;
    ++i;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // C0 and C1 fall through to the refusal below, since they could only start an overlong form of
    // a character under 0x80.
    extra = 1;
    c = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    c = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    c = lead & 0x07;
    minimum = 0x10000;
  } else {
    return false;
  }
  // The last continuation byte sits at i + extra, so a sequence cut off by the end of the text
  // fails before anything is read past it.
  if (i + static_cast<size_t>(extra) >= text.size()) return false;
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
    if ((b & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes 0x03 << 6 | 0x29 =
    // 0xE9.
    c = (c << 6) | (b & 0x3F);
  }
  // The minimum catches overlong forms the lead byte allows, such as E0 80 80, which decodes to 0.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  i += static_cast<size_t>(extra) + 1;
  return true;
}

}  // namespace

std::string utf8_from_cp437(std::string_view bytes) {
  std::string out;
  // The index is taken unsigned, because a plain char from 0x80 up may be negative.
  for (const char b : bytes)
    text::append_utf8(out, text::cp437_glyphs[static_cast<unsigned char>(b)]);
  return out;
}

Conversion cp437_from_utf8(std::string_view utf8, std::string& out, char32_t& offending) {
  out.clear();
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = 0;
    if (!next_char(utf8, i, c)) return Conversion::NotUtf8;
    // U+0000 is refused without a lookup, as assign_text later passes the bytes on as a C string.
    const int b = c == 0 ? -1 : text::cp437_from_unicode(c);
    if (b < 0) {
      offending = c;
      return Conversion::NotInCp437;
    }
    out += static_cast<char>(b);
  }
  return Conversion::Done;
}

std::string json_string(std::string_view utf8) {
  std::string out = "\"";
  for (const char ch : utf8) {
    // Unsigned, so that UTF-8 bytes from 0x80 up are not mistaken for control characters and pass
    // through unescaped.
    const auto b = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (b < 0x20 || b == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", b);
          out += escape;
        } else {
          out += ch;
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
  // The result still points into the caller's characters, which must outlive it.
  return text;
}

}  // namespace ov5pro
