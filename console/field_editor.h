// The field editor: one single-line field edited in place on the screen,
// with insert and overwrite, deletion, clearing, a scrolling window for
// fields wider than their room, and the keys that end the edit.
#pragma once

#include <cstdint>

#include "console/keyboard.h"
#include "console/video.h"

enum FieldMode : int16_t { TextField = 1, NumberField = 5 };

// What a key reads, the options and state below, lies in the struct's first
// cache line; the accepted characters as the caller gave them come after.
struct alignas(64) FieldEditor {
  // Options, set by the caller before an edit.
  int16_t visible_width = 0;  // columns on screen; 0 = the whole width; reset
  int16_t nav_exit = 0;       // Tab, Shift-Tab, Up, Down, Home, End end; reset
  KeyCode exit_keys[8] = {};  // further ending keys, zero-terminated; kept

  // Edit state, reset at the start of every edit.
  int16_t cursor_pos = 0;
  int16_t text_len = 0;
  int16_t scroll = 0;
  int16_t window_col = 0;
  int16_t insert_mode = 0;
  uint8_t typeable[32] = {};  // accepted_chars as a set, bit c % 8 of byte c / 8

  char accepted_chars[256] = {};  // the typeable characters (an option); kept
};
extern FieldEditor field_editor;

// Edits buffer (width characters and a zero byte) at row, column; returns the
// key that ended the edit. The buffer holds the edited text whatever the key.
KeyCode edit_field(int16_t mode, int16_t row, int16_t column, char* buffer, int16_t width,
                   TextAttribute final_attribute);
