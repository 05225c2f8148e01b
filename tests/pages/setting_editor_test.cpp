// Changing one setting on the scripted PC: keys in, then the profile field,
// the value text, the cells on the page and the blips out. A key-time hook
// looks at the screen and the profile while a change is still going on.
#include "pages/setting_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/field_editor.h"
#include "console/keyboard.h"
#include "pages/page_loop.h"
#include "pc/backend.h"
#include "pc/pc.h"
#include "profile/profile.h"
#include "scripted/scripted.h"
#include "settings/catalogue.h"
#include "settings/setting_rules.h"
#include "settings/value_texts.h"
#include "support/power_on.h"

namespace {

namespace sp = pc::scripted;

// The timer counts at 1193180 Hz, so a 500 Hz tone has the divisor 2386 after integer division.
// Tones are recognised by this exact number.
constexpr uint16_t blip_divisor = 1193180 / 500;
constexpr int16_t value_column = 43;

// A fresh run: built-in profile, changed by setup, and the value texts
// built from it as start-up does.
void fresh(void (*setup)() = nullptr) {
  // The setup function changes the profile after power_on and before build_value_texts; run later,
  // its changes would be missing from the value texts that the editor starts with.
  power_on();
  field_editor.exit_keys[0] = KeyPgDn;
  field_editor.exit_keys[1] = KeyPgUp;
  if (setup != nullptr) setup();
  build_value_texts();
}

// Walks to the screen whose range holds the setting and counts from row 1 below the title. Setting
// 35 lies on screen 2, which starts at 34, so it gets row 2. The setting must be in the catalogue,
// or the loop would run past the table's end.
int16_t row_of(int16_t setting) {
  int16_t screen = 0;
  while (screen_first[screen + 1] <= setting) ++screen;
  return static_cast<int16_t>(setting - screen_first[screen] + 1);
}

// No page is drawn first, so the cells these tests look at are written by the edit itself. All
// keys, the ending one included, must be queued before the call.
KeyCode edit(int16_t setting) {
  return edit_setting(row_of(setting), value_column, setting, page_keys);
}

// Counts only tones with the blip's divisor; a tone of any other pitch is left out and would not
// fail a test that expects 0.
int blips() {
  int n = 0;
  for (const auto& t : sp::tones()) n += t.divisor == blip_divisor ? 1 : 0;
  return n;
}

std::string value_text(int16_t setting) {
  return catalogue[setting].value_text;
}

// Reads cells from the screen, not the catalogue, so a text that was stored but never drawn back
// is noticed.
std::string shown(int16_t setting, int count) {
  return sp::text_at(row_of(setting), value_column, count);
}

// Takes plain ints so that one list can mix characters such as 'd' with key codes such as
// KeyEnter.
void push_all(const std::vector<int>& keys) {
  for (int k : keys) sp::push_key(k);
}

// ---------------------------------------------------------------- numbers

struct NumberCase {
  int16_t setting;
  // Null means the built-in profile. The limits of some settings come from other profile fields,
  // and this is where a case sets those fields.
  void (*setup)();
  const char* typed;  // after Space has emptied the field; then Enter
  // What the profile holds after correction, which may differ from what was typed: setting 40
  // turns a typed 0 into 6.
  int16_t stored;
  // Padded with spaces to the setting's full width, since it is compared with exactly that many
  // cells on the screen.
  const char* text;
  // Not every correction sounds: a 0 in setting 52 becomes 1 silently, while a 0 in setting 66
  // becomes 1 with one blip.
  int blips;
};

// The field a number setting stores into, as the settings' table names it.
int16_t number_field(int16_t setting) {
  // Checks the kind of setting as well as the pointer, so a case with a wrong setting number is
  // reported as such. The 0 returned then cannot hide the mistake, because ADD_FAILURE has already
  // failed the test.
  const int16_t* field = setting_number(profile, setting);
  if (field == nullptr || setting_way(setting) != SettingWay::Number) {
    ADD_FAILURE() << "not a number setting: " << setting;
    return 0;
  }
  return *field;
}

TEST(SettingEditorNumbers, EveryRuleWithAndWithoutItsTone) {
  // One value below, at and above every limit.
  const auto lvs6 = [] { profile.label_vertical_spacing = 6; };
  // Setting 43 may not exceed this spacing: 37 is brought down to 36 and 36 is kept, both without
  // a blip.
  const auto lhs36 = [] { profile.label_horizontal_spacing = 36; };
  // Setting 51 has to stay below the page width, so 73 is kept while 74 itself already becomes 0
  // with a blip.
  const auto width74 = [] { profile.page_width = 74; };
  // Gives setting 54 a room of 66 - 58 = 8 lines. A typed 65 is below the page length but above
  // the room and becomes 8, while 66 reaches the length and becomes 0. The same length is the
  // upper limit of setting 53, where 66 is still allowed.
  const auto length66 = [] { profile.page_length = 66, profile.lines_per_page = 58; };
  // The letter's counterpart of the fields above, with the same room of 8, for setting 68.
  const auto paper66 = [] { profile.letter_paper_length = 66, profile.letter_text_lines = 58; };
  // Wide enough for the fixed limit of 40 in setting 69 to show: 41 becomes 40, but 70 reaches the
  // text width and becomes 0 instead.
  const auto text70 = [] { profile.letter_text_width = 70; };
  // Narrower than the fixed limit of 40, so here the text width alone decides: 29 is kept, and 30
  // becomes 0.
  const auto text30 = [] { profile.letter_text_width = 30; };
  // The blips tell how many rules stepped in. In the case that ends at -53, a typed 9 is not below
  // the page length 5 and becomes 0, then 0 is above the room 5 - 58 = -53, which makes two blips.
  const NumberCase cases[] = {
      {37, nullptr, "0", 1, "1", 0},
      {37, nullptr, "1", 1, "1", 0},
      {37, nullptr, "2", 2, "2", 0},
      {37, nullptr, "-", 1, "1", 0},
      {37, nullptr, "9", 9, "9", 0},
      {39, nullptr, "", 0, " ", 0},  // cleared: stored 0, the blank text kept
      {39, nullptr, "3", 3, "3", 0},
      {40, nullptr, "0", 6, "6  ", 0},
      {40, nullptr, "1", 1, "1  ", 0},
      {40, nullptr, "2", 2, "2  ", 0},
      {40, nullptr, "-99", 6, "6  ", 0},
      {40, nullptr, "999", 999, "999", 0},
      {41, lvs6, "9", 6, "6  ", 0},
      {41, lvs6, "7", 6, "6  ", 0},
      {41, lvs6, "6", 6, "6  ", 0},
      {41, lvs6, "5", 5, "5  ", 0},
      {41, nullptr, "0", 5, "5  ", 0},
      {41, lvs6, "1", 1, "1  ", 0},
      {41, lvs6, "2", 2, "2  ", 0},
      {41, [] { profile.label_vertical_spacing = 0; }, "3", 5, "5  ", 0},
      {41, nullptr, "4", 4, "4  ", 0},
      {42, nullptr, "0", 36, "36 ", 0},
      {42, nullptr, "1", 1, "1  ", 0},
      {42, nullptr, "2", 2, "2  ", 0},
      {42, nullptr, "12", 12, "12 ", 0},
      {43, lhs36, "50", 36, "36 ", 0},
      {43, lhs36, "37", 36, "36 ", 0},
      {43, lhs36, "36", 36, "36 ", 0},
      {43, lhs36, "35", 35, "35 ", 0},
      {43, nullptr, "0", 34, "34 ", 0},
      {43, lhs36, "1", 1, "1  ", 0},
      {43, lhs36, "2", 2, "2  ", 0},
      {43, nullptr, "20", 20, "20 ", 0},
      {44, nullptr, "0", 1, "1 ", 0},
      {44, nullptr, "1", 1, "1 ", 0},
      {44, nullptr, "2", 2, "2 ", 0},
      {44, nullptr, "-9", 1, "1 ", 0},
      {45, nullptr, "0", 1, "1  ", 0},
      {45, nullptr, "1", 1, "1  ", 0},
      {45, nullptr, "2", 2, "2  ", 0},
      {45, nullptr, "250", 250, "250", 0},
      {50, nullptr, "0", 80, "80 ", 0},
      {50, nullptr, "1", 1, "1  ", 0},
      {50, nullptr, "2", 2, "2  ", 0},
      {50, nullptr, "5", 5, "5  ", 0},
      {51, width74, "80", 0, "0 ", 1},
      {51, width74, "75", 0, "0 ", 1},
      {51, width74, "74", 0, "0 ", 1},
      {51, width74, "73", 73, "73", 0},
      {51, nullptr, "-9", -9, "-9", 0},
      {52, nullptr, "0", 1, "1  ", 0},
      {52, nullptr, "1", 1, "1  ", 0},
      {52, nullptr, "2", 2, "2  ", 0},
      {53, [] { profile.page_length = 66; }, "70", 66, "66 ", 1},
      {53, length66, "67", 66, "66 ", 1},
      {53, length66, "66", 66, "66 ", 0},
      {53, length66, "65", 65, "65 ", 0},
      {53, nullptr, "0", 1, "1  ", 0},
      {53, length66, "1", 1, "1  ", 0},
      {53, length66, "2", 2, "2  ", 0},
      {53, nullptr, "60", 60, "60 ", 0},
      {54, length66, "67", 0, "0 ", 1},
      {54, length66, "66", 0, "0 ", 1},
      {54, length66, "65", 8, "8 ", 1},  // below the length, above the room
      {54, length66, "20", 8, "8 ", 1},
      {54, length66, "9", 8, "8 ", 1},
      {54, length66, "8", 8, "8 ", 0},
      {54, length66, "7", 7, "7 ", 0},
      // Both rules hold: 0 is then above a negative room, and the text of
      // -53 keeps its first two characters.
      {54, [] { profile.page_length = 5, profile.lines_per_page = 58; }, "9", -53, "-5", 2},
      {65, nullptr, "10", 18, "18", 1},
      {65, nullptr, "17", 18, "18", 1},
      {65, nullptr, "18", 18, "18", 0},
      {65, nullptr, "19", 19, "19", 0},
      {65, nullptr, "69", 69, "69", 0},
      {65, nullptr, "70", 70, "70", 0},
      {65, nullptr, "71", 70, "70", 1},
      {65, nullptr, "99", 70, "70", 1},
      {65, nullptr, "40", 40, "40", 0},
      {66, nullptr, "0", 1, "1  ", 1},
      {66, nullptr, "1", 1, "1  ", 0},
      {66, nullptr, "2", 2, "2  ", 0},
      {66, nullptr, "99", 99, "99 ", 0},
      {66, nullptr, "100", 100, "100", 0},
      {66, nullptr, "101", 100, "100", 1},
      {66, nullptr, "999", 100, "100", 1},
      {66, nullptr, "80", 80, "80 ", 0},
      {67, nullptr, "0", 1, "1 ", 1},
      {67, nullptr, "1", 1, "1 ", 0},
      {67, nullptr, "2", 2, "2 ", 0},
      {67, nullptr, "65", 65, "65", 0},
      {67, nullptr, "66", 66, "66", 0},
      {67, nullptr, "67", 66, "66", 1},
      {67, nullptr, "99", 66, "66", 1},
      {67, nullptr, "50", 50, "50", 0},
      {68, paper66, "67", 0, "0 ", 1},
      {68, paper66, "66", 0, "0 ", 1},
      {68, paper66, "65", 8, "8 ", 1},  // below the length, above the room
      {68, paper66, "10", 8, "8 ", 1},
      {68, paper66, "9", 8, "8 ", 1},
      {68, paper66, "8", 8, "8 ", 0},
      {68, paper66, "7", 7, "7 ", 0},
      {68, paper66, "3", 3, "3 ", 0},
      {69, text70, "50", 40, "40", 1},
      {69, text70, "41", 40, "40", 1},
      {69, text70, "40", 40, "40", 0},
      {69, text70, "39", 39, "39", 0},
      {69, text70, "70", 0, "0 ", 1},
      {69, text30, "35", 0, "0 ", 1},
      {69, text30, "31", 0, "0 ", 1},
      {69, text30, "30", 0, "0 ", 1},
      {69, text30, "29", 29, "29", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting << " typed \"" << c.typed << "\"");
    // Each case needs its own fresh run, or the profile, the limits and the counted tones of the
    // case before would carry over.
    fresh(c.setup);
    sp::push_key(KeySpace);
    sp::push_text(c.typed);
    sp::push_key(KeyEnter);
    EXPECT_EQ(edit(c.setting), KeyEnter);
    EXPECT_EQ(number_field(c.setting), c.stored);
    EXPECT_EQ(value_text(c.setting), c.text);
    // Reads the full width of the field, so digits left over from a longer typed number would show
    // up as a difference.
    EXPECT_EQ(shown(c.setting, catalogue[c.setting].width), c.text);
    // Once the edit is over, the value is back in the attribute 15 that a page gives its values,
    // no longer in the input colour.
    EXPECT_EQ(sp::attr_at(row_of(c.setting), value_column), 15);
    EXPECT_EQ(blips(), c.blips);
  }
}

TEST(SettingEditorNumbers, EveryEndingKeyStoresTheCorrectedValue) {
  // Esc is among them on purpose: it ends the edit like the other keys and does not bring the old
  // value back.
  const KeyCode endings[] = {KeyEsc, KeyPgDn, KeyPgUp, KeyDown, KeyTab, KeyF10};
  for (KeyCode ending : endings) {
    SCOPED_TRACE(testing::Message() << "ending key " << ending);
    fresh();
    sp::push_key(KeySpace);
    // A 0 is not allowed in setting 40, so finding 6 afterwards proves that the correction ran for
    // this ending key as well.
    sp::push_text("0");
    sp::push_key(ending);
    EXPECT_EQ(edit(40), ending);
    EXPECT_EQ(profile.label_vertical_spacing, 6);
    EXPECT_EQ(value_text(40), "6  ");
  }
}

TEST(SettingEditorNumbers, LabelsAcrossTakesOnlyOneToFive) {
  fresh();
  sp::push_key(KeySpace);
  // The field is one character wide and the 9 is out of range, so only the 4 may remain.
  sp::push_text("94");
  sp::push_key(KeyEnter);
  EXPECT_EQ(edit(39), KeyEnter);
  EXPECT_EQ(profile.labels_across, 4);
  EXPECT_EQ(value_text(39), "4");
}

// ---------------------------------------------------------------- lists

TEST(SettingEditorLists, EscWhileSlowIsShownStoresSlow) {
  fresh();
  // Guards the starting point: only if the speed is 1 beforehand does the 0 found later prove that
  // Esc stored the choice on show.
  ASSERT_EQ(profile.display_speed, 1);
  sp::push_keys({KeySpace, KeyEsc});
  EXPECT_EQ(edit(1), KeyEsc);
  EXPECT_EQ(profile.display_speed, 0);
  EXPECT_EQ(value_text(1), "SLOW");
  EXPECT_EQ(shown(1, 4), "SLOW");
  EXPECT_EQ(sp::attr_at(row_of(1), value_column), 15);
}

TEST(SettingEditorLists, OrdinaryListsStoreThePosition) {
  struct {
    int16_t setting;
    // The last key ends the choice and is also the expected result of the edit. Space, Left and
    // Right move through the list, while Down, Tab and PgDn leave it.
    std::vector<int> keys;
    // A pointer to member lets one table check a different profile field in each case.
    int16_t Profile::*field;
    int16_t stored;
    // The trailing spaces belong to the text. They make the choices of one list equally long, so
    // that "DISK   " covers a longer choice shown before it.
    const char* text;
  } cases[] = {
      {0, {KeySpace, KeyEnter}, &Profile::sound, 0, "OFF"},
      {2, {KeySpace, KeyEnter}, &Profile::snow_check, 1, "YES"},
      {13, {KeyLeft, KeyEnter}, &Profile::modem_port, 3, "COM4"},
      {61, {KeyRight, KeyRight, KeyDown}, &Profile::footer_position, 0, "NONE "},
      {18, {KeySpace, KeyTab}, &Profile::monitor_type, 1, "MONO "},
      {72, {KeySpace, KeySpace, KeyPgDn}, &Profile::letter_output, 2, "DISK   "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting);
    fresh();
    push_all(c.keys);
    EXPECT_EQ(edit(c.setting), c.keys.back());
    EXPECT_EQ(profile.*c.field, c.stored);
    EXPECT_EQ(value_text(c.setting), c.text);
    EXPECT_EQ(shown(c.setting, static_cast<int>(std::strlen(c.text))), c.text);
  }
}

TEST(SettingEditorLists, MoneySignStartsFromItsCharacterAndStoresACharacter) {
  struct {
    int16_t before;
    std::vector<int> keys;
    // A character code and not a position in the list. The choices run 36, 156, 157, and Space on
    // the last one goes round to 36.
    int16_t after;
    const char* text;
  } cases[] = {
      {65, {KeyEnter}, 36, "$"},                          // an unknown sign starts at "$"
      {36, {KeySpace, KeySpace, KeyEnter}, 157, "\x9D"},  // "¥"
      {36, {KeySpace, KeyEnter}, 156, "\x9C"},            // "£"
      {156, {KeyLeft, KeyEnter}, 36, "$"},
      {157, {KeyEnter}, 157, "\x9D"},
      {157, {KeySpace, KeyEnter}, 36, "$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "money_sign " << c.before);
    fresh();
    // Set after fresh has built the texts, so the catalogue still shows the built-in sign.
    // Starting at the right choice therefore shows that the edit looks at the profile and not at
    // the text.
    profile.money_sign = c.before;
    push_all(c.keys);
    EXPECT_EQ(edit(7), KeyEnter);
    EXPECT_EQ(profile.money_sign, c.after);
    EXPECT_EQ(value_text(7), c.text);
  }
}

TEST(SettingEditorLists, BracketsStoreBothCharactersOfThePair) {
  struct {
    int16_t opening, closing;
    std::vector<int> keys;
    // The choices run "()", "<>", "[]", so two Spaces from '(' and one from '<' both end at the
    // square pair. Only the opening character picks the starting choice.
    int16_t stored_opening, stored_closing;
  } cases[] = {
      {'(', ')', {KeySpace, KeySpace, KeyEnter}, '[', ']'},
      {'<', '>', {KeySpace, KeyEnter}, '[', ']'},
      {'<', 'x', {KeyEnter}, '<', '>'},  // the closing half is made to match
      {'?', '?', {KeyEnter}, '(', ')'},  // an unknown opening starts at "()"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "opening " << c.opening);
    fresh();
    profile.negative_brackets = {c.opening, c.closing};
    push_all(c.keys);
    EXPECT_EQ(edit(57), KeyEnter);
    EXPECT_EQ(profile.negative_brackets.opening, c.stored_opening);
    EXPECT_EQ(profile.negative_brackets.closing, c.stored_closing);
  }
}

TEST(SettingEditorLists, SpaceCharacterStoresTheCodeAndIsChosenInAttribute7) {
  fresh();
  std::vector<int> attributes;
  // The hook runs each time the editor waits for a key, which is the only moment when the colour
  // used during the choice can be seen. The cell is redrawn in another colour when the edit ends.
  sp::ScopedKeyHook hook([&] { attributes.push_back(sp::attr_at(row_of(5), value_column)); });
  for (int i = 0; i < 10; ++i) sp::push_key(KeySpace);
  sp::push_key(KeyEnter);
  EXPECT_EQ(edit(5), KeyEnter);
  EXPECT_EQ(profile.pad_char, 254);
  EXPECT_EQ(value_text(5), "\xFE");
  EXPECT_EQ(sp::char_at(row_of(5), value_column), 254);
  // Ten Spaces and the Enter make 11 waits. The count also keeps the loop below from passing on an
  // empty list.
  ASSERT_EQ(attributes.size(), 11u);
  for (int a : attributes) EXPECT_EQ(a, 7);
}

TEST(SettingEditorLists, SpaceCharacterStartsFromItsOwnCharacter) {
  const struct {
    // Only the low byte of the stored number counts: 254 + 256 = 510 is still found as character
    // 254 and is stored back as 254. A character that is not in the list, such as 65, starts at
    // 95.
    int16_t before, after;
  } cases[] = {{177, 177}, {95, 95}, {65, 95}, {254 + 256, 254}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pad_char " << c.before);
    fresh();
    profile.pad_char = c.before;
    sp::push_key(KeyEnter);
    edit(5);
    EXPECT_EQ(profile.pad_char, c.after);
  }
}

TEST(SettingEditorLists, ChoicesAreShownInTheirWorkingColour) {
  const struct {
    int16_t setting;
    // The choice appears in 7 or 112 depending on the setting, whatever the user's own colours
    // are.
    int attribute;
  } cases[] = {{3, 7}, {5, 7}, {0, 112}, {2, 112}, {6, 112}, {57, 112}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting);
    // Both colours differ from 7 and 112, so a choice drawn in the user's colours cannot match by
    // accident.
    fresh([] {
      profile.color_general = 0x1F;
      profile.color_input = 0x2E;
    });
    // No attribute is -1, so the comparison fails if the hook never ran.
    int seen = -1;
    sp::ScopedKeyHook hook([&] { seen = sp::attr_at(row_of(c.setting), value_column); });
    sp::push_key(KeyEnter);
    edit(c.setting);
    EXPECT_EQ(seen, c.attribute);
  }
}

TEST(SettingEditorLists, F1IsRefusedWithABlipAndTheChoiceGoesOn) {
  fresh();
  // F1 must neither end the choice nor move it: the Space after it still takes the setting from
  // its first choice to 1.
  sp::push_keys({KeyF1, KeySpace, KeyEnter});
  EXPECT_EQ(edit(4), KeyEnter);
  EXPECT_EQ(profile.auto_enter, 1);
  EXPECT_EQ(blips(), 1);
}

// ---------------------------------------------------------------- colours

struct Colours {
  int16_t general, input, plus;
};

// Returns a copy, so what a hook collects during the edit is not altered when the user's colours
// are put back.
Colours colours() {
  return {profile.color_general, profile.color_input, profile.color_plus};
}

TEST(SettingEditorColours, WorkingColoursAreRestoredAfterEveryKindOfChange) {
  // Covers lists, typed texts, numbers and colours, each left by one of several ending keys,
  // because the colours have to come back on every way out. Settings 20 and 33 change colours
  // other than the three compared here.
  const struct {
    int16_t setting;
    std::vector<int> keys;
  } cases[] = {
      {0, {KeySpace, KeyEnter}}, {5, {KeyEnter}},      {15, {'A', KeyEnter}},
      {34, {'c', KeyEsc}},       {35, {KeyDown}},      {40, {KeySpace, '7', KeyTab}},
      {20, {'F', KeyEnter}},     {33, {'B', KeyPgDn}}, {65, {KeySpace, '5', KeyEnter}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting);
    // Three values unlike the working 7, 112 and 15, so that both the switch and the return can be
    // seen.
    fresh([] {
      profile.color_general = 0x1F;
      profile.color_input = 0x2E;
      profile.color_plus = 0x4C;
    });
    std::vector<Colours> during;
    sp::ScopedKeyHook hook([&] { during.push_back(colours()); });
    push_all(c.keys);
    edit(c.setting);
    // Without this, an edit that never waited for a key would skip the loop and pass.
    ASSERT_FALSE(during.empty());
    for (const auto& d : during) {
      EXPECT_EQ(d.general, 7);
      EXPECT_EQ(d.input, 112);
      EXPECT_EQ(d.plus, 15);
    }
    EXPECT_EQ(profile.color_general, 0x1F);
    EXPECT_EQ(profile.color_input, 0x2E);
    EXPECT_EQ(profile.color_plus, 0x4C);
  }
}

TEST(SettingEditorColours, InputColourChangedTo112Keeps112) {
  fresh();
  // 0x0E is foreground 14 on background 0, the start from which the key presses below are counted.
  ASSERT_EQ(profile.color_input, 0x0E);
  std::vector<Colours> during;
  sp::ScopedKeyHook hook([&] { during.push_back(colours()); });
  // Foreground 14 -> 15 -> 0, background 0 -> 7.
  sp::push_keys({'F', 'f', 'B', 'B', 'B', 'B', 'B', 'B', 'B', KeyEnter});
  EXPECT_EQ(edit(25), KeyEnter);
  // Background 7 and foreground 0 give 7 * 16 + 0 = 112, the same number as the working input
  // colour. The new value must therefore not be mistaken for the working one and replaced by the
  // old 0x0E.
  EXPECT_EQ(profile.color_input, 112);
  EXPECT_EQ(profile.color_general, 0x17);
  EXPECT_EQ(profile.color_plus, 0x07);
  EXPECT_EQ(value_text(25), "BLACK ON WHITE       ");
  EXPECT_EQ(shown(25, 21), "BLACK ON WHITE       ");
  // The colour being chosen is the user's own, the other two are working.
  ASSERT_FALSE(during.empty());
  // Only the first snapshot is compared, because the input colour changes with the keys that
  // follow.
  EXPECT_EQ(during.front().input, 0x0E);
  EXPECT_EQ(during.front().general, 7);
  EXPECT_EQ(during.front().plus, 15);
}

TEST(SettingEditorColours, GeneralAndPlusKeepTheirNewValues) {
  const struct {
    int16_t setting;
    int16_t Profile::*field;
    // One F adds 1 to the foreground in the low four bits and leaves the background alone: 0x17
    // becomes 0x18. Esc keeps the change here too.
    int16_t before, after;
  } cases[] = {
      {19, &Profile::color_general, 0x17, 0x18},
      {29, &Profile::color_plus, 0x07, 0x08},
      {30, &Profile::color_help, 0x34, 0x35},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting);
    fresh();
    ASSERT_EQ(profile.*c.field, c.before);
    sp::push_keys({'F', KeyEsc});
    EXPECT_EQ(edit(c.setting), KeyEsc);
    EXPECT_EQ(profile.*c.field, c.after);
    EXPECT_EQ(value_text(c.setting), color_text(c.after));
  }
}

// ---------------------------------------------------------------- typed texts

TEST(SettingEditorTexts, DriveLetterIsStoredAsACapitalAndAColon) {
  const struct {
    const char* before;
    std::vector<int> keys;
    // The letter, the colon and the closing zero. For an empty drive the first byte is itself
    // zero, so the colon behind it can only be seen by comparing bytes and not as a C string.
    const char* after;  // the three bytes stored
    const char* text;
    char during;  // the field's cell while the first key is awaited
  } cases[] = {
      {"  ", {'d', KeyEnter}, "D:", "D", '_'},
      {"  ", {KeyEnter}, " :", " ", '_'},
      {"C:", {KeyEsc}, "C:", "C", 'C'},
      {"C:", {'e', KeyDown}, "E:", "E", 'C'},
      // An empty drive is edited as its zero byte, which nothing shows, and
      // stays empty unless a letter is typed.
      {"", {KeyEnter}, "\0:", "", ' '},
      {"", {KeyDown}, "\0:", "", ' '},
      {"", {'f', KeyEnter}, "F:", "F", ' '},
      {"", {KeyDel, KeyEnter}, " :", " ", ' '},      // Del leaves a fill cell, then a space
      {"  ", {'1', 'x', KeyEnter}, "X:", "X", '_'},  // digits are refused
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "data_drive \"" << c.before << "\" keys " << c.keys.size());
    fresh();
    std::strcpy(profile.data_drive, c.before);
    // fresh has already built the texts from the built-in drive, so they are built again after the
    // change; otherwise the edit would begin with the old letter.
    build_value_texts();
    push_all(c.keys);
    std::vector<char> during;
    sp::ScopedKeyHook hook([&] { during.push_back(sp::char_at(row_of(34), value_column)); });
    EXPECT_EQ(edit(34), c.keys.back());
    // The explicit length 3 keeps the comparison going past a leading zero byte, where an ordinary
    // C string would stop.
    EXPECT_EQ(std::string(profile.data_drive, 3), std::string(c.after, 3));
    EXPECT_EQ(value_text(34), c.text);
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(during.front(), c.during);
    // The cell after the edit: the letter, or the blank that was there.
    EXPECT_EQ(shown(34, 1), *c.text != 0 ? c.text : " ");
  }
}

TEST(SettingEditorTexts, PathIsAlways64CharactersFilledWithSpaces) {
  fresh();
  // Six more than the field holds, to show that typing on at the end does not lengthen the stored
  // path.
  for (int i = 0; i < 70; ++i) sp::push_key('A');
  sp::push_key(KeyEnter);
  EXPECT_EQ(edit(35), KeyEnter);
  EXPECT_EQ(std::string(profile.data_path), std::string(64, 'A'));
  EXPECT_EQ(shown(35, 34), std::string(34, 'A'));
  EXPECT_EQ(sp::char_at(row_of(35), 79), ' ');  // the "+" is gone

  fresh();
  sp::push_text("\\DATA=");  // "=" is not a path character
  sp::push_key(KeyEsc);
  EXPECT_EQ(edit(35), KeyEsc);
  // Five typed characters and 59 spaces make the full 64. Esc stores the path just as Enter does.
  EXPECT_EQ(std::string(profile.data_path), "\\DATA" + std::string(59, ' '));
  EXPECT_EQ(value_text(35), "\\DATA" + std::string(59, ' '));
}

TEST(SettingEditorTexts, ModemAndFileNameFieldsStoreTheWholeWidth) {
  const struct {
    int16_t setting;
    // Typed without emptying the field first, so it overwrites from the start and the rest of the
    // old text stays: "+++" over "ATH0" leaves "+++0", and typing nothing leaves "ATDT" as it was.
    const char* typed;
    const char* stored;  // the start of the stored text; spaces follow
    size_t width;
  } cases[] = {
      {15, "ATS0=1 +X", "ATS0=1 +X", 60},
      {16, "", "ATDT", 60},
      {17, "+++", "+++0", 60},   // typed over "ATH0"
      {36, "MY DB", "MYDB", 8},  // the space is refused in a file name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting);
    fresh();
    sp::push_text(c.typed);
    sp::push_key(KeyTab);
    EXPECT_EQ(edit(c.setting), KeyTab);
    std::string expected = c.stored;
    expected.resize(c.width, ' ');
    // Any setting other than 15, 16 and 17 falls through to the start-up database, so a new row
    // for another field needs its own branch here.
    const char* stored = c.setting == 15   ? profile.modem_init
                         : c.setting == 16 ? profile.modem_predial
                         : c.setting == 17 ? profile.modem_hangup
                                           : profile.startup_database;
    EXPECT_EQ(std::string(stored), expected);
    EXPECT_EQ(value_text(c.setting), expected);
  }
}

TEST(SettingEditorTexts, LongFieldsScrollInsideThirtySixColumns) {
  fresh();
  int plus_attribute = -1;
  uint8_t plus_char = 0;
  // The "+" is on the screen only while the field is being edited, so it has to be picked up when
  // the editor waits for the Enter. The field takes columns 43 to 78, two more than a value on the
  // page, which puts the mark at 43 + 36 = 79.
  sp::ScopedKeyHook hook([&] {
    plus_char = sp::char_at(row_of(35), 79);
    plus_attribute = sp::attr_at(row_of(35), 79);
  });
  sp::push_key(KeyEnter);
  edit(35);
  EXPECT_EQ(plus_char, '+');
  EXPECT_EQ(plus_attribute, 15);
  EXPECT_EQ(sp::char_at(row_of(35), 79), ' ');
}

}  // namespace
