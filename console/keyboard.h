// The input half of the console: keystrokes as KeyCodes, waiting for them,
// and the yes/no prompt.
#pragma once

#include <cstdint>

// A character code 1 to 255, or 256 + scan code for an extended key; 3 for
// the BIOS's Ctrl-Break entry; 0 only to say that no key is waiting.
using KeyCode = int16_t;

// Every key that the program reacts to.
inline constexpr KeyCode KeyCtrlA = 1;
inline constexpr KeyCode KeyCtrlBreak = 3;
inline constexpr KeyCode KeyCtrlE = 5;
inline constexpr KeyCode KeyCtrlF = 6;
inline constexpr KeyCode KeyBackspace = 8;
inline constexpr KeyCode KeyTab = 9;
inline constexpr KeyCode KeyEnter = 13;
inline constexpr KeyCode KeyCtrlQ = 17;
inline constexpr KeyCode KeyCtrlW = 23;
inline constexpr KeyCode KeyCtrlX = 24;
inline constexpr KeyCode KeyCtrlY = 25;
inline constexpr KeyCode KeyEsc = 27;
inline constexpr KeyCode KeySpace = 32;
inline constexpr KeyCode KeyPoint = 46;
inline constexpr KeyCode KeyB = 66;
inline constexpr KeyCode KeyF = 70;
inline constexpr KeyCode KeyN = 78;
inline constexpr KeyCode KeyY = 89;
inline constexpr KeyCode KeyTilde = 126;
inline constexpr KeyCode KeyShiftTab = 271;
inline constexpr KeyCode KeyF1 = 315;
inline constexpr KeyCode KeyF10 = 324;
inline constexpr KeyCode KeyHome = 327;
inline constexpr KeyCode KeyUp = 328;
inline constexpr KeyCode KeyPgUp = 329;
inline constexpr KeyCode KeyLeft = 331;
inline constexpr KeyCode KeyRight = 333;
inline constexpr KeyCode KeyEnd = 335;
inline constexpr KeyCode KeyDown = 336;
inline constexpr KeyCode KeyPgDn = 337;
inline constexpr KeyCode KeyIns = 338;
inline constexpr KeyCode KeyDel = 339;
inline constexpr KeyCode KeyCtrlEnd = 373;
inline constexpr KeyCode KeyCtrlHome = 375;

KeyCode read_key();
KeyCode poll_key();
KeyCode wait_key();
KeyCode wait_key_upper();

// default_answer: 1 yes, -1 none, anything else no; esc_allowed: 1 yes.
// Returns 89 ("Y"), 78 ("N") or 27 (Esc).
KeyCode ask_yes_no(int16_t default_answer, int16_t esc_allowed);
