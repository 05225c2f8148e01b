// The page loop on the scripted PC: which setting is highlighted on which
// screen each time a key is read, which screens are drawn, the blips, and
// what the loop hands back to the main loop.
#include "pages/page_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/field_editor.h"
#include "console/keyboard.h"
#include "pages/pages.h"
#include "pc/backend.h"
#include "pc/pc.h"
#include "profile/profile.h"
#include "scripted/scripted.h"
#include "settings/catalogue.h"
#include "settings/value_texts.h"
#include "support/power_on.h"

namespace {

namespace sp = pc::scripted;

// Integer division makes this 2386, the divisor that sounds the PC timer's 1193180 Hz clock at
// about 500 Hz; blips() matches tones by this exact value.
constexpr uint16_t blip_divisor = 1193180 / 500;

// The screen on display, told by its title on row 0; -1 for none.
int screen_on_display() {
  // A title is looked for where centring puts it: one of 21 characters would start at column 40 -
  // 10 = 30. Only the title's own length is compared, so what stands beside it on row 0 does not
  // matter.
  for (int s = 0; s < screen_count; ++s) {
    const auto length = static_cast<int>(std::strlen(screen_titles[s]));
    if (sp::text_at(0, 40 - length / 2, length) == screen_titles[s]) return s;
  }
  return -1;
}

// What the screen showed at one key read. Row and setting stay -1 when no title is highlighted;
// when several are, row is the lowest of them on the screen and highlighted_rows tells that there
// was more than one.
struct Visit {
  int screen;
  int row;
  int setting;
  int highlighted_rows;  // titles shown in attribute 15
  bool whole_title;      // the whole title of the highlighted row is in 15
  int cursor_row, cursor_column;
};

// Records the highlighted setting at every key read and the screen on
// display before every full clear.
class Observer {
 public:
  std::vector<Visit> visits;
  // Entry i is the screen that clear i wiped, or -1 if no known title stood there; drawn() turns
  // this into the screens that followed.
  std::vector<int> before_clear;

  // Both hooks capture this object's address. Make the observer after fresh(), so that the
  // start-up drawing of screen 0 is not recorded as the loop's.
  Observer() {
    sp::set_key_hook([this] { record_visit(); });
    sp::set_call_hook([this](uint8_t number, const pc::Registers& in) {
      // The video BIOS call that scrolls a window up, with a count of 0, which blanks it: AX
      // 0600h, from row 0, column 0 (CX) to row 24, column 79 (DX = 184Fh). Clears of smaller
      // windows are not counted.
      const bool whole_screen_cleared =
          number == pc::interrupt::video && in.a.x == 0x0600 && in.c.x == 0 && in.d.x == 0x184F;
      if (whole_screen_cleared) before_clear.push_back(screen_on_display());
    });
  }
  // Unhooking here keeps a later key read or video call from reaching a destroyed observer, as
  // each table case makes its own.
  ~Observer() {
    sp::set_key_hook(nullptr);
    sp::set_call_hook(nullptr);
  }
  // A copy would leave the hooks recording into the first object, and the end of either one would
  // unhook both.
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;

  // The screens drawn, in order: a clear starts each.
  std::vector<int> drawn() const {
    std::vector<int> out;
    // Each clear finds the screen drawn after the clear before it, so entry 0, which was there
    // before the run, is skipped and the last screen is read from the display. Starting on 0 and
    // drawing 1 and 2 records {0, 1} and gives {1, 2}. Call it before anything else is drawn.
    for (size_t i = 1; i < before_clear.size(); ++i) out.push_back(before_clear[i]);
    if (!before_clear.empty()) out.push_back(screen_on_display());
    return out;
  }
  std::vector<int> settings_visited() const {
    std::vector<int> out;
    for (const auto& v : visits) out.push_back(v.setting);
    return out;
  }

 private:
  // Runs while the loop waits for a key, so it sees the page as the user would at that moment.
  void record_visit() {
    Visit v{screen_on_display(), -1, -1, 0, false, pc::cursor().row, pc::cursor().column};
    for (int row = 1; row <= 18; ++row) {
      if (sp::attr_at(row, 2) != 15) continue;
      ++v.highlighted_rows;
      v.row = row;
    }
    if (v.screen >= 0 && v.row > 0) {
      // Rows count from 1 and settings from 0: row 18 of screen 0 is setting 0 + 18 - 1 = 17, and
      // row 1 of screen 1 is setting 18.
      v.setting = screen_first[v.screen] + v.row - 1;
      const auto length = static_cast<int>(std::strlen(catalogue[v.setting].title));
      v.whole_title = true;
      for (int c = 2; c < 2 + length; ++c) v.whole_title &= sp::attr_at(v.row, c) == 15;
    }
    visits.push_back(v);
  }
};

// Start-up as the program does it: built-in profile, value texts, screen 0.
void fresh() {
  // The value texts are built before the page that shows them is drawn, and the log is cleared
  // last, so that a test starts without start-up's entries.
  power_on();
  build_value_texts();
  draw_page(0);
  sp::clear_log();
}

int blips() {
  int n = 0;
  for (const auto& t : sp::tones()) n += t.divisor == blip_divisor ? 1 : 0;
  return n;
}

void push_all(const std::vector<int>& keys) {
  for (int k : keys) sp::push_key(k);
}

TEST(PageLoop, KeysMoveBetweenSettingsAndScreens) {
  const struct {
    const char* what;
    int16_t start;
    std::vector<int> keys;  // the last one, Esc, ends the run
    // One setting for each key read, Esc included, so this list is as long as keys.
    std::vector<int> visited;
    // The run begins at screen 0 and draws its way to the start, so setting 72 on screen 5 costs
    // {1, 2, 3, 4, 5} before any key is read. Screen 0 is listed only when a key draws it again.
    std::vector<int> drawn;
    int blips;
  } cases[] = {
      {"Down on the last setting", 72, {KeyDown, KeyEsc}, {72, 65}, {1, 2, 3, 4, 5}, 1},
      {"Tab on the last setting", 72, {KeyTab, KeyEsc}, {72, 65}, {1, 2, 3, 4, 5}, 1},
      {"Enter on the last setting", 72, {KeyEnter, KeyEsc}, {72, 65}, {1, 2, 3, 4, 5}, 1},
      {"Up on the first setting", 0, {KeyUp, KeyEsc}, {0, 0}, {}, 1},
      {"Shift-Tab on the first setting", 0, {KeyShiftTab, KeyEsc}, {0, 0}, {}, 1},
      {"Up on the second setting", 1, {KeyUp, KeyEsc}, {1, 0}, {}, 0},
      {"Shift-Tab on the second setting", 1, {KeyShiftTab, KeyEsc}, {1, 0}, {}, 0},
      {"Down and Up across screens", 17, {KeyDown, KeyUp, KeyEsc}, {17, 18, 17}, {1, 0}, 0},
      {"Down then Enter", 3, {KeyDown, KeyEnter, KeyEsc}, {3, 4, 5}, {}, 0},
      {"Up across screens backwards", 47, {KeyUp, KeyEsc}, {47, 46}, {1, 2, 3, 4, 3}, 0},
      {"PgDn to a shorter screen", 16, {KeyPgDn, KeyEsc}, {16, 33}, {1}, 0},
      {"PgDn to five rows", 30, {KeyPgDn, KeyEsc}, {30, 38}, {1, 2}, 0},
      {"PgUp keeping the row", 36, {KeyPgUp, KeyEsc}, {36, 20}, {1, 2, 1}, 0},
      {"PgUp to the last row", 44, {KeyPgUp, KeyEsc}, {44, 38}, {1, 2, 3, 2}, 0},
      {"PgUp on the first screen", 5, {KeyPgUp, KeyEsc}, {5, 0}, {0}, 1},
      {"PgDn on the last screen", 66, {KeyPgDn, KeyEsc}, {66, 72}, {1, 2, 3, 4, 5, 5}, 1},
      {"Home on the first row", 18, {KeyHome, KeyEsc}, {18, 18}, {1}, 1},
      {"Home elsewhere", 20, {KeyHome, KeyEsc}, {20, 18}, {1}, 0},
      {"End on the last row", 33, {KeyEnd, KeyEsc}, {33, 33}, {1}, 1},
      {"End elsewhere", 20, {KeyEnd, KeyEsc}, {20, 33}, {1}, 0},
      {"Home at the start of a number", 39, {KeyHome, KeyEsc}, {39, 39}, {1, 2, 3}, 1},
      {"Ctrl-E begins the same change", 0, {KeyCtrlE, KeyEsc}, {0, 0}, {}, 1},
      {"Ctrl-A", 9, {KeyCtrlA, KeyEsc}, {9, 9}, {}, 1},
      {"Ctrl-X", 9, {KeyCtrlX, KeyEsc}, {9, 9}, {}, 1},
      {"Ctrl-F", 9, {KeyCtrlF, KeyEsc}, {9, 9}, {}, 1},
      {"F1 in a chooser", 0, {KeyF1, KeyEsc}, {0, 0}, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    Observer observer;
    push_all(c.keys);
    int16_t screen = 0;
    int16_t setting = c.start;
    EXPECT_EQ(run_pages(screen, setting), KeyEsc);
    EXPECT_EQ(observer.settings_visited(), c.visited);
    EXPECT_EQ(observer.drawn(), c.drawn);
    EXPECT_EQ(blips(), c.blips);
    EXPECT_EQ(setting, c.visited.back());
    EXPECT_EQ(screen, observer.visits.back().screen);
    for (const auto& v : observer.visits) {
      EXPECT_EQ(v.highlighted_rows, 1);
      EXPECT_TRUE(v.whole_title);
    }
    // Once the loop has returned, no title is highlighted any more.
    for (int row = 1; row <= 18; ++row) EXPECT_NE(sp::attr_at(row, 2), 15) << "row " << row;
  }
}

// The table above compares setting numbers, which the observer works out from screen and row; this
// checks those two directly at a page boundary.
TEST(PageLoop, DownOnSetting17HighlightsSetting18OnRow1AndBack) {
  fresh();
  Observer observer;
  push_all({KeyDown, KeyUp, KeyEsc});
  int16_t screen = 0;
  int16_t setting = 17;
  run_pages(screen, setting);
  ASSERT_EQ(observer.visits.size(), 3u);
  EXPECT_EQ(observer.visits[0].screen, 0);
  EXPECT_EQ(observer.visits[0].row, 18);
  EXPECT_EQ(observer.visits[1].screen, 1);
  EXPECT_EQ(observer.visits[1].row, 1);
  EXPECT_EQ(observer.visits[2].screen, 0);
  EXPECT_EQ(observer.visits[2].row, 18);
}

TEST(PageLoop, ReturnsTheFourLeavingKeysWithSettingAndScreenStored) {
  const struct {
    int16_t start;
    KeyCode key, returned;
    int16_t screen;
  } cases[] = {
      {0, KeyEsc, KeyEsc, 0},
      {0, KeyCtrlQ, KeyCtrlQ, 0},
      {0, KeyCtrlW, KeyCtrlW, 0},
      {0, KeyF10, KeyF10, 0},
      {27, KeyCtrlW, KeyCtrlW, 1},
      {40, KeyCtrlW, KeyF10, 3},  // a typed field hands Ctrl-W on as F10
      {40, KeyCtrlQ, KeyCtrlQ, 3},
      {69, KeyF10, KeyF10, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.start << " key " << c.key);
    fresh();
    sp::push_key(c.key);
    int16_t screen = 4;  // not used: the search starts at screen 0
    int16_t setting = c.start;
    EXPECT_EQ(run_pages(screen, setting), c.returned);
    EXPECT_EQ(setting, c.start);
    EXPECT_EQ(screen, c.screen);
    // Exactly one key was queued, so an empty queue shows that the loop took it and did not put it
    // back.
    EXPECT_EQ(sp::keys_left(), 0u);
  }
}

TEST(PageLoop, ResumingDrawsEveryScreenOnTheWay) {
  fresh();
  Observer observer;
  // One Esc for each of the two runs; the first run must leave the second key unread.
  sp::push_keys({KeyEsc, KeyEsc});
  int16_t screen = 5;
  int16_t setting = 40;
  EXPECT_EQ(run_pages(screen, setting), KeyEsc);
  EXPECT_EQ(setting, 40);
  EXPECT_EQ(screen, 3);
  EXPECT_EQ(observer.drawn(), (std::vector<int>{1, 2, 3}));

  // With the lists emptied, the second run's first clear finds screen 3, left by the first run,
  // and drawn() skips it. The expected {1, 2, 3} thus shows that the way is drawn again although
  // the right screen was already on display.
  observer.before_clear.clear();
  observer.visits.clear();
  EXPECT_EQ(run_pages(screen, setting), KeyEsc);
  EXPECT_EQ(observer.drawn(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(observer.settings_visited(), (std::vector<int>{40}));
  EXPECT_EQ(setting, 40);
  EXPECT_EQ(screen, 3);
}

TEST(PageLoop, AChoiceWaitsWithTheCursorOnTheValue) {
  fresh();
  Observer observer;
  sp::push_keys({KeyF1, KeyEsc});
  int16_t screen = 0;
  int16_t setting = 6;
  run_pages(screen, setting);
  ASSERT_EQ(observer.visits.size(), 2u);
  EXPECT_EQ(observer.visits[0].cursor_row, 7);
  EXPECT_EQ(observer.visits[0].cursor_column, 43);
}

TEST(PageLoop, PgDnAndPgUpEndTypedFieldsAndKeepWhatWasTyped) {
  fresh();
  Observer observer;
  // Page Width, row 4 of screen 4: PgDn to Top Margin, row 4 of screen 5, and back.
  sp::push_keys({KeySpace, '9', '0', KeyPgDn, KeyPgUp, KeyEsc});
  int16_t screen = 0;
  int16_t setting = 50;
  EXPECT_EQ(run_pages(screen, setting), KeyEsc);
  // The number in the profile and the text on the page are separate copies, so both are checked;
  // the text keeps its trailing space.
  EXPECT_EQ(profile.page_width, 90);
  EXPECT_EQ(observer.settings_visited().back(), 50);
  EXPECT_EQ(std::string(catalogue[50].value_text), "90 ");
}

}  // namespace
