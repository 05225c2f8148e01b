// Code page 437: the 256 glyphs of the PC's character set as Unicode, and a
// compile-time encoder so that the program's texts can be written in the
// source as they look on the screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace text {

// The glyph a PC shows for each byte; 0x01-0x1F and 0x7F are the PC's
// symbols (smileys, arrows), not control characters. 0x00 and 0xFF show
// as a space.
extern const std::array<char32_t, 256> cp437_glyphs;

// The byte for a Unicode character, or -1 when code page 437 has none.
int cp437_from_unicode(char32_t c);

// A Unicode character appended to `out` in UTF-8.
void append_utf8(std::string& out, char32_t c);

namespace cp437_detail {
constexpr char32_t table[256] = {
    U' ', U'☺', U'☻',  U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○',  U'◙', U'♂', U'♀', U'♪', U'♫',
    U'☼', U'►', U'◄',  U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑',  U'↓', U'→', U'←', U'∟', U'↔',
    U'▲', U'▼', U' ',  U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',',
    U'-', U'.', U'/',  U'0', U'1', U'2', U'3', U'4', U'5', U'6',  U'7', U'8', U'9', U':', U';',
    U'<', U'=', U'>',  U'?', U'@', U'A', U'B', U'C', U'D', U'E',  U'F', U'G', U'H', U'I', U'J',
    U'K', U'L', U'M',  U'N', U'O', U'P', U'Q', U'R', U'S', U'T',  U'U', U'V', U'W', U'X', U'Y',
    U'Z', U'[', U'\\', U']', U'^', U'_', U'`', U'a', U'b', U'c',  U'd', U'e', U'f', U'g', U'h',
    U'i', U'j', U'k',  U'l', U'm', U'n', U'o', U'p', U'q', U'r',  U's', U't', U'u', U'v', U'w',
    U'x', U'y', U'z',  U'{', U'|', U'}', U'~', U'⌂', U'Ç', U'ü',  U'é', U'â', U'ä', U'à', U'å',
    U'ç', U'ê', U'ë',  U'è', U'ï', U'î', U'ì', U'Ä', U'Å', U'É',  U'æ', U'Æ', U'ô', U'ö', U'ò',
    U'û', U'ù', U'ÿ',  U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',  U'á', U'í', U'ó', U'ú', U'ñ',
    U'Ñ', U'ª', U'º',  U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«',  U'»', U'░', U'▒', U'▓', U'│',
    U'┤', U'╡', U'╢',  U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜',  U'╛', U'┐', U'└', U'┴', U'┬',
    U'├', U'─', U'┼',  U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠',  U'═', U'╬', U'╧', U'╨', U'╤',
    U'╥', U'╙', U'╘',  U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█',  U'▄', U'▌', U'▐', U'▀', U'α',
    U'ß', U'Γ', U'π',  U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω',  U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥',  U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙',  U'·', U'√', U'ⁿ', U'²', U'■',
    U' ',
};

// Printable ASCII maps to itself; everything else is looked up.
constexpr int encode_char(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
  for (int i = 1; i < 255; ++i)
    if (table[i] == c) return i;
  return -1;
}

constexpr char32_t decode_utf8(const char8_t* s, size_t& i) {
  const auto b = static_cast<unsigned>(s[i]);
  if (b < 0x80) return s[i++];
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  char32_t c = b & (0x3F >> extra);
  ++i;
  while (extra-- > 0) c = (c << 6) | (static_cast<unsigned>(s[i++]) & 0x3F);
  return c;
}
}  // namespace cp437_detail

// A text written in UTF-8 in the source, held as its code page 437 bytes
// (at most Capacity of them) and a zero byte. A character without a CP437
// byte, or a text too long, fails the compilation.
template <size_t Capacity>
struct Cp437Text {
  char bytes[Capacity + 1] = {};
  size_t length = 0;

  template <size_t N>
  consteval Cp437Text(const char8_t (&utf8)[N]) {
    size_t i = 0;
    while (i + 1 < N && utf8[i] != 0) {
      const int b = cp437_detail::encode_char(cp437_detail::decode_utf8(utf8, i));
      if (b < 0) throw "character not in code page 437";
      if (length == Capacity) throw "text longer than its capacity";
      bytes[length++] = static_cast<char>(b);
    }
    bytes[length] = 0;
  }
  constexpr const char* c_str() const { return bytes; }
};

template <size_t N>
Cp437Text(const char8_t (&)[N]) -> Cp437Text<N>;

}  // namespace text
