// The key decoder of the terminal backend. A terminal's keys come in three
// shapes: a byte (ASCII and the control characters), a UTF-8 character, and
// an escape sequence. The sequences are read by their structure (CSI, SS3)
// and mapped through one table of PC keys with their Shift, Ctrl and Alt
// entries; the terminfo entry's own strings are looked at first, so a
// terminal that sends something unusual still works. Only what the caller
// hands in is read, and the escape delay is measured in the times it gives.
#include "terminal/input/terminal_input.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "pc/us_keyboard.h"
#include "text/cp437.h"
#include "text/unicode.h"

namespace pc::terminal {
namespace {

constexpr unsigned char esc = 0x1B;
constexpr uint8_t ctrl_c = 3, ctrl_l = 12, ctrl_z = 26, del = 127;
constexpr uint16_t esc_key = 0x011B;        // scan code 01h, character 27
constexpr uint16_t backspace_key = 0x0E08;  // what 8 and 127 both are
constexpr uint16_t enter_key = 0x1C0D;      // what 13 and 10 both are
constexpr uint16_t space_key = 0x3920;      // Space, Alt-Space, the no-break space
constexpr int max_escape_delay_ms = 10000;

// The longest escape sequence looked at; a longer one is swallowed to its
// end without being kept.
constexpr size_t max_sequence = 24;
static_assert(max_sequence + 2 <= KeyDecoder::max_pending);

// Which of a key's four BIOS entries applies. Alt comes before Ctrl and
// Ctrl before Shift, as the PC's keyboard interrupt looks at them.
enum Modifier : uint8_t { plain = 0, shift = 1, ctrl = 2, alt = 3 };

// The keys that escape sequences stand for.
// clang-format off
enum Key : uint8_t {
  up, down, right, left, home, end, page_up, page_down, insert, delete_key, back_tab, pad_enter,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  pad_star, pad_plus, pad_minus, pad_point, pad_slash,
  pad_0, pad_1, pad_2, pad_3, pad_4, pad_5, pad_6, pad_7, pad_8, pad_9, pad_equals,
  key_count
};
// clang-format on

// The keyboard BIOS entries (AH:AL) of each key as the read-key call gives
// them; 0 where it gives nothing (the combinations only the later call for
// enhanced keyboards reports, and Alt with the keypad, which types a
// character by its code).
struct KeyEntries {
  uint16_t bios[4];  // plain, Shift, Ctrl, Alt
};
// clang-format off
constexpr KeyEntries key_entries[] = {
    //  plain   Shift   Ctrl    Alt
    {{0x4800, 0x4800, 0x0000, 0x0000}},  // Up
    {{0x5000, 0x5000, 0x0000, 0x0000}},  // Down
    {{0x4D00, 0x4D00, 0x7400, 0x0000}},  // Right
    {{0x4B00, 0x4B00, 0x7300, 0x0000}},  // Left
    {{0x4700, 0x4700, 0x7700, 0x0000}},  // Home
    {{0x4F00, 0x4F00, 0x7500, 0x0000}},  // End
    {{0x4900, 0x4900, 0x8400, 0x0000}},  // PgUp
    {{0x5100, 0x5100, 0x7600, 0x0000}},  // PgDn
    {{0x5200, 0x5200, 0x0000, 0x0000}},  // Ins
    {{0x5300, 0x5300, 0x0000, 0x0000}},  // Del
    {{0x0F00, 0x0F00, 0x0000, 0x0000}},  // Shift-Tab
    {{0x1C0D, 0x1C0D, 0x1C0A, 0x0000}},  // keypad Enter
    {{0x3B00, 0x5400, 0x5E00, 0x6800}},  // F1
    {{0x3C00, 0x5500, 0x5F00, 0x6900}},  // F2
    {{0x3D00, 0x5600, 0x6000, 0x6A00}},  // F3
    {{0x3E00, 0x5700, 0x6100, 0x6B00}},  // F4
    {{0x3F00, 0x5800, 0x6200, 0x6C00}},  // F5
    {{0x4000, 0x5900, 0x6300, 0x6D00}},  // F6
    {{0x4100, 0x5A00, 0x6400, 0x6E00}},  // F7
    {{0x4200, 0x5B00, 0x6500, 0x6F00}},  // F8
    {{0x4300, 0x5C00, 0x6600, 0x7000}},  // F9
    {{0x4400, 0x5D00, 0x6700, 0x7100}},  // F10
    {{0x8500, 0x8700, 0x8900, 0x8B00}},  // F11
    {{0x8600, 0x8800, 0x8A00, 0x8C00}},  // F12
    {{0x372A, 0x372A, 0x0000, 0x0000}},  // keypad *
    {{0x4E2B, 0x4E2B, 0x0000, 0x0000}},  // keypad +
    {{0x4A2D, 0x4A2D, 0x0000, 0x0000}},  // keypad -
    {{0x532E, 0x532E, 0x0000, 0x0000}},  // keypad .
    {{0x352F, 0x352F, 0x0000, 0x0000}},  // keypad /
    {{0x5230, 0x5230, 0x0000, 0x0000}},  // keypad 0
    {{0x4F31, 0x4F31, 0x0000, 0x0000}},  // keypad 1
    {{0x5032, 0x5032, 0x0000, 0x0000}},  // keypad 2
    {{0x5133, 0x5133, 0x0000, 0x0000}},  // keypad 3
    {{0x4B34, 0x4B34, 0x0000, 0x0000}},  // keypad 4
    {{0x4C35, 0x4C35, 0x0000, 0x0000}},  // keypad 5
    {{0x4D36, 0x4D36, 0x0000, 0x0000}},  // keypad 6
    {{0x4737, 0x4737, 0x0000, 0x0000}},  // keypad 7
    {{0x4838, 0x4838, 0x0000, 0x0000}},  // keypad 8
    {{0x4939, 0x4939, 0x0000, 0x0000}},  // keypad 9
    {{0x0D3D, 0x0D3D, 0x0000, 0x0000}},  // keypad = (VT keypads; the = key)
};
// clang-format on
static_assert(std::size(key_entries) == key_count);

// A key of a sequence with its modifier, or none: a sequence that is no key.
struct SequenceKey {
  int key = -1;
  Modifier modifier = plain;
};

constexpr uint16_t table_key(Key key, Modifier modifier) {
  return static_cast<uint16_t>(key << 2 | modifier);
}

// The keys of the numeric keypad, which type a character on a PC.
constexpr bool is_keypad_key(int key) {
  return key == pad_enter || key >= pad_star;
}

// The terminfo capabilities of the keys, in the order their strings are
// taken: a string already in the table keeps its first meaning.
struct CapabilityRow {
  const char* name;
  uint16_t key;
};
constexpr CapabilityRow capability_rows[] = {
    {"kcuu1", table_key(up, plain)},
    {"kcud1", table_key(down, plain)},
    {"kcuf1", table_key(right, plain)},
    {"kcub1", table_key(left, plain)},
    {"khome", table_key(home, plain)},
    {"kend", table_key(end, plain)},
    {"kpp", table_key(page_up, plain)},
    {"knp", table_key(page_down, plain)},
    {"kich1", table_key(insert, plain)},
    {"kdch1", table_key(delete_key, plain)},
    {"kcbt", table_key(back_tab, plain)},
    {"kent", table_key(pad_enter, plain)},
    // The keypad with Num Lock off, where the entry gives it strings of the
    // editing keys (its application forms are the keypad keys they are, see
    // table_take), and the VT220 keys in Home's and End's places.
    {"ka1", table_key(home, plain)},
    {"ka3", table_key(page_up, plain)},
    {"kc1", table_key(end, plain)},
    {"kc3", table_key(page_down, plain)},
    {"kfnd", table_key(home, plain)},
    {"kslt", table_key(end, plain)},
    {"kri", table_key(up, shift)},
    {"kind", table_key(down, shift)},
    {"kUP", table_key(up, shift)},
    {"kDN", table_key(down, shift)},
    {"kRIT", table_key(right, shift)},
    {"kLFT", table_key(left, shift)},
    {"kHOM", table_key(home, shift)},
    {"kEND", table_key(end, shift)},
    {"kPRV", table_key(page_up, shift)},
    {"kNXT", table_key(page_down, shift)},
    {"kIC", table_key(insert, shift)},
    {"kDC", table_key(delete_key, shift)},
    {"kUP5", table_key(up, ctrl)},
    {"kDN5", table_key(down, ctrl)},
    {"kRIT5", table_key(right, ctrl)},
    {"kLFT5", table_key(left, ctrl)},
    {"kHOM5", table_key(home, ctrl)},
    {"kEND5", table_key(end, ctrl)},
    {"kPRV5", table_key(page_up, ctrl)},
    {"kNXT5", table_key(page_down, ctrl)},
};

// Function key n of terminfo (kf1 to kf60) in xterm's numbering: twelve
// keys plain, then with Shift, Ctrl, Ctrl and Shift, Alt.
constexpr int max_function_capability = 60;
constexpr uint16_t function_capability_key(int n) {
  constexpr Modifier groups[] = {plain, shift, ctrl, ctrl, alt};
  return table_key(static_cast<Key>(f1 + (n - 1) % 12), groups[(n - 1) / 12]);
}

static_assert(std::size(capability_rows) + max_function_capability <= KeyTable::capacity);

DecodedKey bios_key(uint16_t bios) {
  if (bios == 0) return {};
  return {KeyAction::Bios, bios};
}

DecodedKey key_of(SequenceKey k) {
  if (k.key < 0) return {};
  return bios_key(key_entries[k.key].bios[k.modifier]);
}

// A key press the PC's keyboard could not make: the backend rings the bell
// for it when the program would have read it.
constexpr DecodedKey refused{KeyAction::Refuse, 0, 0};

// A character typed, as the keyboard BIOS gives it: its code page 437 byte
// with no scan code, as Alt and the keypad type it. A control character is
// no key at all. The no-break space is Space: it is what xterm's 8-bit Alt
// makes of Alt-Space, and its byte (FFh) is in no field's characters.
DecodedKey typed_character(char32_t c) {
  if (text::is_control_character(c)) return {};
  if (c == U'\u00A0') return bios_key(space_key);
  const int byte = text::cp437_from_unicode(c);
  return byte > 0 ? bios_key(static_cast<uint16_t>(byte)) : refused;
}

// The modifier parameter of xterm (1 + Shift 1, Alt 2, Ctrl 4, Meta 8).
bool modifier_of_parameter(int parameter, Modifier& modifier) {
  if (parameter < 1 || parameter > 16) return false;
  const int bits = parameter - 1;
  modifier = (bits & (2 | 8)) != 0 ? alt : (bits & 4) != 0 ? ctrl : (bits & 1) != 0 ? shift : plain;
  return true;
}

// One step of the decoder: how many bytes the key at the front takes and
// what it is (Ignore: nothing), or that the bytes so far may be the start of
// a longer key.
struct Step {
  enum Kind : uint8_t { Done, NeedMore, TooLong };
  Kind kind = Done;
  size_t length = 0;
  DecodedKey key;
  bool malformed = false;  // bytes that are no UTF-8
};

Step done(size_t length, DecodedKey key = {}) {
  return {Step::Done, length, key, false};
}
Step need_more() {
  return {Step::NeedMore, 0, {}, false};
}

// The US key that types an ASCII character, with its scan code.
DecodedKey ascii_key(unsigned char c) {
  return {KeyAction::Bios, static_cast<uint16_t>(pc::us_scan_code(c) << 8 | c)};
}

// Inlined whole where it is used: a call for the controls alone would cost
// Enter and Tab lines of their own.
[[gnu::always_inline]] inline DecodedKey control_or_ascii(unsigned char c) {
  // The printable characters and Backspace, nearly every key typed, before
  // the controls.
  if (c > ctrl_z) [[likely]] {
    // The characters in line, Backspace a jump away: it is typed less
    // often than they are.
    if (c == del) [[unlikely]]
      return {KeyAction::Bios, backspace_key};
    return ascii_key(c);
  }
  switch (c) {
    case ctrl_c:
      return {KeyAction::Interrupt, 0};
    case ctrl_l:
      return {KeyAction::Redraw, 0};
    case ctrl_z:
      return {KeyAction::Suspend, 0};
    case 8:
      return {KeyAction::Bios, backspace_key};
    // A line feed is Enter, as readline and the shells take it: the keypad
    // Enter of alacritty and of tmux sends it, and so does Ctrl-J, which no
    // page takes.
    case '\n':
      return {KeyAction::Bios, enter_key};
    default:
      return ascii_key(c);
  }
}

// Alt and the key that types an ASCII character, as the read-key call gives
// it: the letters by their scan code, the digit row from 78h, Space as
// itself; Ctrl-C, Ctrl-L and Ctrl-Z keep their meaning with Alt held.
DecodedKey alt_of(unsigned char c) {
  if (c == ctrl_c || c == ctrl_l || c == ctrl_z) return control_or_ascii(c);
  if (c == ' ') return bios_key(space_key);
  if (c < 0x20 || c >= del) return {};
  const uint8_t scan = pc::us_scan_code(c);
  constexpr uint8_t digit_row_first = 0x02, digit_row_last = 0x0D;  // 1 to =
  if (scan >= digit_row_first && scan <= digit_row_last)
    return bios_key(static_cast<uint16_t>((0x78 + scan - digit_row_first) << 8));
  const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return letter ? bios_key(static_cast<uint16_t>(scan << 8)) : DecodedKey{};
}

bool in(unsigned char c, unsigned char low, unsigned char high) {
  return c >= low && c <= high;
}

// A UTF-8 character at the front. A byte that cannot begin one, or a
// character cut short by a byte that cannot continue it, is swallowed up to
// that byte, which is read afresh; `final` says no more bytes will come.
Step decode_utf8(const unsigned char* p, size_t n, bool final) {
  const text::Utf8Char read = text::decode_utf8(p, n);
  if (read.status == text::Utf8Char::Cut && !final) return need_more();
  if (read.status != text::Utf8Char::Whole) {
    Step s = done(read.length);
    s.malformed = true;
    return s;
  }
  return done(read.length, typed_character(read.c));
}

// What a structural parse of an escape sequence found.
struct Parse {
  enum Kind : uint8_t { Complete, Partial, Abort, NotSequence, TooLong };
  Kind kind = NotSequence;
  size_t length = 0;  // Complete: the sequence; Abort: the bytes before the one that broke it
  SequenceKey key;
  int cursor_style = -1;  // Complete: a reply of the terminal's cursor style, no key
};

Parse parsed(Parse::Kind kind, size_t length = 0, SequenceKey key = {}) {
  return {kind, length, key, -1};
}

// The keys of "CSI n ~" and rxvt's "CSI n ^", "CSI n $", "CSI n @".
int key_of_number(int n) {
  switch (n) {
    case 1:  // Find on a VT220 keypad, Home on the Linux console and screen
    case 7:  // rxvt
      return home;
    case 2:
      return insert;
    case 3:
      return delete_key;
    case 4:  // Select, End
    case 8:
      return end;
    case 5:
      return page_up;
    case 6:
      return page_down;
    case 23:
      return f11;
    case 24:
      return f12;
    default:
      break;
  }
  if (n >= 11 && n <= 15) return f1 + (n - 11);
  if (n >= 17 && n <= 21) return f6 + (n - 17);
  return -1;
}

// The keys of a final letter: cursor keys, Home and End, F1 to F4.
int key_of_letter(unsigned char c) {
  switch (c) {
    case 'A':
      return up;
    case 'B':
      return down;
    case 'C':
      return right;
    case 'D':
      return left;
    case 'H':
      return home;
    case 'F':
      return end;
    case 'P':
      return f1;
    case 'Q':
      return f2;
    case 'R':
      return f3;
    case 'S':
      return f4;
    default:
      return -1;
  }
}

// Up to three numeric parameters; false for anything else (private
// markers, sub-parameters), which is no key.
bool parse_parameters(const unsigned char* p, size_t n, int (&values)[3], int& count) {
  count = 0;
  values[0] = values[1] = values[2] = 0;
  if (n == 0) return true;
  count = 1;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == ';') {
      if (count == 3) return false;
      ++count;
    } else if (p[i] >= '0' && p[i] <= '9') {
      int& v = values[count - 1];
      if (v > 9999) return false;
      v = v * 10 + (p[i] - '0');
    } else {
      return false;
    }
  }
  return true;
}

// "CSI A", "CSI 1 ; m A" and the back tab "CSI Z": no number but 1 (or a
// lone 0), and an xterm modifier after it.
SequenceKey csi_letter_key(int key, const int (&v)[3], int count) {
  Modifier modifier = plain;
  if (count > 2 || (count == 1 && v[0] > 1) || (count == 2 && v[0] != 1)) return {};
  if (count == 2 && !modifier_of_parameter(v[1], modifier)) return {};
  return {key, modifier};
}

// "CSI n ~" and "CSI n ; m ~".
SequenceKey csi_numbered_key(const int (&v)[3], int count) {
  Modifier modifier = plain;
  if (count != 1 && count != 2) return {};
  if (count == 2 && !modifier_of_parameter(v[1], modifier)) return {};
  return {key_of_number(v[0]), modifier};
}

// rxvt's finals that carry the modifier themselves: after a key's number
// ("CSI 5 ^" is Ctrl and Page Up), or alone for a cursor key ("CSI a" is
// Shift and Up).
constexpr int by_number = -1;
struct RxvtFinal {
  unsigned char final;
  Modifier modifier;
  int key;  // by_number: the number before the final says
};
constexpr RxvtFinal rxvt_finals[] = {
    {'^', ctrl, by_number},  {'@', ctrl, by_number},  // Ctrl; Ctrl and Shift
    {'$', shift, by_number}, {'a', shift, up},       {'b', shift, down},
    {'c', shift, right},     {'d', shift, left},
};

SequenceKey rxvt_key(unsigned char final, const int (&v)[3], int count) {
  for (const RxvtFinal& f : rxvt_finals) {
    if (f.final != final) continue;
    if (f.key == by_number)
      return count == 1 ? SequenceKey{key_of_number(v[0]), f.modifier} : SequenceKey{};
    return count == 0 ? SequenceKey{f.key, f.modifier} : SequenceKey{};
  }
  return {};
}

SequenceKey csi_key(const unsigned char* parameters, size_t parameter_length, unsigned char final) {
  int v[3];
  int count = 0;
  if (!parse_parameters(parameters, parameter_length, v, count)) return {};
  const int letter = key_of_letter(final);
  if (letter >= 0) return csi_letter_key(letter, v, count);
  if (final == 'Z') return csi_letter_key(back_tab, v, count);
  if (final == '~') return csi_numbered_key(v, count);
  return rxvt_key(final, v, count);
}

SequenceKey ss3_key(const unsigned char* parameters, size_t parameter_length, unsigned char final) {
  Modifier modifier = plain;
  if (parameter_length > 0) {
    // Older xterms put the modifier between SS3 and the final, "ESC O 5 P".
    int v[3];
    int count = 0;
    if (!parse_parameters(parameters, parameter_length, v, count) || count != 1 ||
        !modifier_of_parameter(v[0], modifier))
      return {};
  }
  const int letter = key_of_letter(final);
  if (letter >= 0) return {letter, modifier};
  if (final == 'M') return {pad_enter, modifier};
  if (final == 'X') return {pad_equals, modifier};
  // The application keypad, j to y in the VT keypad's order. Its comma key
  // is where a PC's keypad has +, and PuTTY and the Linux console send it
  // for that key.
  constexpr Key application_keypad[] = {
      pad_star, pad_plus, pad_plus, pad_minus, pad_point, pad_slash, pad_0, pad_1,
      pad_2,    pad_3,    pad_4,    pad_5,     pad_6,     pad_7,     pad_8, pad_9};
  static_assert(std::size(application_keypad) == 'y' - 'j' + 1);
  if (final >= 'j' && final <= 'y') return {application_keypad[final - 'j'], modifier};
  if (final >= 'a' && final <= 'd')  // rxvt: Ctrl and a cursor key
    return {key_of_letter(static_cast<unsigned char>(final - 'a' + 'A')), ctrl};
  return {};
}

// The cursor style of a DECRQSS reply's text, "Ps SP q", or -1.
int cursor_style_of(const unsigned char* text, size_t n) {
  if (n < 3 || n > 4 || text[n - 2] != ' ' || text[n - 1] != 'q') return -1;
  int style = 0;
  for (size_t i = 0; i + 2 < n; ++i) {
    if (!in(text[i], '0', '9')) return -1;
    style = style * 10 + (text[i] - '0');
  }
  return style;
}

// The terminal's answer to the program's DECRQSS, "DCS Ps $ r text ST",
// where Ps is 1 for a setting it knows (0 in xterm before patch 312, so
// both are taken): the cursor style's is read, any other swallowed. Only
// this exact start counts as an answer; ESC P and anything else is Alt-P.
Parse parse_status_reply(const unsigned char* p, size_t n) {
  constexpr unsigned char start[] = {esc, 'P', '1', '$', 'r'};
  for (size_t i = 2; i < std::size(start); ++i) {
    if (i == n) return parsed(Parse::Partial);
    if (p[i] != start[i] && !(i == 2 && p[i] == '0'))
      return i == 2 ? parsed(Parse::NotSequence) : parsed(Parse::Abort, i);
  }
  for (size_t i = std::size(start); i < n; ++i) {
    if (i >= max_sequence) return parsed(Parse::Abort, i);
    if (p[i] == esc) {
      if (i + 1 == n) return parsed(Parse::Partial);
      if (p[i + 1] != '\\') return parsed(Parse::Abort, i);
      Parse reply = parsed(Parse::Complete, i + 2);
      reply.cursor_style = cursor_style_of(p + std::size(start), i - std::size(start));
      return reply;
    }
    if (!in(p[i], 0x20, 0x7E)) return parsed(Parse::Abort, i);
  }
  return parsed(Parse::Partial);
}

// The Linux console's F1 to F5, "ESC [ [ A" (p[2] is the second '[').
Parse parse_linux_function_key(const unsigned char* p, size_t n) {
  if (n == 3) return parsed(Parse::Partial);
  if (in(p[3], 'A', 'E')) return parsed(Parse::Complete, 4, {f1 + (p[3] - 'A'), plain});
  if (in(p[3], 0x40, 0x7E)) return parsed(Parse::Complete, 4, {});
  return parsed(Parse::Abort, 3);
}

// "ESC [", parameters, intermediates and a final (p[1] is '[', n >= 3).
Parse parse_csi(const unsigned char* p, size_t n) {
  if (p[2] == '[') return parse_linux_function_key(p, n);
  size_t parameters_end = 2;
  bool intermediate = false;
  for (size_t i = 2; i < n; ++i) {
    const unsigned char c = p[i];
    if (i >= max_sequence) return parsed(Parse::TooLong, i);
    if (in(c, 0x30, 0x3F) && !intermediate) {
      parameters_end = i + 1;
      continue;
    }
    // rxvt ends a Shift key with '$', which is otherwise an intermediate.
    if (c == '$' && !intermediate && i > 2)
      return parsed(Parse::Complete, i + 1, csi_key(p + 2, i - 2, c));
    if (in(c, 0x20, 0x2F)) {
      intermediate = true;
      continue;
    }
    if (!in(c, 0x40, 0x7E)) return parsed(Parse::Abort, i);
    const SequenceKey key = intermediate ? SequenceKey{} : csi_key(p + 2, parameters_end - 2, c);
    return parsed(Parse::Complete, i + 1, key);
  }
  return parsed(Parse::Partial);
}

// "ESC O", an older xterm's modifier digits, and a final (p[1] is 'O').
Parse parse_ss3(const unsigned char* p, size_t n) {
  size_t i = 2;
  for (; i < n && in(p[i], '0', '9'); ++i)
    if (i >= max_sequence) return parsed(Parse::TooLong, i);
  if (i == n) return parsed(Parse::Partial);
  if (in(p[i], 0x20, 0x7E)) return parsed(Parse::Complete, i + 1, ss3_key(p + 2, i - 2, p[i]));
  return parsed(Parse::Abort, i);
}

// A CSI or SS3 sequence, or the status reply, at the front of p (p[0] is
// ESC, n >= 2). Inlined into the decoding of a sequence, which a cursor key
// then runs in fewer lines.
[[gnu::always_inline]] inline Parse parse_sequence(const unsigned char* p, size_t n) {
  switch (p[1]) {
    case 'P':
      return parse_status_reply(p, n);
    case '[':
      return n == 2 ? parsed(Parse::Partial) : parse_csi(p, n);
    case 'O':
      return parse_ss3(p, n);
    default:
      return parsed(Parse::NotSequence);
  }
}

// The terminfo entry's own strings: the longest that the bytes begin with,
// and whether the bytes are the start of a longer one.
struct TableMatch {
  const KeyTable::Entry* entry = nullptr;
  bool prefix = false;
};

TableMatch match_table(const KeyTable& table, const unsigned char* p, size_t n) {
  TableMatch m;
  for (size_t i = 0; i < table.count; ++i) {
    const KeyTable::Entry& e = table.entries[i];
    if (n >= e.length) {
      if (std::memcmp(p, e.bytes, e.length) == 0 &&
          (m.entry == nullptr || e.length > m.entry->length))
        m.entry = &e;
    } else if (std::memcmp(p, e.bytes, n) == 0) {
      m.prefix = true;
    }
  }
  return m;
}

// An escape sequence at the front (p[0] is ESC, n >= 2): a key, none, or
// bytes that may still become one.
struct SequenceStep {
  Step step;
  SequenceKey key;
  bool is_sequence = false;  // false: p[1] begins no sequence
};

SequenceStep decode_sequence(const KeyTable& table, const unsigned char* p, size_t n, bool final) {
  const TableMatch m = match_table(table, p, n);
  if (m.entry != nullptr) {
    const SequenceKey key{m.entry->key >> 2, static_cast<Modifier>(m.entry->key & 3)};
    return {done(m.entry->length, key_of(key)), key, true};
  }
  const Parse parse = parse_sequence(p, n);
  switch (parse.kind) {
    case Parse::Complete:
      if (parse.cursor_style >= 0) {
        const DecodedKey reply{KeyAction::CursorStyle, 0, static_cast<uint8_t>(parse.cursor_style)};
        return {done(parse.length, reply), {}, true};
      }
      return {done(parse.length, key_of(parse.key)), parse.key, true};
    case Parse::TooLong:
      return {{Step::TooLong, parse.length, {}, false}, {}, true};
    case Parse::Abort:
      // ESC and one character is Alt and that character; longer, a
      // sequence broken off, swallowed.
      if (parse.length == 2) return {done(2, alt_of(p[1])), {}, true};
      return {done(parse.length), {}, true};
    case Parse::Partial:
      break;
    case Parse::NotSequence:
      if (!m.prefix) return {{}, {}, false};
      break;
  }
  if (!final) return {need_more(), {}, true};
  if (n == 2) return {done(2, alt_of(p[1])), {}, true};
  return {done(n), {}, true};
}

// Alt and a character beyond ASCII, which no key of the PC's keyboard
// types: refused, unless the character is none (a control).
DecodedKey alt_beyond_ascii(DecodedKey character) {
  return character.action == KeyAction::Ignore ? DecodedKey{} : refused;
}

// A key that begins with ESC: an escape sequence, the Esc key, or Alt and
// the key after it.
Step decode_escape(const KeyTable& table, const unsigned char* p, size_t n, bool final) {
  if (n == 1) return final ? done(1, bios_key(esc_key)) : need_more();
  const SequenceStep sequence = decode_sequence(table, p, n, final);
  if (sequence.is_sequence) return sequence.step;
  if (p[1] == esc) {
    // Alt and a key that is a sequence itself, or Alt and Esc.
    if (n == 2) return final ? done(2) : need_more();
    const SequenceStep inner = decode_sequence(table, p + 1, n - 1, final);
    if (!inner.is_sequence) return done(2);
    Step s = inner.step;
    if (s.kind != Step::Done) return s;
    s.length += 1;
    s.key = key_of({inner.key.key, alt});
    return s;
  }
  if (p[1] < 0x80) return done(2, alt_of(p[1]));
  const Step character = decode_utf8(p + 1, n - 1, final);
  if (character.kind != Step::Done) return character;
  // Alt and a character beyond ASCII is no PC key; ESC before bytes that are
  // no character at all is the Esc key, and the bytes count for themselves.
  if (character.malformed) return done(1, bios_key(esc_key));
  return done(character.length + 1, alt_beyond_ascii(character.key));
}

// A character of an 8-bit character set, one byte; 0 from the character
// set is no character (a C1 control, a byte the set leaves out).
DecodedKey byte_character(char32_t (*byte_charset)(unsigned char), unsigned char byte) {
  const char32_t c = byte_charset(byte);
  return c != 0 ? typed_character(c) : DecodedKey{};
}

Step decode_one(const KeyDecoder& d, const unsigned char* p, size_t n, bool final) {
  if (p[0] == esc) {
    if (d.byte_charset != nullptr && n >= 2 && p[1] >= 0x80)
      return done(2, alt_beyond_ascii(byte_character(d.byte_charset, p[1])));
    return decode_escape(d.table, p, n, final);
  }
  if (p[0] < 0x80) return done(1, control_or_ascii(p[0]));
  if (d.byte_charset != nullptr) return done(1, byte_character(d.byte_charset, p[0]));
  return decode_utf8(p, n, final);
}

void emit(DecodedKeys& out, DecodedKey key) {
  if (key.action == KeyAction::Ignore) return;
  if (out.count < std::size(out.keys)) out.keys[out.count++] = key;
}

// The plainest form of the cursor keys, Home, End and F1 to F4, "ESC [ A"
// or "ESC O A", as nearly every such key comes: its key, read here in a few
// lines ahead of the general parse, which reads it the same way; -1 for
// anything else, and for bytes that one of the terminfo entry's own
// strings, which come first, begins.
[[gnu::always_inline]] inline int plain_letter_key(const KeyTable& table, const unsigned char* p,
                                                   size_t n) {
  if (n < 3 || p[0] != esc || (p[1] != '[' && p[1] != 'O')) return -1;
  const int letter = key_of_letter(p[2]);
  if (letter < 0 || match_table(table, p, n).entry != nullptr) [[unlikely]]
    return -1;
  return letter;
}

// The key at the front, handed out: the bytes it took, or 0 while it may be
// the start of a longer key. Out of line, so that the decoding of a typed
// character or control, which needs none of it, stays in few lines.
[[gnu::noinline]] size_t decode_longer(KeyDecoder& d, const unsigned char* p, size_t n, bool final,
                                       DecodedKeys& out) {
  if (const int letter = plain_letter_key(d.table, p, n); letter >= 0) [[likely]] {
    emit(out, key_of({letter, plain}));
    return 3;
  }
  const Step step = decode_one(d, p, n, final);
  if (step.kind == Step::NeedMore) return 0;
  if (step.kind == Step::TooLong) d.discarding = true;
  emit(out, step.key);
  return step.length;
}

// Decodes buffer[0, length); what may be the start of a longer key is kept
// as pending unless `final`. Returns where the pending part begins. Inlined
// into the read, as the decoding of a read of whole keys is: calls of their
// own would cost every key the lines of their entries and exits.
[[gnu::always_inline]] inline size_t decode_buffer(KeyDecoder& d, const unsigned char* buffer,
                                                   size_t length, bool final, DecodedKeys& out) {
  size_t pos = 0;
  while (pos < length) {
    if (d.discarding) [[unlikely]] {
      const unsigned char c = buffer[pos];
      if (in(c, 0x20, 0x3F)) {
        ++pos;
        continue;
      }
      d.discarding = false;
      if (in(c, 0x40, 0x7E)) {
        ++pos;
        continue;
      }
    }
    const unsigned char c = buffer[pos];
    if (c < 0x80 && c != esc) [[likely]] {
      emit(out, control_or_ascii(c));
      ++pos;
      continue;
    }
    const size_t taken = decode_longer(d, buffer + pos, length - pos, final, out);
    if (taken == 0) break;
    pos += taken;
  }
  return pos;
}

void keep_pending(KeyDecoder& d, const unsigned char* rest, size_t length, int64_t since_us) {
  if (length > KeyDecoder::max_pending) length = KeyDecoder::max_pending;  // cannot happen
  // Nearly always nothing: a call into the C library for none is lines of
  // its code fetched for every key.
  if (length > 0) std::memmove(d.pending, rest, length);
  d.pending_length = length;
  d.pending_since_us = since_us;
}

// The table as it is built: the strings taken so far, kept or not.
struct TableBuild {
  KeyTable table;
  const char* seen[KeyTable::capacity] = {};
  size_t seen_count = 0;
};

// One terminfo string for a key. Only strings that begin with ESC are
// sequences; the others (a Backspace of 8 or 127, a cursor key of a
// control character on an old terminal) are read as the characters they
// are. A string taken already keeps its first meaning, and one that the
// common forms read as the same key needs no row.
void table_take(TableBuild& b, const char* bytes, uint16_t key) {
  if (bytes == nullptr || bytes == reinterpret_cast<const char*>(-1)) return;
  const size_t length = std::strlen(bytes);
  if (length < 2 || length > KeyTable::max_length || bytes[0] != '\x1b') return;
  for (size_t i = 0; i < b.seen_count; ++i)
    if (std::strcmp(b.seen[i], bytes) == 0) return;
  if (b.seen_count == KeyTable::capacity) return;
  b.seen[b.seen_count++] = bytes;
  const Parse common = parse_sequence(reinterpret_cast<const unsigned char*>(bytes), length);
  const bool whole = common.kind == Parse::Complete && common.length == length;
  // The keypad's application forms are its keys, whatever the entry calls
  // them: xterm's ka1 is ESC O w, keypad 7, never Home.
  if (whole && is_keypad_key(common.key.key)) return;
  if (whole && common.key.key == key >> 2 && common.key.modifier == (key & 3)) return;
  KeyTable& table = b.table;
  if (table.count == KeyTable::capacity) return;
  KeyTable::Entry& entry = table.entries[table.count++];
  std::memcpy(entry.bytes, bytes, length + 1);
  entry.length = static_cast<uint8_t>(length);
  entry.key = key;
}

}  // namespace

KeyTable key_table_build(TerminfoLookup lookup) {
  TableBuild b;
  if (lookup == nullptr) return b.table;
  for (const CapabilityRow& row : capability_rows) table_take(b, lookup(row.name), row.key);
  for (int n = 1; n <= max_function_capability; ++n) {
    char name[8];
    name[0] = 'k';
    name[1] = 'f';
    int i = 2;
    if (n >= 10) name[i++] = static_cast<char>('0' + n / 10);
    name[i++] = static_cast<char>('0' + n % 10);
    name[i] = 0;
    table_take(b, lookup(name), function_capability_key(n));
  }
  return b.table;
}

namespace {

// An escape delay the decoder can keep: none below none, and at most the
// longest, which a larger one is taken as.
int escape_delay_kept(long ms) {
  if (ms < 0) return 0;
  return ms > max_escape_delay_ms ? max_escape_delay_ms : static_cast<int>(ms);
}

}  // namespace

int escape_delay_ms(const char* escdelay) {
  if (escdelay == nullptr || escdelay[0] == 0) return default_escape_delay_ms;
  char* end = nullptr;
  const long value = std::strtol(escdelay, &end, 10);
  if (*end != 0 || value < 0) return default_escape_delay_ms;
  return escape_delay_kept(value);
}

KeyDecoder key_decoder_new(TerminfoLookup lookup, int escape_delay, ByteCharset byte_charset) {
  KeyDecoder d;
  d.byte_charset = byte_charset;
  d.table = key_table_build(lookup);
  d.escape_delay_us = int64_t{escape_delay_kept(escape_delay)} * 1000;
  return d;
}

int64_t key_decoder_deadline(const KeyDecoder& decoder) {
  if (decoder.pending_length == 0) [[likely]]  // nearly always: a key arrives whole
    return no_key_deadline;
  return decoder.pending_since_us + decoder.escape_delay_us;
}

int64_t key_wait_limit(int64_t deadline_us, int64_t now_us, int64_t longest_us) {
  if (deadline_us == no_key_deadline) return longest_us;
  const int64_t to_deadline = deadline_us > now_us ? deadline_us - now_us : 0;
  return longest_us < 0 || to_deadline < longest_us ? to_deadline : longest_us;
}

namespace {

// The pending bytes decided without the rest; appends to `out`.
void expire_pending(KeyDecoder& d, DecodedKeys& out) {
  unsigned char pending[KeyDecoder::max_pending];
  const size_t length = d.pending_length;
  std::memcpy(pending, d.pending, length);
  d.pending_length = 0;
  decode_buffer(d, pending, length, true, out);
}

}  // namespace

void key_decoder_expire(KeyDecoder& decoder, int64_t now_us, DecodedKeys& out) {
  out.count = 0;
  if (decoder.pending_length == 0 || now_us < key_decoder_deadline(decoder)) return;
  expire_pending(decoder, out);
}

namespace {

// The time of a read: handed in, or read from the clock the first time it
// is asked for.
struct ReadTime {
  int64_t us = 0;
  MonotonicClock clock = nullptr;

  int64_t now() {
    if (clock != nullptr) {
      us = clock();
      clock = nullptr;
    }
    return us;
  }
};

// Whole keys, decoded where they are; the start of one that the read cuts
// is kept, with the time it came.
[[gnu::always_inline]] inline void decode_read(KeyDecoder& decoder, const char* bytes, size_t count,
                                               ReadTime& time, DecodedKeys& out) {
  const auto* read = reinterpret_cast<const unsigned char*>(bytes);
  const size_t pos = decode_buffer(decoder, read, count, false, out);
  if (pos < count) [[unlikely]]
    keep_pending(decoder, read + pos, count - pos, time.now());
}

// The bytes of a read behind the start of a key that came before them, out
// of line: nearly every read begins a key of its own.
[[gnu::noinline]] void feed_behind_pending(KeyDecoder& decoder, const char* bytes, size_t count,
                                           ReadTime time, DecodedKeys& out) {
  if (time.now() >= key_decoder_deadline(decoder)) {
    expire_pending(decoder, out);
    decode_read(decoder, bytes, count, time, out);
    return;
  }
  // Kept out of the stack frame, which every key's decoding would
  // otherwise reach past (the stack lines a key touches are as deep as its
  // deepest frame). No byte past `length` is ever read.
  static unsigned char buffer[KeyDecoder::max_pending + key_read_size];
  const size_t old = decoder.pending_length;
  std::memcpy(buffer, decoder.pending, old);
  if (count > 0) std::memcpy(buffer + old, bytes, count);
  const size_t length = old + count;
  const size_t pos = decode_buffer(decoder, buffer, length, false, out);
  // A key still arriving keeps the time its first byte came.
  const int64_t since = pos < old ? decoder.pending_since_us : time.now();
  keep_pending(decoder, buffer + pos, length - pos, since);
}

void feed(KeyDecoder& decoder, const char* bytes, size_t count, ReadTime time, DecodedKeys& out) {
  out.count = 0;
  if (count > key_read_size) count = key_read_size;
  if (decoder.pending_length > 0) [[unlikely]]
    feed_behind_pending(decoder, bytes, count, time, out);
  else
    decode_read(decoder, bytes, count, time, out);
}

}  // namespace

void key_decoder_feed(KeyDecoder& decoder, const char* bytes, size_t count, int64_t now_us,
                      DecodedKeys& out) {
  ReadTime time{now_us, nullptr};
  feed(decoder, bytes, count, time, out);
}

bool key_decoder_feed_one(const KeyDecoder& decoder, unsigned char byte, DecodedKey& key) {
  if (byte >= 0x80 || byte == esc || decoder.pending_length != 0 || decoder.discarding) [[unlikely]]
    return false;
  key = control_or_ascii(byte);
  return true;
}

bool key_decoder_feed_three(const KeyDecoder& decoder, const char* bytes, DecodedKey& key) {
  if (decoder.pending_length != 0 || decoder.discarding) [[unlikely]]
    return false;
  const int letter =
      plain_letter_key(decoder.table, reinterpret_cast<const unsigned char*>(bytes), 3);
  if (letter < 0) return false;
  key = key_of({letter, plain});
  return true;
}

void key_decoder_feed_by_clock(KeyDecoder& decoder, const char* bytes, size_t count,
                               MonotonicClock clock, DecodedKeys& out) {
  ReadTime time{0, clock};
  feed(decoder, bytes, count, time, out);
}

}  // namespace pc::terminal
