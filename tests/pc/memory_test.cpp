// The emulated PC's memory and its BIOS video services on the scripted
// backend: bounds of the two video memories, cursor, scrolling, writing at
// the cursor and the video mode.
#include <gtest/gtest.h>

#include "pc/pc.h"
#include "scripted/scripted.h"

namespace {

namespace ps = pc::scripted;

// Checks the emulated PC from both sides: tests store through pc::poke, pc::memory_run or an
// interrupt call with a filled register set, then read back through pc::peek or the scripted
// backend's view of the screen. Memory, cursor and video mode are state shared by these free
// functions, so the fixture starts the PC again before a test body runs. Tests that go through
// several modes or cases call ps::start themselves inside their loop, since what one case leaves
// on the screen would otherwise be seen by the next.
class PcTest : public ::testing::Test {
 protected:
  void SetUp() override { ps::start(); }
};

// The tests count on registers they leave unset being zero: UnknownFunctionsLeaveTheRegisters
// expects AL to be 0 after this, and the scroll tests leave CL out to mean column 0.
pc::Registers ah(uint8_t function) {
  pc::Registers r;
  r.a.set_h(function);
  return r;
}

// Every cell of the colour page gets a character and attribute from its place.
void fill_pattern(uint16_t seg) {
  // Rows give the letters A to Y and columns the attributes 0 to 79, so a cell that has moved
  // still tells where it came from, and neither a blank nor attribute 0x70 (112) occurs in the
  // pattern.
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) {
      // A cell takes two bytes: row 1, column 1 is cell 81 at offset 162, and the last cell, 1999,
      // is at 3998.
      const auto offset = static_cast<uint16_t>((row * 80 + column) * 2);
      pc::poke(seg, offset, static_cast<uint8_t>('A' + row));
      pc::poke(seg, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(column));
    }
}

TEST_F(PcTest, PowerOnState) {
  EXPECT_EQ(ps::char_at(0, 0), ' ');
  EXPECT_EQ(ps::attr_at(24, 79), 0x07);
  // Odd offsets hold attributes, so 4095 and 16383 are the attribute bytes of the last cells of
  // the two memories, far beyond the displayed page in the colour one.
  EXPECT_EQ(pc::peek(pc::segment::mono, 4095), 0x07);
  EXPECT_EQ(pc::peek(pc::segment::color, 16383), 0x07);
  EXPECT_EQ(pc::cursor().row, 0);
  EXPECT_EQ(pc::cursor().column, 0);
  EXPECT_EQ(pc::cursor().start_line, 6);
  EXPECT_EQ(pc::cursor().end_line, 7);
  EXPECT_EQ(pc::speaker().port61, 0x30);
  EXPECT_EQ(pc::speaker().divisor, 0);
  EXPECT_TRUE(pc::interrupts_enabled());
}

TEST_F(PcTest, StoresOutsideTheVideoMemoriesAreDropped) {
  pc::poke(pc::segment::mono, 4095, 0x41);
  pc::poke(pc::segment::mono, 4096, 0x42);  // one past the monochrome memory
  pc::poke(pc::segment::color, 16383, 0x43);
  pc::poke(pc::segment::color, 16384, 0x44);
  pc::poke(pc::segment::color, 0xFFFF, 0x45);
  // On a real PC this would be the same byte as 0xB800:0010; here a segment has to match the start
  // of a memory exactly.
  pc::poke(0xB801, 0, 0x46);  // a segment that no memory starts at
  pc::poke(0x0000, 0, 0x47);
  // The two bytes are judged separately: 0x48 lands at 4095 and replaces the 0x41 stored above,
  // while 0x49 at 4096 is dropped.
  pc::poke16(pc::segment::mono, 4095, 0x4948);  // straddles the end

  EXPECT_EQ(pc::peek(pc::segment::mono, 4095), 0x48);
  EXPECT_EQ(pc::peek(pc::segment::mono, 4096), 0xFF);
  EXPECT_EQ(pc::peek(pc::segment::color, 16383), 0x43);
  EXPECT_EQ(pc::peek(pc::segment::color, 16384), 0xFF);
  EXPECT_EQ(pc::peek(pc::segment::color, 0xFFFF), 0xFF);
  EXPECT_EQ(pc::peek(0xB801, 0), 0xFF);
  EXPECT_EQ(pc::peek(0x0000, 0), 0xFF);
  // Neither memory was touched at its start by the stray stores.
  EXPECT_EQ(pc::peek(pc::segment::color, 0), ' ');
  EXPECT_EQ(pc::peek(pc::segment::mono, 0), ' ');
  // The high byte's offset, 0x10000, no longer fits in 16 bits.
  pc::poke16(pc::segment::mono, 0xFFFF, 0x1234);  // the last offset of all
  EXPECT_EQ(pc::peek(pc::segment::mono, 0xFFFF), 0xFF);
}

TEST_F(PcTest, AMemoryRunIsGivenOnlyWhenItLiesWhollyInside) {
  struct Case {
    uint16_t seg, offset;
    uint32_t length;
    bool given;
  };
  // A run may end exactly at the end of the memory: 16382 + 2 = 16384 is given, 16383 + 2 is not.
  // An empty run may start at the end but not beyond it. With length 0xFFFFFFFF at offset 2 a
  // 32-bit sum would wrap to 1 and seem to fit, so the bounds check must not depend on such a sum.
  const Case cases[] = {
      {pc::segment::color, 0, 4000, true},
      {pc::segment::color, 16382, 2, true},
      {pc::segment::color, 16383, 2, false},
      {pc::segment::color, 16384, 0, true},
      {pc::segment::color, 16385, 0, false},
      {pc::segment::color, 0, 16385, false},
      {pc::segment::mono, 4094, 2, true},
      {pc::segment::mono, 4095, 2, false},
      {pc::segment::mono, 0xFFFF, 2, false},
      {pc::segment::mono, 2, 0xFFFFFFFF, false},
      {0xB801, 0, 2, false},
      {0x0000, 0, 1, false},
  };
  for (const Case& c : cases) {
    uint8_t* run = pc::memory_run(c.seg, c.offset, c.length);
    EXPECT_EQ(run != nullptr, c.given) << std::hex << c.seg << ":" << c.offset << " +" << c.length;
    // The empty run at 16384 is given as a pointer too, but there is no byte behind it to write.
    if (run != nullptr && c.length > 0) {
      // Reading the byte back through peek shows that the pointer leads into the memory itself and
      // not to a copy.
      run[0] = 0x5A;
      EXPECT_EQ(pc::peek(c.seg, c.offset), 0x5A);
    }
  }
}

TEST_F(PcTest, WordStoreIsLowByteFirst) {
  pc::poke16(pc::segment::color, 10, 0x1E41);
  EXPECT_EQ(pc::peek(pc::segment::color, 10), 0x41);
  EXPECT_EQ(pc::peek(pc::segment::color, 11), 0x1E);
  EXPECT_EQ(ps::char_at(0, 5), 'A');
  EXPECT_EQ(ps::attr_at(0, 5), 0x1E);
}

TEST_F(PcTest, VideoModeChoosesTheScreenSegment) {
  struct Case {
    uint8_t mode;
    uint16_t segment;
  };
  for (const Case c : {Case{7, pc::segment::mono}, Case{3, pc::segment::color},
                       Case{2, pc::segment::color}, Case{0, pc::segment::color}}) {
    ps::start(c.mode);
    pc::Registers r = ah(0x0F);
    pc::int10(r);
    EXPECT_EQ(r.a.l(), c.mode);
    // AH returns the number of columns, which is 80 here even for mode 0.
    EXPECT_EQ(r.a.h(), 80);
    EXPECT_EQ(pc::screen_segment(), c.segment);
    pc::poke(c.segment, 2 * 81, 'Q');
    EXPECT_EQ(ps::char_at(1, 1), 'Q') << "mode " << int{c.mode};
  }
  // The mode can also change without a restart: the loop ended in mode 0, so the segment has to
  // move from colour to monochrome here.
  ps::set_video_mode(7);
  EXPECT_EQ(pc::screen_segment(), pc::segment::mono);
}

TEST_F(PcTest, CursorShapeAndPositionOfPageZero) {
  pc::Registers r = ah(0x01);
  r.c.set_h(0x2F);
  r.c.set_l(0x0F);
  pc::int10(r);
  // Starting from a fresh register set also puts BH back to 0, which selects page 0.
  r = ah(0x02);
  r.d.set_h(12);
  r.d.set_l(40);
  pc::int10(r);
  r = ah(0x02);  // another page: page 0's cursor stays
  r.b.set_h(1);
  r.d.set_h(3);
  pc::int10(r);

  r = ah(0x03);
  pc::int10(r);
  EXPECT_EQ(r.d.h(), 12);
  EXPECT_EQ(r.d.l(), 40);
  EXPECT_EQ(r.c.h(), 0x2F);
  EXPECT_EQ(r.c.l(), 0x0F);
  // The shape byte is kept whole, with bit 5 (0x20) still in it, and not cut down to a scan line
  // number.
  EXPECT_EQ(pc::cursor().start_line, 0x2F);
}

TEST_F(PcTest, WriteCharacterRepeatsAtTheCursorWithoutMovingIt) {
  pc::Registers r = ah(0x02);
  r.d.set_h(2);
  r.d.set_l(78);
  pc::int10(r);
  r = ah(0x09);
  r.a.set_l('x');
  r.b.set_l(0x4E);
  r.c.x = 3;
  pc::int10(r);
  // The three copies fill columns 78 and 79 of row 2 and column 0 of row 3; the text starts one
  // cell before them and ends one after.
  EXPECT_EQ(ps::text_at(2, 77, 5), " xxx ");  // on into the next row
  EXPECT_EQ(ps::attr_at(3, 0), 0x4E);
  EXPECT_EQ(ps::attr_at(3, 1), 0x07);
  EXPECT_EQ(pc::cursor().row, 2);
  EXPECT_EQ(pc::cursor().column, 78);

  // Far more copies than the memory holds: they end at its end.
  r = ah(0x09);
  // The cursor is still at row 2, column 78, which is offset 476, so 7954 cells remain up to the
  // end of the 16384 bytes, against 65535 copies asked for.
  r.a.set_l('z');
  r.c.x = 0xFFFF;
  pc::int10(r);
  EXPECT_EQ(pc::peek(pc::segment::color, 16382), 'z');
  EXPECT_EQ(pc::peek(pc::segment::mono, 0), ' ');
}

TEST_F(PcTest, UnknownFunctionsLeaveTheRegisters) {
  for (uint8_t f : {0x00, 0x05, 0x0E, 0x10}) {
    pc::Registers r = ah(f);
    r.b.x = 0x1234;
    r.c.x = 0x5678;
    r.d.x = 0x9ABC;
    pc::int10(r);
    EXPECT_EQ(r.a.x, f << 8);
    EXPECT_EQ(r.b.x, 0x1234);
    EXPECT_EQ(r.c.x, 0x5678);
    EXPECT_EQ(r.d.x, 0x9ABC);
  }
  // The DOS call to end the program returns to its caller here like other unknown functions, with
  // the registers as they were.
  pc::Registers r = ah(0x4C);
  pc::int21(r);
  EXPECT_EQ(r.a.x, 0x4C00);
}

// One call of the scroll functions: function and lines go to AH and AL, top and left to CH and CL,
// bottom and right to DH and DL. The expectation is a function and not a table, because it is
// asked about all 2000 cells.
struct ScrollCase {
  const char* name;
  uint8_t function;
  uint8_t lines;
  uint8_t top, left, bottom, right;
  // The character expected at (row, column): the row letter it came from,
  // or ' ' for a blanked cell.
  char (*expected)(int row, int column);
};

// Row 5 of the window shows row 7's H and row 8 shows K from row 10, the window's last row; rows 9
// and 10 have nothing to take and are blank.
char scroll_up_2(int row, int column) {
  const bool inside = row >= 5 && row <= 10 && column >= 10 && column <= 20;
  if (!inside) return static_cast<char>('A' + row);
  return row <= 8 ? static_cast<char>('A' + row + 2) : ' ';
}
// Row 6 shows row 5's F and row 10 shows row 9's J; the K of row 10 is lost and row 5 is blank.
char scroll_down_1(int row, int column) {
  const bool inside = row >= 5 && row <= 10 && column >= 10 && column <= 20;
  if (!inside) return static_cast<char>('A' + row);
  return row == 5 ? ' ' : static_cast<char>('A' + row - 1);
}
// Serves for 0 lines, which blanks the whole window, and for 9 lines, more than the window's six
// rows, so that no row survives.
char blank_window(int row, int column) {
  const bool inside = row >= 5 && row <= 10 && column >= 10 && column <= 20;
  return inside ? ' ' : static_cast<char>('A' + row);
}
// The case asks for a window down to row 200 and column 255, which has to stop at row 24 and
// column 79.
char blank_from_20_60(int row, int column) {
  return row >= 20 && column >= 60 ? ' ' : static_cast<char>('A' + row);
}

TEST_F(PcTest, ScrollWindow) {
  const ScrollCase cases[] = {
      {"up 2", 0x06, 2, 5, 10, 10, 20, scroll_up_2},
      {"down 1", 0x07, 1, 5, 10, 10, 20, scroll_down_1},
      {"up 0 blanks", 0x06, 0, 5, 10, 10, 20, blank_window},
      {"down 0 blanks", 0x07, 0, 5, 10, 10, 20, blank_window},
      {"more lines than the window", 0x06, 9, 5, 10, 10, 20, blank_window},
      {"window clipped to the screen", 0x06, 0, 20, 60, 200, 255, blank_from_20_60},
  };
  for (const ScrollCase& c : cases) {
    // Modes 3 and 7 put the same scroll through the colour and the monochrome memory.
    for (uint8_t mode : {3, 7}) {
      ps::start(mode);
      fill_pattern(pc::screen_segment());
      pc::Registers r = ah(c.function);
      r.a.set_l(c.lines);
      // The fill attribute 0x70 is 112, above the highest column number 79, so it can't be
      // mistaken for an attribute of the pattern.
      r.b.set_h(0x70);
      r.c.set_h(c.top);
      r.c.set_l(c.left);
      r.d.set_h(c.bottom);
      r.d.set_l(c.right);
      pc::int10(r);
      for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
          const char want = c.expected(row, column);
          ASSERT_EQ(ps::char_at(row, column), static_cast<uint8_t>(want))
              << c.name << ", mode " << int{mode} << " at " << row << "," << column;
          // A moved cell keeps its attribute; a blanked one gets BH.
          ASSERT_EQ(ps::attr_at(row, column), want == ' ' ? 0x70 : column)
              << c.name << " at " << row << "," << column;
        }
    }
  }
}

// Every store into the page on display tells which of its rows it touched,
// since the renderer compares only those again: byte stores, runs, the
// BIOS's scrolls and writes at the cursor, and nothing for a store beyond
// the page or in the other memory.
TEST_F(PcTest, StoresTellTheRowsTheyWrote) {
  constexpr uint32_t row = 1;
  // The lambdas capture nothing, so they convert to plain function pointers. The word case stores
  // at 959 and 960, the last byte of row 5 and the first of row 6. The run covers 1750 to 2069,
  // which touches rows 10 to 12, and counts as written as soon as it is handed out: the case
  // itself writes nothing through it.
  const struct {
    const char* name;
    void (*store)();
    uint32_t rows;
  } cases[] = {
      {"nothing", [] {}, 0},
      {"a byte", [] { pc::poke(pc::segment::color, 3 * 160 + 7, 'A'); }, row << 3},
      {"the last byte of a row", [] { pc::poke(pc::segment::color, 4 * 160 + 159, 7); }, row << 4},
      {"a word across two rows", [] { pc::poke16(pc::segment::color, 5 * 160 + 159, 0x0741); },
       row << 5 | row << 6},
      {"a run over three rows", [] { pc::memory_run(pc::segment::color, 10 * 160 + 150, 2 * 160); },
       row << 10 | row << 11 | row << 12},
      {"beyond the page", [] { pc::poke(pc::segment::color, 4000, 'A'); }, 0},
      {"the other memory", [] { pc::poke(pc::segment::mono, 0, 'A'); }, 0},
      {"a scroll of rows 20 to 23",
       [] {
         pc::Registers r = ah(0x06);
         // The high byte is the row and the low byte the column, so the window is rows 20 to 23,
         // columns 5 to 70; AL is 0, which blanks it.
         r.c.x = 20 << 8 | 5;
         r.d.x = 23 << 8 | 70;
         pc::int10(r);
       },
       row << 20 | row << 21 | row << 22 | row << 23},
      {"a write at the cursor on the last row",
       [] {
         pc::Registers r = ah(0x02);
         r.d.x = 24 << 8 | 79;
         pc::int10(r);
         r = ah(0x09);
         r.a.set_l('A');
         r.c.x = 1;
         pc::int10(r);
       },
       row << 24},
  };
  for (const auto& c : cases) {
    ps::start(3);
    // The power-on rows must be taken before the store, or their 25 set bits would hide the ones
    // it adds.
    EXPECT_EQ(pc::screen_take_written_rows(), (row << 25) - 1) << "power-on: every row";
    EXPECT_EQ(pc::screen_take_written_rows(), 0u) << "taken once";
    c.store();
    EXPECT_EQ(pc::screen_take_written_rows(), c.rows) << c.name;
  }
}

TEST_F(PcTest, ScrollWithTheWindowInsideOutDoesNothing) {
  fill_pattern(pc::segment::color);
  pc::Registers r = ah(0x06);
  // Top row 10 lies below bottom row 5, so the window holds no rows and must not be swapped round.
  r.c.set_h(10);
  r.d.set_h(5);
  r.d.set_l(79);
  pc::int10(r);
  r = ah(0x06);
  r.c.set_h(30);  // below the screen
  r.d.set_h(40);
  r.d.set_l(79);
  pc::int10(r);
  // Column 0 is enough to look at, since CL is 0 in both calls and the window would begin there.
  for (int row = 0; row < 25; ++row) EXPECT_EQ(ps::char_at(row, 0), 'A' + row);
}

}  // namespace
