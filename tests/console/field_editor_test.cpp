// Tests of the field editor on the scripted PC: keys in; the buffer, the
// returned key, the tones, and the field's cells and cursor as they stood
// each time the editor waited for a key.
#include "console/field_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "profile/profile.h"
#include "scripted/scripted.h"
#include "support/power_on.h"

namespace {

namespace sp = pc::scripted;

constexpr int field_row = 5;
// The PC timer's clock divided by the pitch, cut to a whole number: 1704 here and 2982 for 400 Hz.
// Tones are compared by divisor, so the rounding has to agree exactly with the editor's.
constexpr uint16_t divisor_700_hz = 1193180 / 700;
constexpr uint16_t divisor_400_hz = 1193180 / 400;

// The field's row and the cursor at the moment the editor asked for a key.
struct Snapshot {
  std::string text;   // the 80 characters of the field's row
  std::string attrs;  // their 80 attributes
  pc::CursorState cursor;
};

// What the field's row and the cursor looked like each time the program
// took a key; `before_key` may change the profile there.
struct KeyProbe {
  std::vector<Snapshot> seen;
  // Called with the index of the snapshot just taken, counted from 0; may be empty.
  std::function<void(size_t)> before_key;

  // The snapshot is stored before before_key runs, so a change made for index n shows at the
  // earliest in snapshot n + 1.
  void look() {
    Snapshot s{sp::row_text(field_row), "", pc::cursor()};
    for (int c = 0; c < pc::screen_columns; ++c)
      s.attrs += static_cast<char>(sp::attr_at(field_row, c));
    seen.push_back(s);
    if (before_key) before_key(seen.size() - 1);
  }
};

// The cursor shape that the scan lines of a colour monitor show.
int shape_of(const pc::CursorState& c) {
  // Tested first, because this bit hides the cursor whatever the scan lines say. A shape that
  // matches none of the four gives 0.
  if ((c.start_line & 0x20) != 0) return Hidden;
  if (c.start_line == 6 && c.end_line == 7) return Underline;
  if (c.start_line == 0 && c.end_line == 7) return Block;
  if (c.start_line == 1 && c.end_line == 2) return TopBar;
  return 0;
}

// The error tones sounded, as a count of 700-then-400 Hz pairs; -1 when any
// other tone sounded.
int error_beeps() {
  // The list is not cleared here, so a test with two edits gets the sum of both. The tones 700,
  // 400, 700, 400 count as 2, silence as 0, and an odd number of tones as -1.
  const auto& t = sp::tones();
  if (t.size() % 2 != 0) return -1;
  for (size_t i = 0; i < t.size(); i += 2)
    if (t[i].divisor != divisor_700_hz || t[i + 1].divisor != divisor_400_hz) return -1;
  return static_cast<int>(t.size() / 2);
}

std::string attr_run(TextAttribute a, size_t n) {
  return std::string(n, static_cast<char>(a));
}

void set_accepted(const char* chars) {
  // strncpy fills the rest of the copied range with zeros, so a short set such as "A" leaves
  // nothing behind of a longer one set before.
  std::strncpy(field_editor.accepted_chars, chars, sizeof field_editor.accepted_chars - 1);
}

constexpr const char* letters_only = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr const char* number_chars = "1234567890-";

// The fixture runs edit_field against scripted keys and checks the editor's state from inside, at
// each key it reads. Tests then compare the snapshots, the buffer and the tones. The checks depend
// on width_, column_ and buffer_, which must describe the field before the first key is read.
class FieldEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { restart(); }

  // A fresh PC, profile and editor, with the probe looking at every key.
  void restart() {
    // Kept apart from SetUp so that a test can start over in a loop. Options such as nav_exit or
    // exit_keys are set after this call, not before it.
    power_on();
    probe_ = std::make_unique<KeyProbe>();
    // The hook looks probe_ up at each key, so it records into the current probe. look() comes
    // first and may change the profile; the two checks after it compare positions and characters,
    // not colours.
    sp::set_key_hook([this] {
      probe_->look();
      check_edit_state();
      check_window_shown();
    });
    set_accepted(letters_only);
  }

  KeyCode edit(int16_t mode, const std::string& initial, std::initializer_list<int> keys,
               int16_t column = 10, TextAttribute final_attribute = 15) {
    // The buffer is filled with 'X' so that a write past the field's zero byte can be noticed. The
    // field is as wide as the initial text, so "AB   " means a width of 5 with two characters in
    // it.
    std::memset(buffer_, 'X', sizeof buffer_);
    std::memcpy(buffer_, initial.data(), initial.size());
    buffer_[initial.size()] = 0;
    width_ = static_cast<int16_t>(initial.size());
    column_ = column;
    // These keys queue up behind those a test has pushed already, which lets a long text go in
    // first through push_text. The last one has to end the edit.
    sp::push_keys(keys);
    const KeyCode key = edit_field(mode, field_row, column, buffer_, width_, final_attribute);
    check_edit_state();
    return key;
  }

  // After every command, when the next key is read and when the edit has
  // ended: the cursor within the text, the text within the field, and the
  // cursor where the window says it is.
  void check_edit_state() const {
    const FieldEditor& e = field_editor;
    EXPECT_LE(0, e.cursor_pos);
    EXPECT_LE(e.cursor_pos, e.text_len);
    EXPECT_LE(e.text_len, width_) << "the text is longer than its field";
    // The window shows the buffer from scroll on, and window_col is the cursor's place in it. With
    // 50 characters in 36 columns, End gives 50 = 15 + 35.
    EXPECT_EQ(e.cursor_pos, e.scroll + e.window_col);
  }

  // When a key is read: the screen shows the window onto the buffer as it
  // is now, whichever cells the keys before stored.
  void check_window_shown() const {
    const FieldEditor& e = field_editor;
    // The width comes from the editor, not from the test. A test may set -3 or 40 for a field of
    // 5, so the editor must have put the real width there before it reads its first key.
    const std::string shown = sp::row_text(field_row).substr(static_cast<size_t>(column_),
                                                             static_cast<size_t>(e.visible_width));
    // A direct comparison works because the buffer itself holds the fill characters during the
    // edit; the spaces come back at its end.
    EXPECT_EQ(shown, std::string(buffer_ + e.scroll, static_cast<size_t>(e.visible_width)))
        << "scroll " << e.scroll << ", cursor " << e.cursor_pos;
  }

  // Takes the field's full width rather than stopping at a zero, so a zero written inside the
  // field would show up in the comparison.
  std::string buffer() const { return std::string(buffer_, static_cast<size_t>(width_)); }
  const std::vector<Snapshot>& seen() const { return probe_->seen; }
  KeyProbe& probe() { return *probe_; }

  // Enough for a field as wide as the screen, 80 characters, its zero byte and one guard 'X'.
  char buffer_[82] = {};
  int16_t width_ = 0;
  int16_t column_ = 10;

 private:
  std::unique_ptr<KeyProbe> probe_;
};

TEST_F(FieldEditorTest, TextFieldShowsFillCellsAndGivesBackSpaces) {
  EXPECT_EQ(edit(TextField, "AB   ", {KeyEnter}), KeyEnter);

  ASSERT_EQ(seen().size(), 1u);
  const Snapshot& s = seen()[0];
  // The trailing spaces are not text: they appear as fill, and text_len is 2. The same cells are
  // spaces again, in the final attribute 15, once Enter has ended the edit.
  EXPECT_EQ(s.text.substr(10, 5), "AB___");
  EXPECT_EQ(s.attrs.substr(10, 5), attr_run(0x0E, 5));
  EXPECT_EQ(s.text[15], ' ');  // no marker: the field is shown whole
  EXPECT_EQ(s.cursor.row, field_row);
  EXPECT_EQ(s.cursor.column, 10);
  EXPECT_EQ(shape_of(s.cursor), Underline);
  EXPECT_EQ(field_editor.text_len, 2);

  EXPECT_EQ(buffer(), "AB   ");
  EXPECT_EQ(buffer_[5], 0);
  EXPECT_EQ(sp::text_at(field_row, 10, 5), "AB   ");
  EXPECT_EQ(sp::attr_at(field_row, 10), 15);
  EXPECT_EQ(sp::attr_at(field_row, 14), 15);
  EXPECT_EQ(shape_of(pc::cursor()), Hidden);
  EXPECT_EQ(error_beeps(), 0);
}

TEST_F(FieldEditorTest, NumberFieldIsEditedLeftAlignedAndLeftRightAligned) {
  set_accepted(number_chars);
  EXPECT_EQ(edit(NumberField, "   42", {KeyEnter}), KeyEnter);
  // The leading spaces are taken off for editing and put back at the end: "   42" becomes "42___"
  // on the screen and "   42" again in the buffer.
  EXPECT_EQ(seen()[0].text.substr(10, 5), "42___");
  EXPECT_EQ(field_editor.text_len, 2);
  EXPECT_EQ(buffer(), "   42");
  EXPECT_EQ(sp::text_at(field_row, 10, 5), "   42");
}

TEST_F(FieldEditorTest, FinalAttributeAndOptionsAfterTheEdit) {
  field_editor.exit_keys[0] = KeyPgDn;
  field_editor.nav_exit = 1;
  field_editor.visible_width = 40;  // above the width: the whole field
  EXPECT_EQ(edit(TextField, "AB   ", {KeyEnd, 'C', KeyEnter}, 10, 0x70), KeyEnter);
  EXPECT_EQ(seen()[0].text[15], ' ');
  EXPECT_EQ(sp::text_at(field_row, 10, 6), "ABC   ");
  EXPECT_EQ(sp::attr_at(field_row, 10), 0x70);
  EXPECT_EQ(sp::attr_at(field_row, 14), 0x70);
  EXPECT_EQ(sp::attr_at(field_row, 15), 7);  // the cell beside it is untouched
  // The room and nav_exit hold for one edit and are back at 0 afterwards, so a caller sets them
  // before each edit. The exit keys and the accepted characters stay until they are changed.
  EXPECT_EQ(field_editor.visible_width, 0);
  EXPECT_EQ(field_editor.nav_exit, 0);
  EXPECT_EQ(field_editor.exit_keys[0], KeyPgDn);
  EXPECT_STREQ(field_editor.accepted_chars, letters_only);
}

// One edit per row: the keys, the key that ended it, the buffer it left and
// how many error tones it sounded.
struct EditCase {
  const char* name;
  int16_t mode;
  const char* initial;  // its length is the field's width
  const char* accepted;
  // With 1, Tab, Shift-Tab, Up and Down end the edit, and so do Home and End when the cursor is
  // there already. With 0, Tab and Up are refused with a tone, while Home at the start does
  // nothing and is silent.
  int16_t nav_exit;
  std::vector<int> keys;
  // Keys without a character are 256 plus the PC's scan code: F10 is 256 + 68 = 324, Home 256 + 71
  // = 327. Enter, Esc and Tab keep their ASCII codes 13, 27 and 9.
  KeyCode result;
  // Compared over the full width. In "space clears a number field", "  123" is edited as "123__";
  // Right moves onto the 2, the space clears from there on, and the remaining "1" comes back as "
  // 1".
  const char* after;
  int beeps;
};

// clang-format off
const EditCase edit_cases[] = {
    // name, mode, initial, accepted, nav_exit, keys, result, buffer after, beeps
    {"overwrite", TextField, "ABCDE", letters_only, 0, {KeyRight, 'x', KeyEnter}, 13, "AxCDE", 0},
    {"insert drops the last cell", TextField, "ABCDE", letters_only, 0, {KeyIns, KeyRight, KeyRight, 'X', KeyEnter}, 13, "ABXCD", 0},
    {"insert into short text", TextField, "AB   ", letters_only, 0, {KeyIns, 'X', KeyEnter}, 13, "XAB  ", 0},
    {"insert into the last cell of a full field", TextField, "ABCDE", letters_only, 0, {KeyIns, KeyEnd, KeyLeft, 'X', KeyEnter}, 13, "ABCDX", 0},
    {"Ins twice is overwrite again", TextField, "ABCDE", letters_only, 0, {KeyIns, KeyIns, 'X', KeyEnter}, 13, "XBCDE", 0},
    {"sixth character refused", TextField, "     ", letters_only, 0, {'A', 'B', 'C', 'D', 'E', 'F', KeyEnter}, 13, "ABCDE", 1},
    {"Esc keeps what was typed", TextField, "     ", letters_only, 0, {'H', 'I', KeyEsc}, 27, "HI   ", 0},
    {"Ctrl-Q", TextField, "AB   ", letters_only, 0, {KeyCtrlQ}, 17, "AB   ", 0},
    {"F10", TextField, "AB   ", letters_only, 0, {KeyF10}, 324, "AB   ", 0},
    {"Ctrl-W is reported as F10", TextField, "AB   ", letters_only, 0, {KeyCtrlW}, 324, "AB   ", 0},
    {"letter not accepted", TextField, "AB   ", "XYZ", 0, {'A', KeyEnter}, 13, "AB   ", 1},
    {"character above 127 typed where accepted", TextField, "AB   ", "AB\xFE", 0, {KeyEnd, 0xFE, KeyEnter}, 13, "AB\xFE  ", 0},
    {"character 128 above an accepted one refused", TextField, "AB   ", "AB", 0, {KeyEnd, 'A' + 128, KeyEnter}, 13, "AB   ", 1},
    {"character 128 below an accepted one refused", TextField, "AB   ", "B\xC1", 0, {KeyEnd, 'A', KeyEnter}, 13, "AB   ", 1},
    {"Ctrl-Break refused", TextField, "AB   ", letters_only, 0, {KeyCtrlBreak, KeyEnter}, 13, "AB   ", 1},
    {"space typed where accepted", TextField, "AB   ", "ABC ", 0, {KeyEnd, ' ', 'C', KeyEnter}, 13, "AB C ", 0},
    {"space refused where not accepted", TextField, "AB   ", letters_only, 0, {' ', KeyEnter}, 13, "AB   ", 1},
    {"space clears a number field", NumberField, "  123", number_chars, 0, {KeyRight, ' ', KeyEnter}, 13, "    1", 0},
    {"space typed in a number field that accepts it", NumberField, "     ", "12 ", 0, {'1', ' ', '2', KeyEnter}, 13, "  1 2", 0},
    {"number field of spaces stays spaces", NumberField, "     ", number_chars, 0, {KeyEnter}, 13, "     ", 0},
    {"full number field stays", NumberField, "12345", number_chars, 0, {KeyEnter}, 13, "12345", 0},
    {"number typed into a cleared field", NumberField, "  999", number_chars, 0, {KeyCtrlY, '7', KeyEnter}, 13, "    7", 0},
    {"tilde refused first", TextField, "     ", letters_only, 0, {'~', KeyEnter}, 13, "     ", 1},
    {"tilde refused at the start of a text", TextField, "AB   ", letters_only, 0, {'~', KeyEnter}, 13, "AB   ", 1},
    {"tilde typed after the start", TextField, "AB   ", letters_only, 0, {KeyRight, '~', 'C', KeyEnter}, 13, "A~C  ", 0},
    {"Del in the text", TextField, "ABCDE", letters_only, 0, {KeyRight, KeyDel, KeyEnter}, 13, "ACDE ", 0},
    {"Del after the text", TextField, "AB   ", letters_only, 0, {KeyEnd, KeyDel, KeyEnter}, 13, "AB   ", 0},
    {"Del beside a full field", TextField, "ABCDE", letters_only, 0, {KeyEnd, KeyDel, KeyEnter}, 13, "ABCDE", 0},
    {"Backspace in the text", TextField, "ABCDE", letters_only, 0, {KeyRight, KeyRight, KeyBackspace, KeyEnter}, 13, "ACDE ", 0},
    {"Backspace beside a full field", TextField, "ABCDE", letters_only, 0, {KeyEnd, KeyBackspace, KeyEnter}, 13, "ABCD ", 0},
    {"Backspace at the start beeps", TextField, "AB   ", letters_only, 0, {KeyBackspace, KeyEnter}, 13, "AB   ", 1},
    {"Right at the end of the text beeps", TextField, "AB   ", letters_only, 0, {KeyRight, KeyRight, KeyRight, KeyEnter}, 13, "AB   ", 1},
    {"Left at the start is silent", TextField, "AB   ", letters_only, 0, {KeyLeft, KeyEnter}, 13, "AB   ", 0},
    {"Ctrl-End clears to the end", TextField, "ABCDE", letters_only, 0, {KeyRight, KeyRight, KeyCtrlEnd, KeyEnter}, 13, "AB   ", 0},
    {"Ctrl-Home empties the field", TextField, "ABCDE", letters_only, 0, {KeyRight, KeyCtrlHome, 'Z', KeyEnter}, 13, "Z    ", 0},
    {"Ctrl-Y empties the field", TextField, "ABCDE", letters_only, 0, {KeyEnd, KeyCtrlY, 'Z', KeyEnter}, 13, "Z    ", 0},
    {"Home moves to the start", TextField, "AB   ", letters_only, 1, {KeyRight, KeyHome, 'X', KeyEnter}, 13, "XB   ", 0},
    {"Home at the start ends", TextField, "AB   ", letters_only, 1, {KeyHome}, 327, "AB   ", 0},
    {"Home at the start without nav_exit", TextField, "AB   ", letters_only, 0, {KeyHome, 'X', KeyEnter}, 13, "XB   ", 0},
    {"End moves to the end", TextField, "AB   ", letters_only, 1, {KeyEnd, 'C', KeyEnter}, 13, "ABC  ", 0},
    {"End at the end ends", TextField, "AB   ", letters_only, 1, {KeyEnd, KeyEnd}, 335, "AB   ", 0},
    {"End in an empty field ends", TextField, "     ", letters_only, 1, {KeyEnd}, 335, "     ", 0},
    {"End beside a full field ends", TextField, "ABCDE", letters_only, 1, {KeyEnd, KeyEnd}, 335, "ABCDE", 0},
    {"Tab", TextField, "AB   ", letters_only, 1, {KeyTab}, 9, "AB   ", 0},
    {"Shift-Tab", TextField, "AB   ", letters_only, 1, {KeyShiftTab}, 271, "AB   ", 0},
    {"Down", TextField, "AB   ", letters_only, 1, {KeyDown}, 336, "AB   ", 0},
    {"Up", TextField, "AB   ", letters_only, 1, {KeyUp}, 328, "AB   ", 0},
    {"Tab and Up without nav_exit beep", TextField, "AB   ", letters_only, 0, {KeyTab, KeyUp, KeyEnter}, 13, "AB   ", 2},
    {"Tab beside a full field", TextField, "ABCDE", letters_only, 1, {KeyEnd, KeyTab}, 9, "ABCDE", 0},
    {"one-cell field", TextField, " ", letters_only, 1, {'d', 'e', KeyEnter}, 13, "d", 1},
    {"PgDn without exit keys beeps", TextField, "AB   ", letters_only, 1, {KeyPgDn, KeyEnter}, 13, "AB   ", 1},
    // The point: refused when the field holds one, unless the cell after
    // the cursor holds a point.
    {"first point typed", NumberField, " 12  ", "1234567890-.", 0, {KeyEnd, '.', '5', KeyEnter}, 13, " 12.5", 0},
    {"second point refused", NumberField, "  1.5", "1234567890-.", 0, {KeyEnd, '.', KeyEnter}, 13, "  1.5", 1},
    {"second point refused before a digit", NumberField, " 1.25", "1234567890-.", 0, {KeyRight, KeyRight, '.', KeyEnter}, 13, " 1.25", 1},
    {"point typed before a point", NumberField, "  1.5", "1234567890-.", 0, {'.', KeyEnter}, 13, "  ..5", 0},
    {"point refused beside a full field", NumberField, "12345", "1234567890-.", 0, {KeyEnd, '.', KeyEnter}, 13, "12345", 1},
    {"second point in a text field", TextField, "1.5  ", "1234567890.", 0, {KeyEnd, '.', KeyEnter}, 13, "1.5. ", 0},
};
// clang-format on

TEST_F(FieldEditorTest, EditsFromTheTable) {
  for (const EditCase& c : edit_cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a fresh machine: tones add up over edits, and a row's accepted characters
    // would otherwise carry over.
    restart();
    set_accepted(c.accepted);
    field_editor.nav_exit = c.nav_exit;
    // The setup of edit() is repeated here, since a row holds its keys in a vector and edit()
    // takes an initializer list.
    for (int k : c.keys) sp::push_key(k);
    std::memset(buffer_, 'X', sizeof buffer_);
    const size_t width = std::strlen(c.initial);
    // The count includes the terminating zero; the byte after it keeps its 'X' and is the guard
    // checked below.
    std::memcpy(buffer_, c.initial, width + 1);
    width_ = static_cast<int16_t>(width);
    column_ = 10;
    EXPECT_EQ(edit_field(c.mode, field_row, column_, buffer_, width_, 15), c.result);
    check_edit_state();
    EXPECT_EQ(buffer(), c.after);
    EXPECT_EQ(buffer_[width], 0);
    EXPECT_EQ(buffer_[width + 1], 'X');  // nothing written past the zero byte
    EXPECT_EQ(error_beeps(), c.beeps);
    // A key left over means that the edit ended sooner than the row says, even when the result and
    // the buffer happen to match.
    EXPECT_EQ(sp::keys_left(), 0u);
  }
}

TEST_F(FieldEditorTest, NegativeRoomShowsTheWholeField) {
  field_editor.visible_width = -3;
  EXPECT_EQ(edit(TextField, "AB   ", {KeyEnd, 'C', 'D', 'E', KeyEnter}), KeyEnter);
  // One snapshot for each key read, taken before the key acts: index 0 shows the untouched field,
  // index 4 the field after 'E', when Enter is about to be read.
  ASSERT_EQ(seen().size(), 5u);
  EXPECT_EQ(seen()[0].text.substr(10, 6), "AB___ ");
  EXPECT_EQ(seen()[4].text.substr(10, 6), "ABCDE ");
  // Column 10 plus 5 characters: the cursor waits in the cell beside the full field.
  EXPECT_EQ(seen()[4].cursor.column, 15);
  EXPECT_EQ(sp::text_at(field_row, 10, 5), "ABCDE");
}

TEST_F(FieldEditorTest, ExitKeysEndTheEdit) {
  field_editor.exit_keys[0] = KeyPgDn;
  field_editor.exit_keys[1] = KeyPgUp;
  // The exit key ends the edit as Enter does: the 'C' typed before it stays in the buffer. The
  // second edit sets no keys again and relies on the two slots keeping their values.
  EXPECT_EQ(edit(TextField, "AB   ", {KeyEnd, 'C', KeyPgDn}), KeyPgDn);
  EXPECT_EQ(buffer(), "ABC  ");
  EXPECT_EQ(edit(TextField, "AB   ", {KeyPgUp}), KeyPgUp);
  EXPECT_EQ(error_beeps(), 0);
}

TEST_F(FieldEditorTest, BackspaceMadeAnEndingKeyEndsTheEditAndDeletesNothing) {
  field_editor.exit_keys[0] = KeyPgDn;
  // Exit keys are matched before the editing commands, so Backspace loses its usual meaning while
  // it is listed. Clearing the slot to 0 gives it back, and the same keys then delete the 'B'.
  field_editor.exit_keys[1] = KeyBackspace;
  EXPECT_EQ(edit(TextField, "AB   ", {KeyEnd, KeyBackspace}), KeyBackspace);
  EXPECT_EQ(buffer(), "AB   ");
  field_editor.exit_keys[1] = 0;
  EXPECT_EQ(edit(TextField, "AB   ", {KeyEnd, KeyBackspace, KeyEnter}), KeyEnter);
  EXPECT_EQ(buffer(), "A    ");
}

// The set of typeable characters belongs to the edit it was given for.
TEST_F(FieldEditorTest, TheAcceptedCharactersOfEachEditAreItsOwn) {
  set_accepted("XYZ");
  // 'A' is refused with one tone and 'X' is typed. With the set "A" the same keys turn out the
  // other way round, and the count of 2 further down covers both edits.
  EXPECT_EQ(edit(TextField, "     ", {'A', 'X', KeyEnter}), KeyEnter);
  EXPECT_EQ(buffer(), "X    ");
  EXPECT_EQ(error_beeps(), 1);
  set_accepted("A");
  EXPECT_EQ(edit(TextField, "     ", {'A', 'X', KeyEnter}), KeyEnter);
  EXPECT_EQ(buffer(), "A    ");
  EXPECT_EQ(error_beeps(), 2);
}

TEST_F(FieldEditorTest, FullFieldWaitsBesideItUntilMovedBack) {
  EXPECT_EQ(edit(TextField, "     ", {'A', 'B', 'C', 'D', 'E', 'F', KeyLeft, KeyEnter}), KeyEnter);
  ASSERT_EQ(seen().size(), 8u);
  // Snapshot i stands before character i is typed, so the cursor has moved i cells from column 10.
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen()[i].cursor.column, 10 + i);
    EXPECT_EQ(shape_of(seen()[i].cursor), Underline);
  }
  for (size_t i : {5u, 6u}) {  // waiting for "F", and after it was refused
    SCOPED_TRACE(i);
    EXPECT_EQ(seen()[i].text.substr(10, 6), "ABCDE ");
    EXPECT_EQ(seen()[i].cursor.column, 15);
    EXPECT_EQ(shape_of(seen()[i].cursor), TopBar);
  }
  // Left from beside the field lands on its last cell, 14, and the normal cursor shape returns.
  EXPECT_EQ(seen()[7].cursor.column, 14);
  EXPECT_EQ(shape_of(seen()[7].cursor), Underline);
  EXPECT_EQ(error_beeps(), 1);
  EXPECT_EQ(buffer(), "ABCDE");
}

TEST_F(FieldEditorTest, InsertModeShowsTheBlockCursorAlsoAfterAFullField) {
  // Five keys, five shapes: Ins turns the underline into a block, End puts the cursor beside the
  // full field, where the top bar replaces even the block, Left brings the block back on the last
  // cell, and the second Ins ends insert mode.
  EXPECT_EQ(edit(TextField, "ABCDE", {KeyIns, KeyEnd, KeyLeft, KeyIns, KeyEnter}), KeyEnter);
  ASSERT_EQ(seen().size(), 5u);
  EXPECT_EQ(shape_of(seen()[0].cursor), Underline);
  EXPECT_EQ(shape_of(seen()[1].cursor), Block);
  EXPECT_EQ(shape_of(seen()[2].cursor), TopBar);
  EXPECT_EQ(seen()[2].cursor.column, 15);
  EXPECT_EQ(shape_of(seen()[3].cursor), Block);
  EXPECT_EQ(seen()[3].cursor.column, 14);
  EXPECT_EQ(shape_of(seen()[4].cursor), Underline);
}

// The characters 0 to 49 of the long texts below, distinct and typeable.
std::string long_text(size_t n) {
  std::string s;
  // The letters repeat from the 53rd character on, so a longer text could no longer prove which
  // part of it a window shows.
  for (size_t i = 0; i < n; ++i) s += letters_only[i % 52];
  return s;
}

TEST_F(FieldEditorTest, WideFieldScrollsInsideItsRoom) {
  profile.color_input = 0x1E;
  profile.color_plus = 0x4F;
  // From column 43 the room takes the cells 43 to 78, and the '+' for a field wider than its room
  // goes into cell 79, the last of the row.
  field_editor.visible_width = 36;
  const std::string text = long_text(50);
  sp::push_text(text.c_str());
  sp::push_keys({KeyHome, KeyEnd, KeyCtrlHome});
  // 50 typed, then Home, End and Ctrl-Home; the snapshots before each.
  EXPECT_EQ(edit(TextField, std::string(64, ' '), {KeyEsc}, 43), KeyEsc);
  // 50 characters, Home, End, Ctrl-Home and the closing Esc make 54 keys. Snapshot n is therefore
  // the state after n keys.
  ASSERT_EQ(seen().size(), 54u);

  const Snapshot& first = seen()[0];
  EXPECT_EQ(first.text.substr(43, 36), std::string(36, '_'));
  EXPECT_EQ(first.attrs.substr(43, 36), attr_run(0x1E, 36));
  EXPECT_EQ(first.text[79], '+');
  EXPECT_EQ(first.attrs[79], 0x4F);

  for (size_t typed : {35u, 36u, 37u, 50u}) {
    SCOPED_TRACE(typed);
    const Snapshot& s = seen()[typed];
    // The window starts to move when the cursor would leave the 36th column: 35 typed gives scroll
    // 0, 36 gives 1 and 50 gives 15. In all four cases the cursor stands in column 78.
    const size_t scroll = typed < 36 ? 0 : typed - 35;
    // The 64 fill characters only lengthen the text, so that 36 cells can be cut from it wherever
    // the window starts.
    const std::string shown = (text.substr(0, typed) + std::string(64, '_')).substr(scroll, 36);
    EXPECT_EQ(s.text.substr(43, 36), shown);
    EXPECT_EQ(s.cursor.column, 43 + typed - scroll);
    EXPECT_EQ(s.text[79], '+');
  }

  const Snapshot& home = seen()[51];
  EXPECT_EQ(home.text.substr(43, 36), text.substr(0, 36));
  EXPECT_EQ(home.cursor.column, 43);

  // End shows positions 15 to 50; the last is the first fill cell, under the
  // cursor in the last shown column.
  const Snapshot& end = seen()[52];
  EXPECT_EQ(end.text.substr(43, 36), text.substr(15, 35) + "_");
  EXPECT_EQ(end.cursor.column, 78);

  const Snapshot& cleared = seen()[53];
  EXPECT_EQ(cleared.text.substr(43, 36), std::string(36, '_'));
  EXPECT_EQ(cleared.cursor.column, 43);
  EXPECT_EQ(cleared.text[79], '+');

  EXPECT_EQ(buffer(), std::string(64, ' '));
  // One cell more than the room: the marker's cell is wiped too when the edit ends.
  EXPECT_EQ(sp::text_at(field_row, 43, 37), std::string(37, ' '));
  EXPECT_EQ(sp::attr_at(field_row, 79), 15);
  EXPECT_EQ(field_editor.visible_width, 0);
}

TEST_F(FieldEditorTest, WideFieldShowsItsFirstPartInTheFinalAttribute) {
  field_editor.visible_width = 36;
  const std::string text = long_text(50);
  sp::push_text(text.c_str());
  EXPECT_EQ(edit(TextField, std::string(64, ' '), {KeyEsc}, 43), KeyEsc);
  EXPECT_EQ(buffer(), text + std::string(14, ' '));
  // The window was scrolled by 15 when Esc came, yet the finished field is drawn from its first
  // character. The buffer keeps all 50 characters and 14 spaces.
  EXPECT_EQ(sp::text_at(field_row, 43, 37), text.substr(0, 36) + " ");
  EXPECT_EQ(sp::attr_at(field_row, 43), 15);
  EXPECT_EQ(sp::attr_at(field_row, 78), 15);
  EXPECT_EQ(sp::attr_at(field_row, 79), 15);
}

TEST_F(FieldEditorTest, FullWideFieldHidesTheMarkerWhileTheCursorIsBesideIt) {
  profile.color_plus = 0x4F;
  field_editor.visible_width = 36;
  const std::string text = long_text(40);
  sp::push_text(text.c_str());
  EXPECT_EQ(edit(TextField, std::string(40, ' '), {KeyLeft, KeyHome, KeyEnd, KeyEnter}, 43),
            KeyEnter);
  ASSERT_EQ(seen().size(), 44u);

  const Snapshot& full = seen()[40];
  // With 40 characters typed the cursor is past the last one, and the window shows positions 4 to
  // 39. The cursor then needs column 79, the marker's own cell, which is why that cell is blank in
  // the final attribute.
  EXPECT_EQ(full.text.substr(43, 36), text.substr(4, 36));
  EXPECT_EQ(full.text[79], ' ');
  EXPECT_EQ(full.attrs[79], 15);
  EXPECT_EQ(full.cursor.column, 79);
  EXPECT_EQ(shape_of(full.cursor), TopBar);

  const Snapshot& back = seen()[41];
  // The window still reaches the end of the field here, so the '+' means that the field is wider
  // than its room, not that text is hidden on the right.
  EXPECT_EQ(back.text[79], '+');
  EXPECT_EQ(back.attrs[79], 0x4F);
  EXPECT_EQ(back.cursor.column, 78);
  EXPECT_EQ(shape_of(back.cursor), Underline);

  // End on a full text puts the cursor beside the field again.
  const Snapshot& end = seen()[43];
  EXPECT_EQ(end.text.substr(43, 36), text.substr(4, 36));
  EXPECT_EQ(end.cursor.column, 79);
  EXPECT_EQ(shape_of(end.cursor), TopBar);
  EXPECT_EQ(buffer(), text);
}

TEST_F(FieldEditorTest, BackspaceAndLeftScrollTheWindowBack) {
  // End puts the cursor at position 8, after the H, and the window at 5. Three Lefts move the
  // cursor to the F in the first column without scrolling; the fourth has to scroll to 4.
  field_editor.visible_width = 4;
  // "ABCDEFGH" in a field of 10 shown in 4 columns: End shows "FGH_".
  EXPECT_EQ(edit(TextField, "ABCDEFGH  ",
                 {KeyEnd, KeyLeft, KeyLeft, KeyLeft, KeyLeft, KeyBackspace, KeyEnter}),
            KeyEnter);
  ASSERT_EQ(seen().size(), 7u);
  EXPECT_EQ(seen()[1].text.substr(10, 5), "FGH_+");
  EXPECT_EQ(seen()[1].cursor.column, 13);
  EXPECT_EQ(seen()[4].text.substr(10, 4), "FGH_");  // cursor on F, first column
  EXPECT_EQ(seen()[4].cursor.column, 10);
  EXPECT_EQ(seen()[5].text.substr(10, 4), "EFGH");  // Left scrolled by one
  EXPECT_EQ(seen()[5].cursor.column, 10);
  // The cells look the same as before, but the state differs: Backspace removed position 3, so the
  // E moved there from 4, and the cursor and scroll both went from 4 to 3.
  EXPECT_EQ(seen()[6].text.substr(10, 4), "EFGH");  // D went, the window with it
  EXPECT_EQ(seen()[6].cursor.column, 10);
  EXPECT_EQ(buffer(), "ABCEFGH   ");
  EXPECT_EQ(error_beeps(), 0);
}

TEST_F(FieldEditorTest, FillCharacterAndColoursAreReadAtEveryUse) {
  profile.pad_char = 254;  // the square
  probe().before_key = [](size_t n) {
    // Index 1 is the wait after Right, so the change is in force when Ctrl-End is handled. That
    // command fills from the B on with '*' and redraws the whole field, the A included, in the new
    // colour.
    if (n == 1) {
      profile.pad_char = '*';
      profile.color_input = 0x2F;
    }
  };
  EXPECT_EQ(edit(TextField, "AB   ", {KeyRight, KeyCtrlEnd, KeyEnter}), KeyEnter);
  ASSERT_EQ(seen().size(), 3u);
  EXPECT_EQ(seen()[0].text.substr(10, 5), "AB\xFE\xFE\xFE");
  EXPECT_EQ(seen()[0].attrs.substr(10, 5), attr_run(0x0E, 5));
  EXPECT_EQ(seen()[2].text.substr(10, 5), "A****");
  EXPECT_EQ(seen()[2].attrs.substr(10, 5), attr_run(0x2F, 5));
  // The fill typed over the old one is still recognised at the end and given back as spaces,
  // although it is not the character the edit began with.
  EXPECT_EQ(buffer(), "A    ");
}

TEST_F(FieldEditorTest, RefusedKeysAreSilentWithSoundOff) {
  profile.sound = 0;
  // Both keys are ones that sound a tone otherwise: '1' is not among the accepted letters, and
  // Backspace has nothing to delete at the start.
  EXPECT_EQ(edit(TextField, "AB   ", {'1', KeyBackspace, KeyEnter}), KeyEnter);
  EXPECT_TRUE(sp::tones().empty());
}

}  // namespace
