// The console's video output and cursor on the scripted PC: the three
// display methods, texts, blanking, clearing and scrolling, the cursor's
// place and shapes, the blank string and the video mode.
#include "console/video.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc/pc.h"
#include "profile/profile.h"
#include "scripted/scripted.h"
#include "support/power_on.h"

namespace {

namespace ps = pc::scripted;

// Calls the console's output functions and checks the result from two sides: the cells, attributes
// and cursor of the scripted PC, and the log of BIOS calls with their input registers. The
// functions take their settings from the globals console and profile, so a test sets
// display_method, screen_segment, page_offset or monitor_type before the call it affects. Loops
// over display methods restart the machine or use a different row for each method, so one method's
// output cannot pass for another's. Where calls are counted after some setup, the log is cleared
// in between.
class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override { power_on(); }
};

const char* method_name(int16_t method) {
  return method == Direct ? "Direct" : method == SnowSafe ? "SnowSafe" : "Bios";
}

TEST_F(VideoTest, CursorShapesGiveTheirScanLines) {
  struct Case {
    int16_t shape;
    int16_t monitor_type;
    uint8_t ch, cl;
  };
  const Case cases[] = {
      {Underline, 0, 6, 7}, {Underline, 1, 11, 13}, {Block, 0, 0, 7},      {Block, 1, 0, 13},
      {TopBar, 0, 1, 2},    {TopBar, 1, 1, 2},      {Hidden, 0, 0x2F, 15}, {Hidden, 1, 0x2F, 15},
      {0, 0, 6, 7},         {5, 1, 11, 13},         {-1, 0, 6, 7},         {Underline, 2, 11, 13},
  };
  for (const Case& c : cases) {
    profile.monitor_type = c.monitor_type;  // read at every call
    ps::clear_log();
    set_cursor_shape(c.shape);
    const auto calls = ps::calls_of(0x10, 0x01);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].in.c.h(), c.ch) << "shape " << c.shape << " monitor " << c.monitor_type;
    EXPECT_EQ(calls[0].in.c.l(), c.cl) << "shape " << c.shape << " monitor " << c.monitor_type;
    EXPECT_EQ(pc::cursor().start_line, c.ch);
    EXPECT_EQ(pc::cursor().end_line, c.cl);
  }
}

TEST_F(VideoTest, PutTextUnderEveryMethodKeepsTheCursor) {
  for (int16_t method : {Direct, SnowSafe, Bios}) {
    ps::start();
    console.display_method = method;
    // The cursor is parked away from the text, so a method that moves it to write and does not put
    // it back is caught below.
    set_cursor_pos(20, 7);
    ps::clear_log();
    put_text(2, 3, "Hello", 0x1E);
    EXPECT_EQ(ps::text_at(2, 2, 7), " Hello ") << method_name(method);
    for (int column = 3; column < 8; ++column) EXPECT_EQ(ps::attr_at(2, column), 0x1E);
    // The attribute is needed here: a blank written one cell too far would look the same in the
    // text.
    EXPECT_EQ(ps::attr_at(2, 8), 0x07);
    EXPECT_EQ(get_cursor_row(), 20) << method_name(method);
    EXPECT_EQ(get_cursor_column(), 7) << method_name(method);
    EXPECT_TRUE(pc::interrupts_enabled());
    const auto writes = ps::calls_of(0x10, 0x09);
    if (method == Bios) {
      ASSERT_EQ(writes.size(), 5u);
      EXPECT_EQ(writes[0].in.a.l(), 'H');
      EXPECT_EQ(writes[0].in.b.h(), 0);
      EXPECT_EQ(writes[0].in.b.l(), 0x1E);
      EXPECT_EQ(writes[0].in.c.x, 1);
      // Each cell is placed first; the cursor goes back at the end.
      const auto moves = ps::calls_of(0x10, 0x02);
      // Five moves for the five letters and one to restore the cursor. Index 4 is the 'o', at row
      // 2 and column 3 + 4 = 7, with the row in DH and the column in DL; index 5 is the parked
      // position.
      ASSERT_EQ(moves.size(), 6u);
      EXPECT_EQ(moves[4].in.d.x, 2 << 8 | 7);
      EXPECT_EQ(moves[5].in.d.x, 20 << 8 | 7);
    } else {
      EXPECT_TRUE(writes.empty()) << method_name(method);
      EXPECT_TRUE(ps::calls_of(0x10, 0x02).empty()) << method_name(method);
    }
  }
}

TEST_F(VideoTest, EmptyTextWritesNothing) {
  for (int16_t method : {Direct, SnowSafe, Bios}) {
    ps::start();
    console.display_method = method;
    set_cursor_pos(4, 9);
    ps::clear_log();
    put_text(0, 0, "", 0x70);
    put_text_n(0, 0, "", 0x70, 10);
    put_text_n(0, 0, "abc", 0x70, 0);
    // A negative count writes nothing, just as 0 does.
    put_text_n(0, 0, "abc", 0x70, -3);
    EXPECT_EQ(ps::char_at(0, 0), ' ');
    EXPECT_EQ(ps::attr_at(0, 0), 0x07);
    EXPECT_TRUE(ps::calls_of(0x10, 0x09).empty());
    EXPECT_EQ(pc::cursor().row, 4);
    EXPECT_EQ(pc::cursor().column, 9);
  }
}

TEST_F(VideoTest, PutTextNStopsAtCountOrAtTheEndOfTheText) {
  for (int16_t method : {Direct, SnowSafe, Bios}) {
    ps::start();
    console.display_method = method;
    // The text sits in a buffer with bytes after its zero that must not show.
    char buffer[8] = {'a', 'b', 'c', 0, 'X', 'Y', 'Z', 0};
    // The count of 7 reaches past the zero at index 3, so the text's end must stop the output; in
    // the second call below the count of 4 stops it first.
    put_text_n(1, 0, buffer, 0x0F, 7);
    EXPECT_EQ(ps::text_at(1, 0, 5), "abc  ") << method_name(method);
    EXPECT_EQ(ps::attr_at(1, 3), 0x07);
    EXPECT_EQ(std::memcmp(buffer, "abc\0XYZ", 8), 0);
    put_text_n(2, 0, "abcdef", 0x0F, 4);
    EXPECT_EQ(ps::text_at(2, 0, 6), "abcd  ") << method_name(method);
  }
}

TEST_F(VideoTest, CentredTextStartsFortyLessHalfItsLength) {
  struct Case {
    const char* text;
    int column;  // of its first character
  };
  // An odd length leaves the spare blank column on the left; a text of a
  // whole row fills it.
  const std::string row(80, 'r');
  // Half the length is rounded down: "abc" starts at 40 - 1 = 39, the same as "ab", and "a" at 40
  // - 0 = 40. The 80 characters start at 40 - 40 = 0 and leave no neighbour on either side, hence
  // the two conditions further down.
  for (const Case c : {Case{"ab", 39}, Case{"abc", 39}, Case{"a", 40}, Case{row.c_str(), 0}}) {
    ps::start();
    put_text_centred(3, c.text, 0x1E);
    const auto length = static_cast<int>(std::strlen(c.text));
    EXPECT_EQ(ps::text_at(3, c.column, length), c.text) << c.text;
    EXPECT_EQ(ps::attr_at(3, c.column), 0x1E) << c.text;
    if (c.column > 0) {
      EXPECT_EQ(ps::attr_at(3, c.column - 1), 0x07) << c.text;
    }
    if (c.column + length < 80) {
      EXPECT_EQ(ps::attr_at(3, c.column + length), 0x07) << c.text;
    }
  }
}

TEST_F(VideoTest, DirectCellsGoToTheScreenSegmentAtThePageOffset) {
  // A column past 79 runs on into the next row.
  put_text(3, 78, "wrap", 0x07);
  EXPECT_EQ(ps::text_at(3, 78, 4), "wrap");
  EXPECT_EQ(ps::text_at(4, 0, 2), "ap");

  // The offset counts bytes: a row is 80 cells of two bytes, 160 in all, so cell (0, 0) lands in
  // row 2.
  console.page_offset = 320;  // two rows
  put_cell(0, 0, 'P', 0x17);
  EXPECT_EQ(ps::char_at(2, 0), 'P');
  EXPECT_EQ(ps::attr_at(2, 0), 0x17);
  // SnowSafe has no page offset.
  console.display_method = SnowSafe;
  put_cell(0, 0, 'S', 0x17);
  EXPECT_EQ(ps::char_at(0, 0), 'S');
  EXPECT_EQ(ps::char_at(2, 0), 'P');
}

TEST_F(VideoTest, CellsLandWhereTheScreenSegmentSays) {
  struct Case {
    uint8_t mode;
    uint16_t segment;
  };
  for (const Case c : {Case{7, 0xB000}, Case{3, 0xB800}, Case{2, 0xB800}}) {
    ps::start(c.mode);
    EXPECT_EQ(get_video_mode(), c.mode);
    // The segment is set by hand to match the mode, because the cells go where this field says, as
    // the last case of this test shows.
    console.screen_segment = c.segment;
    for (int16_t method : {Direct, SnowSafe, Bios}) {
      console.display_method = method;
      // The method's own number serves as the row. For a method numbered 1 the character's offset
      // is (80 + 5) * 2 = 170, and its attribute follows in the next byte.
      put_cell(static_cast<int16_t>(method), 5, 'M', 0x70);
      EXPECT_EQ(pc::peek(c.segment, static_cast<uint16_t>((method * 80 + 5) * 2)), 'M')
          << "mode " << int{c.mode} << " " << method_name(method);
      EXPECT_EQ(ps::char_at(method, 5), 'M');
      EXPECT_EQ(ps::attr_at(method, 5), 0x70);
    }
  }
  // Writing to the memory of the other adapter leaves the shown one alone.
  ps::start(7);
  console.screen_segment = 0xB800;
  console.display_method = Direct;
  put_cell(0, 0, 'C', 0x07);
  EXPECT_EQ(ps::char_at(0, 0), ' ');
  EXPECT_EQ(pc::peek(0xB800, 0), 'C');
}

TEST_F(VideoTest, DirectRunsPastTheEndOfTheMemoryKeepWhatLiesInside) {
  // Four cells from two before the end of the monochrome memory (4096 bytes),
  // and from the last offset of all, where the 16-bit address wraps to 0.
  struct Case {
    uint16_t page_offset;
    bool fill;
  };
  // From 4092 the cells lie at 4092, 4094, 4096 and 4098, and the last two are dropped. From
  // 0xFFFE the first cell is outside the memory and the next address wraps to 0, so 'b' becomes
  // the first character on the screen.
  for (const Case c : {Case{4092, false}, Case{4092, true}, Case{0xFFFE, false}}) {
    ps::start(7);
    console.screen_segment = pc::segment::mono;
    console.page_offset = c.page_offset;
    if (c.fill)
      fill_blank(0, 0, 0, 3, 0x70);
    else
      put_text(0, 0, "abcd", 0x70);
    console.page_offset = 0;
    const uint16_t seg = pc::segment::mono;
    if (c.page_offset == 4092) {
      EXPECT_EQ(pc::peek(seg, 4092), c.fill ? ' ' : 'a');
      EXPECT_EQ(pc::peek(seg, 4094), c.fill ? ' ' : 'b');
      EXPECT_EQ(pc::peek(seg, 4095), 0x70);
      EXPECT_EQ(ps::char_at(0, 0), ' ');  // nothing wrapped to the start
      EXPECT_EQ(ps::attr_at(0, 0), 0x07);
    } else {
      // The first cell falls outside; the rest land at offset 0 on.
      EXPECT_EQ(ps::text_at(0, 0, 4), "bcd ");
      EXPECT_EQ(ps::attr_at(0, 2), 0x70);
    }
  }
}

TEST_F(VideoTest, UnknownDisplayMethodWritesNothing) {
  console.display_method = 3;
  put_text(0, 0, "none", 0x70);
  fill_blank(0, 0, 0, 3, 0x70);
  // The attribute also shows up a fill, whose blanks could not be told from the empty screen by
  // their characters.
  EXPECT_EQ(ps::attr_at(0, 0), 0x07);
  EXPECT_TRUE(ps::calls().empty());
}

TEST_F(VideoTest, FillBlankWritesTheRectangleBoundsIncluded) {
  // The row is filled with 'x' so that the single blanked cell stands out; equal bounds still
  // cover one cell.
  for (int column = 0; column < 80; ++column) put_cell(3, static_cast<int16_t>(column), 'x', 0x07);
  fill_blank(3, 10, 3, 10, 0x70);
  EXPECT_EQ(ps::text_at(3, 9, 3), "x x");
  EXPECT_EQ(ps::attr_at(3, 10), 0x70);
  EXPECT_EQ(ps::attr_at(3, 9), 0x07);
  EXPECT_EQ(ps::attr_at(3, 11), 0x07);

  fill_blank(5, 2, 7, 4, 0x34);
  // The loops go one cell beyond the rectangle on each side to catch a bound that is off by one.
  for (int row = 4; row <= 8; ++row)
    for (int column = 1; column <= 5; ++column) {
      const bool inside = row >= 5 && row <= 7 && column >= 2 && column <= 4;
      EXPECT_EQ(ps::attr_at(row, column), inside ? 0x34 : 0x07) << row << "," << column;
    }
}

TEST_F(VideoTest, ClearAndScrollCallTheVideoBios) {
  struct Case {
    int16_t lines, top, left, bottom, right;
    uint8_t ah, al;
  };
  // The sign picks the function: 0 and positive counts use 06h, negative ones 07h with the count
  // made positive, so -2 gives AL 2. A count of 0 blanks the whole window.
  const Case cases[] = {
      {0, 0, 0, 24, 79, 0x06, 0}, {3, 2, 4, 20, 70, 0x06, 3}, {-2, 1, 0, 9, 39, 0x07, 2}};
  for (const Case& c : cases) {
    ps::clear_log();
    scroll_window(c.lines, c.top, c.left, c.bottom, c.right, 0x1F);
    ASSERT_EQ(ps::calls().size(), 1u);
    const pc::Registers& r = ps::calls()[0].in;
    EXPECT_EQ(r.a.h(), c.ah);
    EXPECT_EQ(r.a.l(), c.al);
    EXPECT_EQ(r.b.h(), 0x1F);
    EXPECT_EQ(r.c.h(), c.top);
    EXPECT_EQ(r.c.l(), c.left);
    EXPECT_EQ(r.d.h(), c.bottom);
    EXPECT_EQ(r.d.l(), c.right);
  }

  put_text(12, 40, "gone", 0x0F);
  ps::clear_log();
  clear_screen(0x02);
  ASSERT_EQ(ps::calls().size(), 1u);
  const pc::Registers& r = ps::calls()[0].in;
  EXPECT_EQ(r.a.x, 0x0600);
  EXPECT_EQ(r.b.h(), 0x02);
  EXPECT_EQ(r.c.x, 0x0000);
  // DH 0x18 is row 24 and DL 0x4F is column 79, the bottom right corner.
  EXPECT_EQ(r.d.x, 0x184F);
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(ps::row_text(row), std::string(80, ' '));
    EXPECT_EQ(ps::attr_at(row, 0), 0x02);
    EXPECT_EQ(ps::attr_at(row, 79), 0x02);
  }
}

TEST_F(VideoTest, ScrollMovesTheWindowContents) {
  put_text(5, 0, "five", 0x07);
  put_text(6, 0, "six", 0x07);
  scroll_window(1, 5, 0, 6, 79, 0x70);
  EXPECT_EQ(ps::text_at(5, 0, 4), "six ");
  EXPECT_EQ(ps::text_at(6, 0, 4), "    ");
  EXPECT_EQ(ps::attr_at(6, 0), 0x70);
  // Scrolling back does not bring "five" back: it left the window in the first scroll, and the row
  // that opens at the top is blank.
  scroll_window(-1, 5, 0, 6, 79, 0x07);
  EXPECT_EQ(ps::text_at(5, 0, 4), "    ");
  EXPECT_EQ(ps::text_at(6, 0, 4), "six ");
}

TEST_F(VideoTest, CursorPositionIsSetAndReadOnPageZero) {
  set_cursor_pos(24, 79);
  const auto sets = ps::calls_of(0x10, 0x02);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].in.b.h(), 0);
  EXPECT_EQ(sets[0].in.d.h(), 24);
  EXPECT_EQ(sets[0].in.d.l(), 79);
  EXPECT_EQ(get_cursor_row(), 24);
  EXPECT_EQ(get_cursor_column(), 79);
  for (const auto& c : ps::calls_of(0x10, 0x03)) EXPECT_EQ(c.in.b.h(), 0);
}

TEST_F(VideoTest, BlanksAreAtMostARow) {
  struct Case {
    int16_t n;
    size_t length;
  };
  for (const Case c : {Case{120, 80}, Case{80, 80}, Case{0, 0}, Case{5, 5}, Case{-4, 0}}) {
    // The copy into a std::string is compared, so it does not depend on what later calls do to the
    // shared buffer.
    const std::string text = blanks(c.n);
    EXPECT_EQ(text, std::string(c.length, ' ')) << "n = " << c.n;
  }
  // One buffer: a shorter call after a longer one is not left with the tail.
  blanks(80);
  EXPECT_STREQ(blanks(2), "  ");
}

}  // namespace
