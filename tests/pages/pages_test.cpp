// The screens of the catalogue and the help box, checked cell by cell on
// the scripted PC's 80 x 25 screen.
#include "pages/pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "profile/profile.h"
#include "scripted/scripted.h"
#include "settings/catalogue.h"
#include "settings/value_texts.h"
#include "support/power_on.h"

namespace {

namespace scripted = pc::scripted;

class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters: draw_page shows what catalogue[n].value_text holds, so the texts are
    // built from the profile that power_on has just set up.
    power_on();
    build_value_texts();
  }
};

// Both end columns are included, so a call with first equal to last checks a single cell. The
// attribute is compared as well, since a space in the wrong colour still shows as a coloured gap.
void expect_blank(int row, int first, int last, uint8_t attribute) {
  for (int c = first; c <= last; ++c) {
    EXPECT_EQ(scripted::char_at(row, c), ' ') << row << "," << c;
    EXPECT_EQ(scripted::attr_at(row, c), attribute) << row << "," << c;
  }
}

void expect_text(int row, int column, const std::string& text, uint8_t attribute) {
  EXPECT_EQ(scripted::text_at(row, column, static_cast<int>(text.size())), text) << "row " << row;
  for (size_t i = 0; i < text.size(); ++i)
    EXPECT_EQ(scripted::attr_at(row, column + static_cast<int>(i)), attribute)
        << row << "," << column + i;
}

TEST_F(Pages, TitleCentredOnRowZero) {
  const struct {
    int16_t screen;
    // The columns are written out, not worked out from the title's length, so a reworded title
    // fails here until its column is changed too.
    int column;
  } cases[] = {{0, 24}, {1, 25}, {2, 22}, {3, 20}, {4, 18}, {5, 22}};
  for (const auto& c : cases) {
    draw_page(c.screen);
    expect_text(0, c.column, screen_titles[c.screen], 15);
    expect_blank(0, 0, c.column - 1, 7);
    expect_blank(0, c.column + static_cast<int>(std::strlen(screen_titles[c.screen])), 79, 7);
  }
}

TEST_F(Pages, ScreenTwoHasFiveRowsAndBlanksBelow) {
  draw_page(2);
  // Row 0 holds the title, so setting 34, the first of screen 2, is on row 1 and setting 38 on row
  // 5.
  for (int16_t n = 34; n <= 38; ++n) {
    const int row = n - 34 + 1;
    expect_text(row, 2, catalogue[n].title, 7);
    expect_blank(row, 0, 1, 7);
  }
  expect_text(4, 43, "5", 15);
  expect_text(5, 43, "YES", 15);
  expect_blank(4, 44, 79, 7);  // nothing behind a short value
  for (int row = 6; row <= 23; ++row) expect_blank(row, 0, 79, 7);
  expect_text(24, 8, "<PgDn> next page, <PgUp> prev page, <Esc> to Exit, <F10> to save", 7);
  // The pathname is cut to the 34 columns that a value has.
  std::memset(catalogue[35].value_text, 'P', 64);
  draw_page(2);
  // Columns 43 to 76 make the 34 cells, so the other 30 characters of the 64 must leave no trace
  // from column 77 on.
  expect_text(2, 43, std::string(34, 'P'), 15);
  expect_blank(2, 77, 79, 7);
}

TEST_F(Pages, EighteenSettingsFillScreensZeroAndFour) {
  for (int16_t screen : {0, 4}) {
    draw_page(screen);
    // The next screen's first setting is the exclusive end, so the table needs an entry after the
    // last screen drawn here.
    for (int16_t n = screen_first[screen]; n < screen_first[screen + 1]; ++n) {
      const int row = n - screen_first[screen] + 1;
      expect_text(row, 2, catalogue[n].title, 7);
      const std::string value(catalogue[n].value_text, std::strlen(catalogue[n].value_text));
      expect_text(row, 43, value.substr(0, 34), 15);
    }
    // Eighteen settings take rows 1 to 18, which leaves row 19 as a blank line above the help box.
    expect_blank(19, 0, 79, 7);
  }
  draw_page(0);
  expect_text(3, 43, "NO ", 15);
  expect_text(18, 43, "ATH0", 15);
}

TEST_F(Pages, HelpBoxWithOneLine) {
  draw_page(0);
  show_setting_help(15);
  expect_text(20, 2, catalogue[15].help[0], 112);
  expect_blank(20, 1, 1, 112);
  expect_blank(20, 2 + static_cast<int>(std::strlen(catalogue[15].help[0])), 78, 112);
  expect_blank(21, 1, 78, 112);
  expect_blank(22, 1, 78, 112);
  // The box covers columns 1 to 78 only; the outermost cells of its three rows keep the page's
  // attribute 7.
  for (int row = 20; row <= 22; ++row) {
    expect_blank(row, 0, 0, 7);
    expect_blank(row, 79, 79, 7);
  }
}

TEST_F(Pages, HelpBoxWithThreeLinesReplacesTheLastOne) {
  draw_page(0);
  show_setting_help(1);
  // No page is drawn in between, so the second help has to wipe whatever the first left in the
  // box.
  show_setting_help(3);
  expect_text(20, 2, catalogue[3].help[0], 112);
  expect_text(21, 2, "the screen.", 112);
  // "the screen." is 11 characters from column 2 to 12, so the padding starts at 13.
  expect_blank(21, 13, 78, 112);
  expect_blank(22, 1, 78, 112);
  show_setting_help(7);
  expect_text(21, 2, catalogue[7].help[1], 112);
  EXPECT_EQ(scripted::char_at(21, 2 + 61), 0x9C);  // the pound sign
}

TEST_F(Pages, PromptCentredOnRowTwentyThree) {
  const struct {
    int16_t setting;
    const char* prompt;
    // An odd gap is rounded up on the left: "Enter desired value" has 19 characters, which leaves
    // 61 cells, 31 before it and 30 after.
    int column;
  } cases[] = {
      {34, "Enter a letter A - Z", 30},
      {0, "Press the <Spacebar> to toggle through options", 17},
      {19, "Press <F> to change foreground color, <B> to change background", 9},
      {40, "Enter desired value", 31},
      {15, "Enter desired value", 31},
      {35, "Enter a valid pathname", 29},
      {36, "Enter a valid filename", 29},
  };
  draw_page(0);
  // The page is drawn only once, so each prompt overwrites the one before. The 62-character colour
  // prompt is followed by one of 19, and the blank checks catch any leftover ends.
  for (const auto& c : cases) {
    show_setting_help(c.setting);
    expect_text(23, c.column, c.prompt, 15);
    expect_blank(23, 0, c.column - 1, 15);
    expect_blank(23, c.column + static_cast<int>(std::strlen(c.prompt)), 79, 15);
  }
}

TEST_F(Pages, DrawingAPageBlanksTheHelp) {
  draw_page(0);
  show_setting_help(1);
  draw_page(1);
  for (int row = 19; row <= 23; ++row) expect_blank(row, 0, 79, 7);
}

}  // namespace
