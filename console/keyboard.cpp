// The input half of the console: keystrokes from the keyboard BIOS as
// KeyCodes, waiting for them, and the yes/no prompt at the cursor.
#include "console/keyboard.h"

#include "console/tones.h"
#include "console/video.h"
#include "pc/pc.h"
#include "profile/profile.h"

namespace {

// The keyboard BIOS's next keystroke as a KeyCode, never 0. Also the second
// half of every wait for a key, and inlined there so that the wait and the
// read share one frame and their lines.
[[gnu::always_inline]] inline KeyCode bios_key() {
  pc::Registers r;
  r.a.set_h(0x00);
  pc::int16(r);
  // A character, nearly every key typed, on the straight path.
  if (r.a.l() != 0) [[likely]]
    return r.a.l();
  if (r.a.h() != 0) return static_cast<KeyCode>(256 + r.a.h());
  return KeyCtrlBreak;  // the empty entry Ctrl-Break leaves in the buffer
}

// DOS's keyboard status: whether a keystroke waits.
bool key_waiting() {
  pc::Registers r;
  r.a.set_h(0x0B);
  pc::int21(r);
  return r.a.l() != 0;
}

}  // namespace

KeyCode read_key() {
  return bios_key();
}

KeyCode poll_key() {
  return key_waiting() ? read_key() : 0;
}

// The read never gives 0, so once a keystroke waits its key is the answer
// as read, with no test of it again. Every check is made with the one
// register block: a check that finds no key leaves it as it was set (AH
// 0Bh, AL 0), so each is asked with the registers the first was.
KeyCode wait_key() {
  pc::Registers r;
  r.a.set_h(0x0B);
  do {
    pc::int21(r);
  } while (r.a.l() == 0);
  return bios_key();
}

KeyCode wait_key_upper() {
  const KeyCode key = wait_key();
  return key >= 'a' && key <= 'z' ? static_cast<KeyCode>(key - 32) : key;
}

KeyCode ask_yes_no(int16_t default_answer, int16_t esc_allowed) {
  const int16_t row = get_cursor_row();
  const int16_t column = get_cursor_column();
  if (default_answer != -1)
    put_text(row, column, default_answer == 1 ? "Y" : "N",
             static_cast<TextAttribute>(profile.color_input));
  set_cursor_shape(Underline);
  KeyCode key = 0;
  for (;;) {
    key = wait_key_upper();
    if (esc_allowed == 1 && key == KeyEsc) break;
    if (default_answer != -1 && key == KeyEnter) key = default_answer == 1 ? KeyY : KeyN;
    if (key == KeyY || key == KeyN) break;
    error_beep();
  }
  set_cursor_shape(Hidden);
  return key;
}
