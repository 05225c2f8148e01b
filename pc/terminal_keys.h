// Keys from the terminal as the keyboard BIOS hands them out: one table of
// {ncurses key, terminfo capability or escape sequence, BIOS entry}, resolved
// against the terminal at start-up, and the decoder of what ncurses reads.
// Reading the terminal itself is the business of pc/terminal.cpp.
#pragma once

#include <cstdint>

#include "pc/terminal_input.h"

namespace pc::terminal {

// The table's keys as this terminal's ncurses codes, filled by resolve_keys.
struct KeyMap {
  struct Entry {
    int code;
    uint16_t bios;
  };
  static constexpr int capacity = 160;
  Entry entries[capacity] = {};
  int count = 0;
};

// Looks the table's capabilities up in the terminfo entry and teaches ncurses
// the well-known sequences that the entry lacks. Needs a running screen.
void resolve_keys(KeyMap& map);

// One result of get_wch: `function_key` when it answered KEY_CODE_YES.
DecodedKey decode_key(const KeyMap& map, bool function_key, uint32_t value);

// The BIOS entry for a character typed as Unicode: the code page 437 byte
// with the scan code of its US key where it has one; 0 when the character
// has no byte in the code page.
uint16_t bios_key_for_character(uint32_t c);

// An escape sequence that no key of the table matched (CSI "ESC [" or SS3
// "ESC O"), read one result of get_wch at a time after its ESC, so that it
// can be swallowed whole.
struct EscapeSequence {
  enum class State : uint8_t { Start, Csi, CsiBracket, Ss3 };
  State state = State::Start;
  int length = 0;
};

enum class EscapeStep : uint8_t {
  More,     // part of the sequence; read on
  Done,     // the sequence is complete with this character, all swallowed
  Abort,    // the sequence ended before this character: swallow what came,
            // then read this character as a key of its own
  LoneEsc,  // the ESC was the Esc key; this character is a key of its own
};

EscapeStep escape_feed(EscapeSequence& sequence, bool function_key, uint32_t value);

}  // namespace pc::terminal
