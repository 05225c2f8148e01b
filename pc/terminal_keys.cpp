// The key table of the terminal backend and its decoder: ncurses keys and
// terminfo capabilities in, keyboard BIOS entries (scan code, character) of
// a PC/AT with a US keyboard out. Nothing here reads the terminal.
#include "pc/terminal_keys.h"

#include <curses.h>

#include <array>
#include <iterator>

#include "pc/cp437.h"
#include "pc/us_keyboard.h"

namespace pc::terminal {
namespace {

constexpr uint16_t extended(uint8_t scan) {
  return static_cast<uint16_t>(scan << 8);
}
constexpr uint16_t with_char(uint8_t scan, uint8_t character) {
  return static_cast<uint16_t>(scan << 8 | character);
}

// Scan codes of the PC keys.
namespace scan {
constexpr uint8_t backspace = 0x0E, tab = 0x0F, enter = 0x1C;
constexpr uint8_t f1 = 0x3B, f11 = 0x85, f12 = 0x86;
constexpr uint8_t shift_f1 = 0x54, ctrl_f1 = 0x5E, alt_f1 = 0x68;
constexpr uint8_t home = 0x47, up = 0x48, pgup = 0x49, left = 0x4B, right = 0x4D;
constexpr uint8_t end = 0x4F, down = 0x50, pgdn = 0x51, ins = 0x52, del = 0x53;
constexpr uint8_t ctrl_left = 0x73, ctrl_right = 0x74, ctrl_end = 0x75;
constexpr uint8_t ctrl_pgdn = 0x76, ctrl_home = 0x77, ctrl_pgup = 0x84;
}  // namespace scan

// One key: exactly one of curses_key (a key ncurses knows by a constant),
// capability (a terminfo key capability, ncurses numbers it at run time) or
// sequence (what common terminals send, taught to ncurses when the terminfo
// entry does not name it, so that a terminal that ignores the keypad mode or
// sends the other variant still works).
struct KeyRow {
  int curses_key;
  const char* capability;
  const char* sequence;
  uint16_t bios;
};

constexpr KeyRow key(int curses_key, uint16_t bios) {
  return {curses_key, nullptr, nullptr, bios};
}
constexpr KeyRow capability(const char* name, uint16_t bios) {
  return {0, name, nullptr, bios};
}
constexpr KeyRow sequence(const char* bytes, uint16_t bios) {
  return {0, nullptr, bytes, bios};
}

// Rows that name the terminfo entry's own keys come first: a code already
// taken keeps its first meaning.
constexpr KeyRow key_table[] = {
    // ncurses key or capability          BIOS entry
    key(KEY_F(1), extended(scan::f1 + 0)),
    key(KEY_F(2), extended(scan::f1 + 1)),
    key(KEY_F(3), extended(scan::f1 + 2)),
    key(KEY_F(4), extended(scan::f1 + 3)),
    key(KEY_F(5), extended(scan::f1 + 4)),
    key(KEY_F(6), extended(scan::f1 + 5)),
    key(KEY_F(7), extended(scan::f1 + 6)),
    key(KEY_F(8), extended(scan::f1 + 7)),
    key(KEY_F(9), extended(scan::f1 + 8)),
    key(KEY_F(10), extended(scan::f1 + 9)),
    key(KEY_F(11), extended(scan::f11)),
    key(KEY_F(12), extended(scan::f12)),
    // xterm's numbering of the modified function keys: 13-24 Shift,
    // 25-36 Ctrl, 49-60 Alt.
    key(KEY_F(13), extended(scan::shift_f1 + 0)),
    key(KEY_F(14), extended(scan::shift_f1 + 1)),
    key(KEY_F(15), extended(scan::shift_f1 + 2)),
    key(KEY_F(16), extended(scan::shift_f1 + 3)),
    key(KEY_F(17), extended(scan::shift_f1 + 4)),
    key(KEY_F(18), extended(scan::shift_f1 + 5)),
    key(KEY_F(19), extended(scan::shift_f1 + 6)),
    key(KEY_F(20), extended(scan::shift_f1 + 7)),
    key(KEY_F(21), extended(scan::shift_f1 + 8)),
    key(KEY_F(22), extended(scan::shift_f1 + 9)),
    key(KEY_F(25), extended(scan::ctrl_f1 + 0)),
    key(KEY_F(26), extended(scan::ctrl_f1 + 1)),
    key(KEY_F(27), extended(scan::ctrl_f1 + 2)),
    key(KEY_F(28), extended(scan::ctrl_f1 + 3)),
    key(KEY_F(29), extended(scan::ctrl_f1 + 4)),
    key(KEY_F(30), extended(scan::ctrl_f1 + 5)),
    key(KEY_F(31), extended(scan::ctrl_f1 + 6)),
    key(KEY_F(32), extended(scan::ctrl_f1 + 7)),
    key(KEY_F(33), extended(scan::ctrl_f1 + 8)),
    key(KEY_F(34), extended(scan::ctrl_f1 + 9)),
    key(KEY_F(49), extended(scan::alt_f1 + 0)),
    key(KEY_F(50), extended(scan::alt_f1 + 1)),
    key(KEY_F(51), extended(scan::alt_f1 + 2)),
    key(KEY_F(52), extended(scan::alt_f1 + 3)),
    key(KEY_F(53), extended(scan::alt_f1 + 4)),
    key(KEY_F(54), extended(scan::alt_f1 + 5)),
    key(KEY_F(55), extended(scan::alt_f1 + 6)),
    key(KEY_F(56), extended(scan::alt_f1 + 7)),
    key(KEY_F(57), extended(scan::alt_f1 + 8)),
    key(KEY_F(58), extended(scan::alt_f1 + 9)),
    key(KEY_UP, extended(scan::up)),
    key(KEY_DOWN, extended(scan::down)),
    key(KEY_LEFT, extended(scan::left)),
    key(KEY_RIGHT, extended(scan::right)),
    key(KEY_HOME, extended(scan::home)),
    key(KEY_END, extended(scan::end)),
    key(KEY_PPAGE, extended(scan::pgup)),
    key(KEY_NPAGE, extended(scan::pgdn)),
    key(KEY_IC, extended(scan::ins)),
    key(KEY_DC, extended(scan::del)),
    key(KEY_BTAB, extended(scan::tab)),
    key(KEY_BACKSPACE, with_char(scan::backspace, 8)),
    key(KEY_ENTER, with_char(scan::enter, 13)),
    // The keypad with Num Lock off, and the VT220 keys in Home's and End's
    // places.
    key(KEY_A1, extended(scan::home)),
    key(KEY_A3, extended(scan::pgup)),
    key(KEY_C1, extended(scan::end)),
    key(KEY_C3, extended(scan::pgdn)),
    key(KEY_FIND, extended(scan::home)),
    key(KEY_SELECT, extended(scan::end)),
    // Shift with a grey key gives the key itself on a PC.
    key(KEY_SR, extended(scan::up)),
    key(KEY_SF, extended(scan::down)),
    key(KEY_SLEFT, extended(scan::left)),
    key(KEY_SRIGHT, extended(scan::right)),
    key(KEY_SHOME, extended(scan::home)),
    key(KEY_SEND, extended(scan::end)),
    key(KEY_SPREVIOUS, extended(scan::pgup)),
    key(KEY_SNEXT, extended(scan::pgdn)),
    key(KEY_SIC, extended(scan::ins)),
    key(KEY_SDC, extended(scan::del)),
    // Ctrl with a grey key: ncurses numbers these differently in every run.
    capability("kHOM5", extended(scan::ctrl_home)),
    capability("kEND5", extended(scan::ctrl_end)),
    capability("kLFT5", extended(scan::ctrl_left)),
    capability("kRIT5", extended(scan::ctrl_right)),
    capability("kPRV5", extended(scan::ctrl_pgup)),
    capability("kNXT5", extended(scan::ctrl_pgdn)),
    // Both cursor-key modes of the VT100 family, and the other common forms
    // of the editing and function keys.
    sequence("\x1b[A", extended(scan::up)),
    sequence("\x1b[B", extended(scan::down)),
    sequence("\x1b[C", extended(scan::right)),
    sequence("\x1b[D", extended(scan::left)),
    sequence("\x1b[H", extended(scan::home)),
    sequence("\x1b[F", extended(scan::end)),
    sequence("\x1bOA", extended(scan::up)),
    sequence("\x1bOB", extended(scan::down)),
    sequence("\x1bOC", extended(scan::right)),
    sequence("\x1bOD", extended(scan::left)),
    sequence("\x1bOH", extended(scan::home)),
    sequence("\x1bOF", extended(scan::end)),
    sequence("\x1b[1~", extended(scan::home)),
    sequence("\x1b[4~", extended(scan::end)),
    sequence("\x1b[7~", extended(scan::home)),
    sequence("\x1b[8~", extended(scan::end)),
    sequence("\x1b[2~", extended(scan::ins)),
    sequence("\x1b[3~", extended(scan::del)),
    sequence("\x1b[5~", extended(scan::pgup)),
    sequence("\x1b[6~", extended(scan::pgdn)),
    sequence("\x1b[Z", extended(scan::tab)),
    sequence("\x1b[1;5H", extended(scan::ctrl_home)),
    sequence("\x1b[1;5F", extended(scan::ctrl_end)),
    sequence("\x1bOP", extended(scan::f1 + 0)),
    sequence("\x1bOQ", extended(scan::f1 + 1)),
    sequence("\x1bOR", extended(scan::f1 + 2)),
    sequence("\x1bOS", extended(scan::f1 + 3)),
    sequence("\x1b[11~", extended(scan::f1 + 0)),
    sequence("\x1b[12~", extended(scan::f1 + 1)),
    sequence("\x1b[13~", extended(scan::f1 + 2)),
    sequence("\x1b[14~", extended(scan::f1 + 3)),
    sequence("\x1b[15~", extended(scan::f1 + 4)),
    sequence("\x1b[17~", extended(scan::f1 + 5)),
    sequence("\x1b[18~", extended(scan::f1 + 6)),
    sequence("\x1b[19~", extended(scan::f1 + 7)),
    sequence("\x1b[20~", extended(scan::f1 + 8)),
    sequence("\x1b[21~", extended(scan::f1 + 9)),
    sequence("\x1b[[A", extended(scan::f1 + 0)),
    sequence("\x1b[[B", extended(scan::f1 + 1)),
    sequence("\x1b[[C", extended(scan::f1 + 2)),
    sequence("\x1b[[D", extended(scan::f1 + 3)),
    sequence("\x1b[[E", extended(scan::f1 + 4)),
};
static_assert(std::size(key_table) <= KeyMap::capacity);

// Codes for the sequences taught to ncurses, far above the ones it gives
// the terminfo entry's own extended keys.
constexpr int own_code_base = 0x7000;

constexpr uint8_t ctrl_c = 3, ctrl_l = 12, ctrl_z = 26, esc = 27, del = 127;

// The longest sequence swallowed before giving up on finding its end.
constexpr int max_csi_length = 32;

bool has_code(const KeyMap& map, int code) {
  for (int i = 0; i < map.count; ++i)
    if (map.entries[i].code == code) return true;
  return false;
}

int code_of(const KeyRow& row, int& next_own_code) {
  if (row.curses_key != 0) return row.curses_key;
  if (row.capability != nullptr) {
    const char* bytes = tigetstr(row.capability);
    if (bytes == nullptr || bytes == reinterpret_cast<char*>(-1)) return 0;
    return key_defined(bytes);
  }
  const int bound = key_defined(row.sequence);
  if (bound != 0) return bound;  // the entry's own, or -1 for a prefix clash
  if (define_key(row.sequence, next_own_code) != OK) return 0;
  return next_own_code++;
}

bool is_csi_final(uint32_t c) {
  return c >= 0x40 && c <= 0x7E;
}

}  // namespace

void resolve_keys(KeyMap& map) {
  map.count = 0;
  int next_own_code = own_code_base;
  for (const KeyRow& row : key_table) {
    const int code = code_of(row, next_own_code);
    if (code <= 0 || has_code(map, code) || map.count == KeyMap::capacity) continue;
    map.entries[map.count++] = {code, row.bios};
  }
}

uint16_t bios_key_for_character(uint32_t c) {
  if (c >= 0x20 && c < 0x7F)
    return with_char(pc::us_scan_code(static_cast<int>(c)), static_cast<uint8_t>(c));
  const int byte = pc::cp437_from_unicode(static_cast<char32_t>(c));
  if (byte <= 0) return 0;
  return static_cast<uint16_t>(byte);  // typed by its code, as with Alt and the keypad
}

DecodedKey decode_key(const KeyMap& map, bool function_key, uint32_t value) {
  if (function_key) {
    if (value == static_cast<uint32_t>(KEY_RESIZE)) return {KeyAction::Resize, 0};
    for (int i = 0; i < map.count; ++i)
      if (static_cast<uint32_t>(map.entries[i].code) == value)
        return {KeyAction::Bios, map.entries[i].bios};
    return {};
  }
  switch (value) {
    case ctrl_c:
      return {KeyAction::Interrupt, 0};
    case ctrl_l:
      return {KeyAction::Redraw, 0};
    case ctrl_z:
      return {KeyAction::Suspend, 0};
    case esc:
      return {KeyAction::Escape, 0};
    case del:
      return {KeyAction::Bios, with_char(scan::backspace, 8)};
    default:
      break;
  }
  if (value < 0x20)
    return {KeyAction::Bios,
            with_char(pc::us_scan_code(static_cast<int>(value)), static_cast<uint8_t>(value))};
  const uint16_t bios = bios_key_for_character(value);
  if (bios == 0) return {};
  return {KeyAction::Bios, bios};
}

EscapeStep escape_feed(EscapeSequence& s, bool function_key, uint32_t c) {
  using State = EscapeSequence::State;
  ++s.length;
  switch (s.state) {
    case State::Start:
      // Only the two forms that terminals send for keys begin a sequence.
      // ESC and anything else is the Esc key typed ahead of that key (an
      // Alt key sent as ESC and the key gives the same), and the key counts.
      if (!function_key && c == '[') {
        s.state = State::Csi;
        return EscapeStep::More;
      }
      if (!function_key && c == 'O') {
        s.state = State::Ss3;
        return EscapeStep::More;
      }
      return EscapeStep::LoneEsc;
    case State::Csi:
      if (function_key) return EscapeStep::Abort;
      if (s.length == 2 && c == '[') {  // the Linux console's "ESC [ [ A"
        s.state = State::CsiBracket;
        return EscapeStep::More;
      }
      if (c >= 0x20 && c <= 0x3F)
        return s.length < max_csi_length ? EscapeStep::More : EscapeStep::Done;
      return is_csi_final(c) ? EscapeStep::Done : EscapeStep::Abort;
    case State::CsiBracket:
      return !function_key && is_csi_final(c) ? EscapeStep::Done : EscapeStep::Abort;
    case State::Ss3:
      if (function_key) return EscapeStep::Abort;
      if (c >= 0x30 && c <= 0x3F)  // a modifier digit, as old xterms send
        return s.length < max_csi_length ? EscapeStep::More : EscapeStep::Done;
      return c >= 0x20 && c < 0x7F ? EscapeStep::Done : EscapeStep::Abort;
  }
  return EscapeStep::Abort;
}

}  // namespace pc::terminal
