// The terminal backend's key decoder: the bytes a terminal sends for its
// keys in, the keystrokes of a PC/AT with a US keyboard out, as its keyboard
// BIOS hands them to the program (scan code and character). Nothing here
// reads the terminal, reads a clock or knows the terminal library: the caller hands in
// what one read() gave and the time it was read, and asks when the escape
// delay runs out, so every case is a table test.
//
// Use by the backend:
//   setupterm(...);  // then
//   KeyDecoder keys = key_decoder_new(terminfo_string, escape_delay_ms(getenv("ESCDELAY")),
//                                     MB_CUR_MAX == 1 ? byte_charset : nullptr);
//   loop:
//     timeout = key_wait_limit(key_decoder_deadline(keys), now, -1);  // -1: no limit
//     ppoll(terminal, timeout < 0 ? infinite : timeout);
//     if readable:   n = read(fd, buf, room);  key_decoder_feed(keys, buf, n, now, out);
//                    (or key_decoder_feed_by_clock(keys, buf, n, clock, out))
//     else if timed out:                        key_decoder_expire(keys, now, out);
//     act on out.keys[0 .. out.count) in order
// where now is CLOCK_MONOTONIC in microseconds (the clock is asked only
// when a key is pending: a whole key typed alone reads no clock),
// terminfo_string wraps tigetstr (it may hand back nullptr or (char*)-1 for
// an absent string), and room is at most key_read_size and one less than
// the keys the caller can still keep: a call gives at most one key more
// than the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::terminal {

// What one decoded key means to the program.
enum class KeyAction : uint8_t {
  Ignore,       // no key of a PC keyboard: swallowed (the decoder never hands it out)
  Bios,         // a keystroke: `bios` is the keyboard BIOS entry
  Refuse,       // a character the PC has no code for: refused with the bell in its turn
  Interrupt,    // Ctrl-C: the program ends as an interrupted DOS program does
  Suspend,      // Ctrl-Z: the shell gets the terminal until the program resumes
  Redraw,       // Ctrl-L: the terminal is painted again from scratch
  CursorStyle,  // no key: the terminal's answer to DECRQSS for DECSCUSR, `style`
};

struct DecodedKey {
  KeyAction action = KeyAction::Ignore;
  uint16_t bios = 0;  // scan code in the high byte (AH), character in the low byte (AL)
  uint8_t style = 0;  // CursorStyle: the DECSCUSR number the terminal reported (0-99)
};

// A terminfo string capability by name ("kcuu1", "kHOM5"), as tigetstr
// answers after setupterm: nullptr or (char*)-1 when the terminal has none.
using TerminfoLookup = const char* (*)(const char* capname);

// The character a byte from 80h up stands for in a terminal's 8-bit
// character set (ISO 8859-1 and the like), 0 for none: for a terminal that
// does not speak UTF-8, as btowc() answers in its locale.
using ByteCharset = char32_t (*)(unsigned char byte);

// The keys of this terminal: its terminfo key strings that begin with ESC,
// each with the PC key it stands for. The common xterm, rxvt and Linux
// console forms need no row: the decoder knows them by their structure
// (CSI/SS3 with the modifiers ;2 to ;8), and this table, looked at first,
// only adds what a terminal does otherwise.
struct KeyTable {
  static constexpr size_t capacity = 128;
  static constexpr size_t max_length = 15;  // longer terminfo strings are left out
  struct Entry {
    char bytes[max_length + 1];  // zero-terminated
    uint8_t length;
    uint16_t key;  // an entry of the decoder's own key list, with its modifier
  };
  size_t count = 0;
  Entry entries[capacity] = {};
};

// The table of one terminal; `lookup` nullptr gives the empty table.
KeyTable key_table_build(TerminfoLookup lookup);

// ESCDELAY as ncurses reads it: milliseconds, 25 when unset, empty or not a
// number, at most 10000.
constexpr int default_escape_delay_ms = 25;
int escape_delay_ms(const char* escdelay);

// The most bytes one call of key_decoder_feed takes, and so the size of the
// backend's read buffer.
constexpr size_t key_read_size = 256;

// What one call gave, in the order typed: at most one key more than the
// bytes handed in (an Esc waiting from before, then a key of the new bytes).
struct DecodedKeys {
  size_t count = 0;  // first: read with the first key, on the same line
  DecodedKey keys[key_read_size + 1];
};

// The decoder's state between reads: the table, the escape delay, and the
// start of a key that has not fully arrived (a lone ESC, an escape sequence
// or a UTF-8 character cut by the read) with the time it came.
struct KeyDecoder {
  // What every key looks at first, together: whether a key has begun or
  // is being swallowed, and (a cursor key) how many strings the table has.
  // What only a key cut by a read or beyond ASCII needs comes after.
  size_t pending_length = 0;
  bool discarding = false;  // inside an over-long sequence, swallowed to its end
  KeyTable table;
  int64_t pending_since_us = 0;
  ByteCharset byte_charset = nullptr;  // see key_decoder_new
  int64_t escape_delay_us = int64_t{default_escape_delay_ms} * 1000;
  static constexpr size_t max_pending = 32;
  unsigned char pending[max_pending] = {};
};

// A decoder for one terminal: its terminfo strings (nullptr: none), the
// escape delay, and its 8-bit character set (nullptr: the terminal speaks
// UTF-8).
KeyDecoder key_decoder_new(TerminfoLookup lookup, int escape_delay_ms,
                           ByteCharset byte_charset = nullptr);

// Decodes `count` bytes (at most key_read_size; the rest is not looked at)
// read at `now_us` (monotonic microseconds), after what was pending.
// `out` is cleared first. Keys:
// - printable ASCII and the control characters as the US keys that type
//   them; 8 and 127 are Backspace (0E08h), 10 and 13 Enter (1C0Dh);
//   Ctrl-C, Ctrl-L, Ctrl-Z are Interrupt, Redraw, Suspend;
// - UTF-8 (or the terminal's 8-bit character set) as the code page 437
//   byte (scan code 0); a character the code page lacks is Refuse, a
//   control character (C1, the format controls) nothing; a malformed byte
//   is swallowed alone, the byte after it decoded afresh;
// - cursor, editing and function keys in every common form, with Shift,
//   Ctrl and Alt as the PC's keyboard BIOS gives them (Ctrl-Home 7700h,
//   Ctrl-End 7500h, Shift-F1 5400h; a combination the PC has not: nothing);
// - the keypad's application forms (SS3 p-y, j-o, M, X) as the keypad keys
//   they are, digits, operators and Enter, whatever the terminfo entry
//   names them;
// - the terminal's DECRQSS answer for the cursor style (DCS 1 $ r Ps SP q
//   ST) as CursorStyle; an escape sequence that is no key: swallowed whole;
// - ESC and another key in one burst (within the escape delay) is Alt and
//   that key: AL 0 and AH the letter's scan code, 78h-83h for the digit row,
//   nothing for an Alt combination the PC's read-key call does not give,
//   Refuse for Alt and a character beyond ASCII;
// - an ESC with nothing after it waits: see key_decoder_deadline. If the
//   delay has already passed at `now_us`, the ESC is the Esc key (011Bh)
//   and the new bytes are keys of their own.
void key_decoder_feed(KeyDecoder& decoder, const char* bytes, size_t count, int64_t now_us,
                      DecodedKeys& out);

// A read of one byte, nearly every key typed, decoded without DecodedKeys:
// when the byte is a whole key by itself (ASCII or a control, not ESC) and
// nothing is pending or being swallowed, true and the key, as
// key_decoder_feed gives it and with the decoder left as that leaves it.
// False for any other byte or state: key_decoder_feed decides it.
bool key_decoder_feed_one(const KeyDecoder& decoder, unsigned char byte, DecodedKey& key);

// The same for a read of three bytes, the plainest form of a cursor key,
// Home, End or F1 to F4 (ESC [ or ESC O and its letter), as nearly every
// such key comes, when no string of the terminfo entry claims it.
bool key_decoder_feed_three(const KeyDecoder& decoder, const char* bytes, DecodedKey& key);

// key_decoder_feed for a caller that would read the clock for every read:
// `clock` (monotonic microseconds) is asked only when the time matters, for
// a key that waited from before or one the bytes leave cut, at most once a
// call. Whole keys with none waiting, nearly every read, need no time.
using MonotonicClock = int64_t (*)();
void key_decoder_feed_by_clock(KeyDecoder& decoder, const char* bytes, size_t count,
                               MonotonicClock clock, DecodedKeys& out);

// When the pending start of a key stops waiting for the rest (its arrival
// plus the escape delay), or no_key_deadline when nothing is pending.
constexpr int64_t no_key_deadline = INT64_MAX;
int64_t key_decoder_deadline(const KeyDecoder& decoder);

// How long a wait for keys at `now_us` may last: `longest_us` (negative: no
// limit), or less where `deadline_us` comes sooner. A deadline passed
// already leaves no wait at all, never one without a limit.
int64_t key_wait_limit(int64_t deadline_us, int64_t now_us, int64_t longest_us);

// At or after the deadline: what was pending is decided without the rest.
// A lone ESC is the Esc key; ESC and one character is Alt and that character;
// a cut sequence or UTF-8 character is swallowed. Before the deadline, and
// with nothing pending, it gives nothing. `out` is cleared first.
void key_decoder_expire(KeyDecoder& decoder, int64_t now_us, DecodedKeys& out);

}  // namespace pc::terminal
