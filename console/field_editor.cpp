// The field editor: edits one caller-owned field buffer in place on the
// screen and returns the key that ended the edit. It never owns the buffer
// and never reports an error; refused keys only sound the error tone.
#include "console/field_editor.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "console/tones.h"
#include "profile/profile.h"
#include "text/texts.h"

FieldEditor field_editor;

namespace {

// One call's fixed facts, so the helpers below need not take six arguments.
struct Field {
  int16_t mode;
  int16_t row;
  int16_t column;
  char* buffer;  // width characters and a zero byte
  int16_t width;
  TextAttribute final_attribute;
  bool backspace_ends;  // the caller made Backspace an ending key
};

// The profile's colours and fill character are read at every use, because
// the setting editor swaps the colours around its edits and the user may
// change the fill character between two edits.
TextAttribute input_attribute() {
  return static_cast<TextAttribute>(profile.color_input & 0xFF);
}
TextAttribute plus_attribute() {
  return static_cast<TextAttribute>(profile.color_plus & 0xFF);
}
char fill_character() {
  return static_cast<char>(profile.pad_char & 0xFF);
}

bool field_scrolls(const Field& f) {
  return field_editor.visible_width < f.width;
}

// The window's cells from its column `from` to its end: a key that changed
// only those stores only those.
void field_redraw_from(const Field& f, int16_t from) {
  put_text_n(f.row, static_cast<int16_t>(f.column + from), f.buffer + field_editor.scroll + from,
             input_attribute(), static_cast<int16_t>(field_editor.visible_width - from));
}

void field_redraw(const Field& f) {
  field_redraw_from(f, 0);
}

void field_put_marker(const Field& f, char character, TextAttribute attribute) {
  put_cell(f.row, static_cast<int16_t>(f.column + field_editor.visible_width),
           static_cast<uint8_t>(character), attribute);
}

void field_set_typing_shape() {
  set_cursor_shape(field_editor.insert_mode != 0 ? Block : Underline);
}

void field_clear_to_end(const Field& f) {
  for (int16_t i = field_editor.cursor_pos; i < f.width; ++i) f.buffer[i] = fill_character();
  field_editor.text_len = field_editor.cursor_pos;
  field_redraw(f);
}

// Overwrites or inserts at the cursor; the caller has made sure the cursor is
// inside the field (cursor_pos < width).
// An overwrite changes only the cell under the cursor, which stands inside
// the window here (the read before saw to it): that cell alone is stored,
// in one cell's store rather than the window's. No zero byte comes before
// it in the window to end a redraw short of it: the cells before the cursor
// hold the text, which the callers pad with spaces, never with zeros.
void field_type(const Field& f, char character) {
  FieldEditor& e = field_editor;
  const bool inserting = e.insert_mode != 0;
  if (inserting) [[unlikely]] {  // overwriting is the start and the common case
    // The character in the last cell falls off the end.
    for (int16_t i = static_cast<int16_t>(f.width - 1); i > e.cursor_pos; --i)
      f.buffer[i] = f.buffer[i - 1];
    if (e.text_len < f.width) ++e.text_len;
  }
  const auto cell_column = static_cast<int16_t>(f.column + e.window_col);
  f.buffer[e.cursor_pos] = character;
  ++e.cursor_pos;
  ++e.window_col;
  if (e.cursor_pos > e.text_len) e.text_len = e.cursor_pos;
  if (inserting) [[unlikely]]
    field_redraw(f);
  else
    put_cell(f.row, cell_column, static_cast<uint8_t>(character), input_attribute());
}

// A second decimal point is refused in a number field, unless the cell after
// the cursor holds a point already. The cursor is inside the field here, so
// the cell after it is at most buffer[width], the zero byte.
bool field_point_refused(const Field& f, KeyCode key) {
  if (f.mode != NumberField || key != KeyPoint) return false;
  const int16_t next = static_cast<int16_t>(field_editor.cursor_pos + 1);
  const char after = next <= f.width ? f.buffer[next] : 0;
  return find_char(f.buffer, '.') >= 0 && after != '.';
}

// The accepted characters up to their first zero, made a set once an edit
// so that a key tests one bit rather than walking the list.
void field_note_typeable() {
  FieldEditor& e = field_editor;
  for (uint8_t& bits : e.typeable) bits = 0;
  for (const char* c = e.accepted_chars; *c != 0; ++c) {
    const auto character = static_cast<uint8_t>(*c);
    e.typeable[character / 8] =
        static_cast<uint8_t>(e.typeable[character / 8] | 1 << character % 8);
  }
}

// key is a character, 1 to 255.
bool field_typeable(KeyCode key) {
  if ((field_editor.typeable[key / 8] >> key % 8 & 1) != 0) return true;
  return key == KeyTilde && field_editor.cursor_pos > 0;
}

bool field_is_exit_key(KeyCode key) {
  for (KeyCode k : field_editor.exit_keys) {
    if (k == 0) break;
    if (k == key) return true;
  }
  return false;
}

// Backspace with a character before the cursor: that character goes, the
// rest of the field moves left over it.
void field_backspace(const Field& f) {
  FieldEditor& e = field_editor;
  for (int16_t i = e.cursor_pos; i < f.width; ++i) f.buffer[i - 1] = f.buffer[i];
  f.buffer[f.width - 1] = fill_character();
  // cursor_pos = scroll + window_col > 0, so scroll is above 0 whenever the
  // cursor stands in the first shown column.
  if (e.window_col == 0)
    --e.scroll;
  else
    --e.window_col;
  --e.cursor_pos;
  if (e.text_len > 0) --e.text_len;
  // The cells from the cursor on moved; those before it only if the window did.
  field_redraw_from(f, e.window_col);
}

// Runs one command key other than a Backspace that deletes (above). Returns
// true when the key ends the edit; `result` then holds the key to hand back.
// Out of line, as are the start and the close, so that the lines a typed
// character runs hold only what it runs.
[[gnu::noinline]] bool field_command(const Field& f, KeyCode key, KeyCode& result) {
  FieldEditor& e = field_editor;
  result = key;

  if ((key == KeySpace && f.mode == NumberField) || key == KeyCtrlEnd) {
    field_clear_to_end(f);
    return false;
  }
  if (key == KeyEnter || key == KeyEsc || key == KeyCtrlQ || key == KeyF10) return true;
  if (key == KeyCtrlW) {
    result = KeyF10;
    return true;
  }
  if (e.nav_exit != 0 && (key == KeyTab || key == KeyShiftTab || key == KeyDown || key == KeyUp))
    return true;
  if (field_is_exit_key(key)) return true;

  if (key == KeyCtrlHome || key == KeyCtrlY) {
    e.cursor_pos = 0;
    e.window_col = 0;
    e.scroll = 0;
    field_clear_to_end(f);
    return false;
  }
  if (key == KeyRight && e.cursor_pos < e.text_len) {
    // The window follows before the next key is read, if the cursor left it.
    ++e.cursor_pos;
    ++e.window_col;
    return false;
  }
  if (key == KeyLeft) {
    if (e.cursor_pos > 0) {
      if (e.window_col == 0) {
        --e.scroll;
        field_redraw(f);
      } else {
        --e.window_col;
      }
      --e.cursor_pos;
    }
    return false;
  }
  if (key == KeyEnd) {
    if (e.cursor_pos == e.text_len && e.nav_exit != 0) return true;
    e.cursor_pos = e.text_len;
    if (e.text_len < e.visible_width) {
      e.window_col = e.text_len;
      e.scroll = 0;
    } else if (e.text_len < f.width) {
      // The first fill cell in the last shown column, ready for typing.
      e.window_col = static_cast<int16_t>(e.visible_width - 1);
      e.scroll = static_cast<int16_t>(e.text_len - e.visible_width + 1);
    } else {
      e.window_col = e.visible_width;
      e.scroll = static_cast<int16_t>(e.text_len - e.visible_width);
    }
    field_redraw(f);
    return false;
  }
  if (key == KeyHome) {
    if (e.cursor_pos == 0 && e.nav_exit != 0) return true;
    e.cursor_pos = 0;
    e.window_col = 0;
    e.scroll = 0;
    field_redraw(f);
    return false;
  }
  if (key == KeyIns) {
    e.insert_mode = e.insert_mode != 0 ? 0 : 1;
    field_set_typing_shape();
    return false;
  }
  if (key == KeyDel) {
    // With the cursor beside a full field there is nothing under it to delete.
    if (e.cursor_pos < f.width) {
      for (int16_t i = static_cast<int16_t>(e.cursor_pos + 1); i < f.width; ++i)
        f.buffer[i - 1] = f.buffer[i];
      f.buffer[f.width - 1] = fill_character();
    }
    if (e.cursor_pos < e.text_len) --e.text_len;
    field_redraw(f);
    return false;
  }
  error_beep();
  return false;
}

[[gnu::noinline]] void field_start(const Field& f) {
  FieldEditor& e = field_editor;
  set_cursor_shape(Underline);
  e.scroll = 0;
  e.text_len = 0;
  e.window_col = 0;
  e.cursor_pos = 0;
  e.insert_mode = 0;
  // The set of typeable characters ends at a zero inside the option buffer,
  // whatever the caller copied into it.
  e.accepted_chars[std::size(e.accepted_chars) - 1] = 0;
  field_note_typeable();

  if (f.mode == NumberField) {
    int16_t first = 0;
    while (first < f.width && f.buffer[first] == ' ') ++first;
    if (first > 0 && first < f.width) {
      int16_t to = 0;
      for (int16_t from = first; from < f.width; ++from) f.buffer[to++] = f.buffer[from];
      while (to < f.width) f.buffer[to++] = ' ';
    }
  }

  // A negative room is as meaningless as none: both show the whole field.
  if (e.visible_width <= 0 || e.visible_width > f.width) e.visible_width = f.width;
  if (field_scrolls(f)) field_put_marker(f, '+', plus_attribute());

  int16_t i = static_cast<int16_t>(f.width - 1);
  if (f.buffer[i] == ' ') {
    while (i >= 0 && f.buffer[i] == ' ') f.buffer[i--] = fill_character();
    e.text_len = static_cast<int16_t>(i + 1);
  } else {
    e.text_len = f.width;
  }
  f.buffer[f.width] = 0;

  field_redraw(f);
  set_cursor_pos(f.row, f.column);
}

[[gnu::noinline]] void field_close(const Field& f) {
  const FieldEditor& e = field_editor;
  set_cursor_shape(Hidden);
  if (field_scrolls(f)) field_put_marker(f, ' ', f.final_attribute);

  if (f.mode == NumberField) {
    if (e.text_len < f.width) {
      const int16_t shift = static_cast<int16_t>(f.width - e.text_len);
      for (int16_t i = static_cast<int16_t>(e.text_len - 1); i >= 0; --i)
        f.buffer[i + shift] = f.buffer[i];
      for (int16_t i = 0; i < shift; ++i) f.buffer[i] = ' ';
    }
  } else {
    for (int16_t i = e.text_len; i < f.width; ++i) f.buffer[i] = ' ';
  }
  f.buffer[f.width] = 0;

  put_text_n(f.row, f.column, f.buffer, f.final_attribute, e.visible_width);
  field_editor.visible_width = 0;
  field_editor.nav_exit = 0;
}

// The cursor has passed the last cell: it waits beside the field, where no
// character can be typed, until a command moves it back or ends the edit.
[[gnu::cold]] KeyCode field_read_beside(const Field& f) {
  const int16_t beside = static_cast<int16_t>(f.column + field_editor.visible_width);
  set_cursor_shape(TopBar);
  if (field_scrolls(f)) field_put_marker(f, ' ', f.final_attribute);
  set_cursor_pos(f.row, beside);
  const KeyCode key = wait_key();
  if (field_scrolls(f)) field_put_marker(f, '+', plus_attribute());
  field_set_typing_shape();
  return key;
}

KeyCode field_read_inside(const Field& f) {
  FieldEditor& e = field_editor;
  if (e.window_col == e.visible_width) [[unlikely]] {
    --e.window_col;
    ++e.scroll;
    field_redraw(f);
  }
  set_cursor_pos(f.row, static_cast<int16_t>(f.column + e.window_col));
  return wait_key();
}

// Every caller passes a field of its own; this is a fault in the program.
[[noreturn, gnu::cold]] void no_field(int16_t width) {
  std::fprintf(stderr, "edit_field: no field to edit (width %d)\n", width);
  std::abort();
}

}  // namespace

KeyCode edit_field(int16_t mode, int16_t row, int16_t column, char* buffer, int16_t width,
                   TextAttribute final_attribute) {
  if (buffer == nullptr || width < 1) [[unlikely]]
    no_field(width);
  const Field f{mode, row, column, buffer, width, final_attribute, field_is_exit_key(KeyBackspace)};
  field_start(f);

  for (;;) {
    KeyCode key;
    if (field_editor.cursor_pos >= width) [[unlikely]] {
      key = field_read_beside(f);
    } else {
      key = field_read_inside(f);
      if (key > 0 && key < 256) [[likely]] {
        if (field_point_refused(f, key)) [[unlikely]] {
          error_beep();
          continue;
        }
        if (field_typeable(key)) {
          field_type(f, static_cast<char>(key));
          continue;
        }
      }
    }
    // Backspace has no other meaning unless the caller made it an ending key.
    if (key == KeyBackspace && field_editor.cursor_pos > 0 && !f.backspace_ends) {
      field_backspace(f);
      continue;
    }
    KeyCode result = key;
    if (field_command(f, key, result)) {
      field_close(f);
      return result;
    }
  }
}
