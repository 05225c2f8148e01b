// Colours, monochrome renditions and glyphs of the cells of video memory,
// for the terminal backend's screen. Plain tables and arithmetic.
#include "terminal/screen/terminal_style.h"

#include <iterator>

#include "text/cp437.h"

namespace pc::terminal {
namespace {

// DOS colour order: black, blue, green, cyan, red, magenta, brown, light
// grey. The terminal's order swaps blue with red and cyan with brown.
constexpr int ansi_of_dos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Outside a UTF-8 locale: the single lines through the VT100 alternate
// character set, and the nearest ASCII character for the rest, chosen so
// that glyphs the program offers side by side stay apart: the double box
// is '+', '=' and '"' (the set's lines would make it the single one), the
// shades are ':', the set's checkerboard or '%', and '#', the square '@',
// the bullet 'o' (a '.' is an option beside it, and common fonts draw the
// set's bullet as a short dash, which a '-' beside it is). The set's
// "h", a shade in terminfo, is a newline symbol on the Linux console and
// in screen: it is never used.
constexpr AsciiGlyph ascii_glyphs[256] = {
    // {acs, ascii}                                 byte and glyph
    {0, ' '},   {0, '@'},   {0, '@'},   {0, '*'},    // 00    01 ☺  02 ☻  03 ♥
    {'`', '*'}, {0, '*'},   {0, '*'},   {'~', '*'},  // 04 ♦  05 ♣  06 ♠  07 •
    {0, '#'},   {0, 'o'},   {0, '#'},   {0, '>'},    // 08 ◘  09 ○  0A ◙  0B ♂
    {0, '+'},   {0, 'd'},   {0, 'd'},   {0, '*'},    // 0C ♀  0D ♪  0E ♫  0F ☼
    {0, '>'},   {0, '<'},   {0, '|'},   {0, '!'},    // 10 ►  11 ◄  12 ↕  13 ‼
    {0, 'P'},   {0, 'S'},   {0, '_'},   {0, '|'},    // 14 ¶  15 §  16 ▬  17 ↨
    {'-', '^'}, {'.', 'v'}, {'+', '>'}, {',', '<'},  // 18 ↑  19 ↓  1A →  1B ←
    {0, 'L'},   {0, '-'},   {0, '^'},   {0, 'v'},    // 1C ∟  1D ↔  1E ▲  1F ▼
    {0, ' '},   {0, '!'},   {0, '"'},   {0, '#'},    // 20    21 !  22 "  23 #
    {0, '$'},   {0, '%'},   {0, '&'},   {0, '\''},   // 24 $  25 %  26 &  27 '
    {0, '('},   {0, ')'},   {0, '*'},   {0, '+'},    // 28 (  29 )  2A *  2B +
    {0, ','},   {0, '-'},   {0, '.'},   {0, '/'},    // 2C ,  2D -  2E .  2F /
    {0, '0'},   {0, '1'},   {0, '2'},   {0, '3'},    // 30 0  31 1  32 2  33 3
    {0, '4'},   {0, '5'},   {0, '6'},   {0, '7'},    // 34 4  35 5  36 6  37 7
    {0, '8'},   {0, '9'},   {0, ':'},   {0, ';'},    // 38 8  39 9  3A :  3B ;
    {0, '<'},   {0, '='},   {0, '>'},   {0, '?'},    // 3C <  3D =  3E >  3F ?
    {0, '@'},   {0, 'A'},   {0, 'B'},   {0, 'C'},    // 40 @  41 A  42 B  43 C
    {0, 'D'},   {0, 'E'},   {0, 'F'},   {0, 'G'},    // 44 D  45 E  46 F  47 G
    {0, 'H'},   {0, 'I'},   {0, 'J'},   {0, 'K'},    // 48 H  49 I  4A J  4B K
    {0, 'L'},   {0, 'M'},   {0, 'N'},   {0, 'O'},    // 4C L  4D M  4E N  4F O
    {0, 'P'},   {0, 'Q'},   {0, 'R'},   {0, 'S'},    // 50 P  51 Q  52 R  53 S
    {0, 'T'},   {0, 'U'},   {0, 'V'},   {0, 'W'},    // 54 T  55 U  56 V  57 W
    {0, 'X'},   {0, 'Y'},   {0, 'Z'},   {0, '['},    // 58 X  59 Y  5A Z  5B [
    {0, '\\'},  {0, ']'},   {0, '^'},   {0, '_'},    // 5C \  5D ]  5E ^  5F _
    {0, '`'},   {0, 'a'},   {0, 'b'},   {0, 'c'},    // 60 `  61 a  62 b  63 c
    {0, 'd'},   {0, 'e'},   {0, 'f'},   {0, 'g'},    // 64 d  65 e  66 f  67 g
    {0, 'h'},   {0, 'i'},   {0, 'j'},   {0, 'k'},    // 68 h  69 i  6A j  6B k
    {0, 'l'},   {0, 'm'},   {0, 'n'},   {0, 'o'},    // 6C l  6D m  6E n  6F o
    {0, 'p'},   {0, 'q'},   {0, 'r'},   {0, 's'},    // 70 p  71 q  72 r  73 s
    {0, 't'},   {0, 'u'},   {0, 'v'},   {0, 'w'},    // 74 t  75 u  76 v  77 w
    {0, 'x'},   {0, 'y'},   {0, 'z'},   {0, '{'},    // 78 x  79 y  7A z  7B {
    {0, '|'},   {0, '}'},   {0, '~'},   {0, '^'},    // 7C |  7D }  7E ~  7F ⌂
    {0, 'C'},   {0, 'u'},   {0, 'e'},   {0, 'a'},    // 80 Ç  81 ü  82 é  83 â
    {0, 'a'},   {0, 'a'},   {0, 'a'},   {0, 'c'},    // 84 ä  85 à  86 å  87 ç
    {0, 'e'},   {0, 'e'},   {0, 'e'},   {0, 'i'},    // 88 ê  89 ë  8A è  8B ï
    {0, 'i'},   {0, 'i'},   {0, 'A'},   {0, 'A'},    // 8C î  8D ì  8E Ä  8F Å
    {0, 'E'},   {0, 'a'},   {0, 'A'},   {0, 'o'},    // 90 É  91 æ  92 Æ  93 ô
    {0, 'o'},   {0, 'o'},   {0, 'u'},   {0, 'u'},    // 94 ö  95 ò  96 û  97 ù
    {0, 'y'},   {0, 'O'},   {0, 'U'},   {0, 'c'},    // 98 ÿ  99 Ö  9A Ü  9B ¢
    {'}', 'L'}, {0, 'Y'},   {0, 'P'},   {0, 'f'},    // 9C £  9D ¥  9E ₧  9F ƒ
    {0, 'a'},   {0, 'i'},   {0, 'o'},   {0, 'u'},    // A0 á  A1 í  A2 ó  A3 ú
    {0, 'n'},   {0, 'N'},   {0, 'a'},   {0, 'o'},    // A4 ñ  A5 Ñ  A6 ª  A7 º
    {0, '?'},   {0, '-'},   {0, '-'},   {0, '%'},    // A8 ¿  A9 ⌐  AA ¬  AB ½
    {0, '%'},   {0, '!'},   {0, '<'},   {0, '>'},    // AC ¼  AD ¡  AE «  AF »
    {0, ':'},   {'a', '%'}, {0, '#'},   {'x', '|'},  // B0 ░  B1 ▒  B2 ▓  B3 │
    {'u', '+'}, {'u', '+'}, {'u', '+'}, {'k', '+'},  // B4 ┤  B5 ╡  B6 ╢  B7 ╖
    {'k', '+'}, {0, '+'},   {0, '"'},   {0, '+'},    // B8 ╕  B9 ╣  BA ║  BB ╗
    {0, '+'},   {'j', '+'}, {'j', '+'}, {'k', '+'},  // BC ╝  BD ╜  BE ╛  BF ┐
    {'m', '+'}, {'v', '+'}, {'w', '+'}, {'t', '+'},  // C0 └  C1 ┴  C2 ┬  C3 ├
    {'q', '-'}, {'n', '+'}, {'t', '+'}, {'t', '+'},  // C4 ─  C5 ┼  C6 ╞  C7 ╟
    {0, '+'},   {0, '+'},   {0, '+'},   {0, '+'},    // C8 ╚  C9 ╔  CA ╩  CB ╦
    {0, '+'},   {0, '='},   {0, '+'},   {'v', '+'},  // CC ╠  CD ═  CE ╬  CF ╧
    {'v', '+'}, {'w', '+'}, {'w', '+'}, {'m', '+'},  // D0 ╨  D1 ╤  D2 ╥  D3 ╙
    {'m', '+'}, {'l', '+'}, {'l', '+'}, {'n', '+'},  // D4 ╘  D5 ╒  D6 ╓  D7 ╫
    {'n', '+'}, {'j', '+'}, {'l', '+'}, {'0', '#'},  // D8 ╪  D9 ┘  DA ┌  DB █
    {0, '_'},   {0, '['},   {0, ']'},   {0, '-'},    // DC ▄  DD ▌  DE ▐  DF ▀
    {0, 'a'},   {0, 'B'},   {0, 'G'},   {'{', 'p'},  // E0 α  E1 ß  E2 Γ  E3 π
    {0, 'S'},   {0, 's'},   {0, 'u'},   {0, 't'},    // E4 Σ  E5 σ  E6 µ  E7 τ
    {0, 'F'},   {0, 'O'},   {0, 'O'},   {0, 'd'},    // E8 Φ  E9 Θ  EA Ω  EB δ
    {0, '8'},   {0, 'f'},   {0, 'e'},   {0, 'n'},    // EC ∞  ED φ  EE ε  EF ∩
    {0, '='},   {'g', '+'}, {'z', '>'}, {'y', '<'},  // F0 ≡  F1 ±  F2 ≥  F3 ≤
    {0, '('},   {0, ')'},   {0, '/'},   {0, '~'},    // F4 ⌠  F5 ⌡  F6 ÷  F7 ≈
    {'f', 'o'}, {0, 'o'},   {'~', '.'}, {0, 'v'},    // F8 °  F9 ∙  FA ·  FB √
    {0, 'n'},   {0, '2'},   {0, '@'},   {0, ' '},    // FC ⁿ  FD ²  FE ■  FF
};
static_assert(std::size(ascii_glyphs) == 256);

}  // namespace

int ansi_colour(int dos_colour) {
  return ansi_of_dos[dos_colour & 7] + (dos_colour & 8);
}

CellStyle cell_style(uint8_t attribute, Adapter adapter) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;  // bit 7 is blink, not colour
  CellStyle style;
  if (adapter == Adapter::Mono) {
    // The monochrome display knows four renditions and intensity: black
    // (foreground and background 0), reverse (background 7 behind
    // foreground 0), underline (foreground 1) and normal.
    if ((attribute & 0x77) == 0x00) {
      style.blank = true;
    } else if (background == 7 && (foreground & 7) == 0) {
      style.reverse = true;
      style.bold = (foreground & 8) != 0;
    } else {
      style.underline = (foreground & 7) == 1;
      style.bold = (foreground & 8) != 0;
    }
    return style;
  }
  // Foreground as background still sends the characters: they do not show,
  // but a copy of the terminal's text or a screen reader has them.
  style.background = ansi_colour(background);
  if (adapter == Adapter::Colour16) {
    style.foreground = ansi_colour(foreground);
  } else {
    // Eight colours: the bright half is the dark colour in bold.
    style.foreground = ansi_colour(foreground & 7);
    style.bold = (foreground & 8) != 0;
  }
  return style;
}

// The PC's glyphs are all printable (its 0x01-0x1F and 0x7F are symbols),
// so a glyph goes to the terminal as it is.
char32_t unicode_glyph(uint8_t byte) {
  return text::cp437_glyphs[byte];
}

AsciiGlyph ascii_glyph(uint8_t byte) {
  return ascii_glyphs[byte];
}

}  // namespace pc::terminal
