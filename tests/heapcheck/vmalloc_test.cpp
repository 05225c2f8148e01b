// Tests of the checking allocator: the block layout and guards, the table of
// tracked blocks, the heap log and its dumps, and the misuse that ends the run.
#include "heapcheck/vmalloc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// The run-time library's notation of the address offset bytes from p; done on
// integers, since the address need not lie inside any object.
std::string pointer_text(const void* p, long offset = 0) {
  // Thirty-two characters hold "0x" and the 16 digits of a 64-bit address.
  char text[32];
  // A negative offset turns into a huge unsigned value, but unsigned addition wraps, so -2 still
  // yields the address two bytes lower.
  const std::uintptr_t a =
      reinterpret_cast<std::uintptr_t>(p) + static_cast<std::uintptr_t>(offset);
  std::snprintf(text, sizeof text, "%p", reinterpret_cast<void*>(a));
  return text;
}

// The log is opened by its bare name, so the current directory decides which file is read. The
// bytes are taken unchanged, zero bytes and values above 127 included, which the dump test relies
// on.
std::string log_text() {
  const std::vector<unsigned char> bytes = read_file("vmalloc");
  return {bytes.begin(), bytes.end()};
}

// The log's lines without their newlines; a last line without one shows as
// a line of its own so that a missing newline fails the comparison.
std::vector<std::string> log_lines() {
  const std::string text = log_text();
  std::vector<std::string> lines;
  // For "a\nb" the first pass stores "a" and moves start to 2; the second finds no newline and
  // stores "b<no newline>". An empty log gives no lines.
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no newline>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

unsigned char* bytes_of(void* p) {
  return static_cast<unsigned char*>(p);
}

// Leaves vdebug alone, so a test here sees the allocator with checking off and can switch it on
// for itself.
class HeapcheckOff : public ::testing::Test {
 protected:
  TempDir dir_;
};

// Checking is on from SetUp to TearDown. The table behind vblocks and vcount is global and not
// reset here: vcount can stay above 0 after the last block is freed, as at the end of
// EntriesAreReusedAndTheCountShrinksByOne, where it is 2. A test that expects exact counts
// therefore needs a table no such test has used in the same process.
class Heapcheck : public ::testing::Test {
 protected:
  void SetUp() override { vdebug = 1; }
  void TearDown() override { vdebug = 0; }
  TempDir dir_;
};

using HeapcheckDeathTest = Heapcheck;

TEST_F(HeapcheckOff, PlainBlocksKeepTheOffsetAndLogNothing) {
  ASSERT_EQ(vdebug, 0);
  unsigned char* p = bytes_of(VMALLOC(10));
  ASSERT_NE(p, nullptr);
  // 14 zero bytes around the 10 asked for: the guards are not written.
  for (int k = -2; k < 12; ++k) EXPECT_EQ(p[k], 0) << "offset " << k;
  std::memcpy(p, "0123456789", 10);
  p = bytes_of(VREALLOC(p, 30));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, "0123456789", 10), 0);
  unsigned char* fresh = bytes_of(VREALLOC(nullptr, 3));
  ASSERT_NE(fresh, nullptr);
  // The OR of the three bytes is 0 only if each of them is 0, so this one check shows that a
  // realloc of null hands out cleared memory.
  EXPECT_EQ(fresh[0] | fresh[1] | fresh[2], 0);

  // With checking off these three calls must write nothing; the missing log file at the end of the
  // test proves it.
  vdump("off");
  vsummary("off");
  vdumpblock(0);
  // The sanitizer checks that what is given back is what was obtained.
  VFREE(p);
  VFREE(fresh);
  VFREE(nullptr);

  EXPECT_EQ(vcount, 0);
  EXPECT_EQ(vblocks[0].addr, nullptr);
  EXPECT_FALSE(std::filesystem::exists("vmalloc"));
}

// The largest request, 65531 bytes, plus the two guards of 2 bytes each comes to 65535, the most
// that 16 bits can count. One byte more is refused, and a refused realloc leaves the old block
// with the caller, who must still free it.
TEST_F(HeapcheckOff, RequestsBeyondSixteenBitsAreRefused) {
  EXPECT_EQ(VMALLOC(vmax_size + 1), nullptr);
  EXPECT_EQ(VMALLOC(100000), nullptr);
  void* largest = VMALLOC(vmax_size);
  ASSERT_NE(largest, nullptr);
  EXPECT_EQ(VREALLOC(largest, vmax_size + 1), nullptr);
  VFREE(largest);
}

TEST_F(Heapcheck, TheFirstLineOfARunReplacesAnOldLog) {
  write_file("vmalloc", {'o', 'l', 'd', '\n'});
  // An allocation and a free with checking off must not touch the log, so the old text has to
  // survive until the first tracked call.
  vdebug = 0;
  VFREE(VMALLOC(1));
  EXPECT_EQ(log_text(), "old\n");

  vdebug = 1;
  unsigned char* p = bytes_of(vmalloc("main.c", 120, 10));
  ASSERT_NE(p, nullptr);
  // Hidden bytes, leading guard, ten zero bytes, trailing guard.
  const unsigned char expected[16] = {0, 0, 170, 170, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 170, 170};
  EXPECT_EQ(std::memcmp(p - 4, expected, sizeof expected), 0);
  // The table stores the address of the leading guard, two bytes below the caller's pointer, and
  // the size as asked for, without guards. Log lines and dumps show that same lower address.
  EXPECT_EQ(vblocks[0].addr, p - 2);
  EXPECT_EQ(vblocks[0].size, 10);
  EXPECT_EQ(vcount, 1);
  // The text is made while the block is live, because p may not be used once it has been freed.
  const std::string block = pointer_text(p, -2);

  vfree("main.c", 130, p);
  EXPECT_EQ(vcount, 0);
  EXPECT_EQ(vblocks[0].addr, nullptr);
  EXPECT_EQ(
      log_lines(),
      (std::vector<std::string>{
          "vmalloc  addr=" + block + ":size=   10:FILE=main.c               :LINE=  120:X=  0",
          "vfree    addr=" + block + ":size=   10:FILE=main.c               :LINE=  130:X=  0",
      }));
}

TEST_F(Heapcheck, RefusedRequestsLeaveNoTrace) {
  EXPECT_EQ(vmalloc("big.c", 1, vmax_size + 1), nullptr);
  EXPECT_EQ(vcalloc("big.c", 2, 4, 16383), nullptr);  // 65532
  EXPECT_EQ(vcount, 0);
  // The log comes into being with its first line, so a missing file shows that neither refusal
  // logged anything.
  EXPECT_FALSE(std::filesystem::exists("vmalloc"));

  void* largest = vmalloc("big.c", 3, vmax_size);
  ASSERT_NE(largest, nullptr);
  EXPECT_EQ(vblocks[0].size, vmax_size);
  EXPECT_EQ(vrealloc("big.c", 4, largest, vmax_size + 1), nullptr);
  EXPECT_EQ(vblocks[0].size, vmax_size);
  vfree("big.c", 5, largest);
  // Only the successful vmalloc and the vfree have a line; the refused vrealloc between them adds
  // none.
  EXPECT_EQ(log_lines().size(), 2u);
  EXPECT_NE(log_lines()[0].find(":size=65531:"), std::string::npos);
}

TEST_F(Heapcheck, CallocCutsTheProductToSixteenBits) {
  struct Case {
    std::size_t count, size, expected;
  };
  // The product is taken modulo 65536: 2 x 32768 = 65536 becomes 0, 65537 x 3 = 196611 becomes 3,
  // and 256 x 257 = 65792 becomes 256. A product that fits 16 bits but exceeds vmax_size, such as
  // 65532, is refused instead. Freeing the block at the end of each pass lets the next case use
  // entry 0 again.
  for (const Case c : {Case{3, 5, 15}, Case{2, 32768, 0}, Case{65537, 3, 3}, Case{256, 257, 256}}) {
    SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.size));
    unsigned char* p = bytes_of(VCALLOC(c.count, c.size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(vblocks[0].size, c.expected);
    for (std::size_t k = 0; k < c.expected; ++k) ASSERT_EQ(p[k], 0) << k;
    // The guard starts right behind the cut size, so for a size of 0 it sits at the returned
    // pointer itself.
    EXPECT_EQ(p[c.expected], vguard);
    VFREE(p);
  }
}

// A new block takes the lowest free entry, and X in the log is the index of that entry. vcount is
// the end of the used part of the table rather than the number of live blocks, so code that walks
// the table must expect free entries below it.
TEST_F(Heapcheck, EntriesAreReusedAndTheCountShrinksByOne) {
  void* a = VMALLOC(10);
  void* b = VMALLOC(20);
  void* c = VMALLOC(30);
  EXPECT_EQ(vcount, 3);
  vfree("reuse.c", 7, b);
  EXPECT_EQ(log_lines().back().substr(0, 9), "vfree    ");
  EXPECT_TRUE(
      log_lines().back().ends_with(":size=   20:FILE=reuse.c              :LINE=    7:X=  1"));
  EXPECT_EQ(vblocks[1].addr, nullptr);
  EXPECT_EQ(vcount, 3);

  void* d = VMALLOC(40);
  EXPECT_EQ(vblocks[1].addr, bytes_of(d) - 2);
  EXPECT_NE(log_lines().back().find(":X=  1"), std::string::npos);
  EXPECT_EQ(vcount, 3);
  VFREE(c);
  EXPECT_EQ(vcount, 2);

  // Only the last entry leaves the counted part: the free entry below stays.
  VFREE(d);
  EXPECT_EQ(vcount, 1);
  // From a count of 1, e takes entry 1 and f entry 2, which makes the count 3. Freeing e leaves it
  // at 3 because f lies above; freeing f lowers it to 2, although entry 1 is free as well. Freeing
  // a, in entry 0, changes nothing.
  void* e = VMALLOC(1);
  void* f = VMALLOC(1);
  VFREE(e);
  VFREE(f);
  EXPECT_EQ(vcount, 2);
  EXPECT_EQ(vblocks[1].addr, nullptr);
  VFREE(a);
  EXPECT_EQ(vcount, 2);
}

TEST_F(Heapcheck, ReallocKeepsTheEntryAndMovesTheGuards) {
  unsigned char* p = bytes_of(vmalloc("r.c", 1, 4));
  void* other = vmalloc("r.c", 2, 1);
  std::memcpy(p, "wxyz", 4);
  const std::string old_block = pointer_text(p, -2);

  unsigned char* q = bytes_of(vrealloc("r.c", 3, p, 9));
  ASSERT_NE(q, nullptr);
  // The line pairs the old address with the new size, so a reader of the log can match it to the
  // earlier vmalloc line.
  EXPECT_EQ(log_lines().back(), "vrealloc addr=" + old_block +
                                    ":size=    9:FILE=r.c                  :LINE=    3:X=  0");
  EXPECT_EQ(vblocks[0].addr, q - 2);
  EXPECT_EQ(vblocks[0].size, 9);
  EXPECT_EQ(vcount, 2);
  // The old trailing guard and the bytes added behind it read as zero.
  const unsigned char grown[13] = {170, 170, 'w', 'x', 'y', 'z', 0, 0, 0, 0, 0, 170, 170};
  EXPECT_EQ(std::memcmp(q - 2, grown, sizeof grown), 0);

  unsigned char* r = bytes_of(vrealloc("r.c", 4, q, 2));
  ASSERT_NE(r, nullptr);
  // Shrinking to 2 puts the trailing guard where 'y' and 'z' were.
  const unsigned char shrunk[6] = {170, 170, 'w', 'x', 170, 170};
  EXPECT_EQ(std::memcmp(r - 2, shrunk, sizeof shrunk), 0);

  // A size the layout cannot hold is refused: no line, the block as it was.
  const std::size_t lines_before = log_lines().size();
  EXPECT_EQ(vrealloc("r.c", 5, r, 70000), nullptr);
  EXPECT_EQ(log_lines().size(), lines_before);
  EXPECT_EQ(std::memcmp(r - 2, shrunk, sizeof shrunk), 0);
  EXPECT_EQ(vblocks[0].addr, r - 2);
  EXPECT_EQ(vblocks[0].size, 2);

  vfree("r.c", 6, r);  // passes the guard check
  EXPECT_EQ(vcount, 2);
  vfree("r.c", 7, other);
  // The other block held entry 1, the last one, so the count drops by one; entry 0, freed earlier,
  // is still counted.
  EXPECT_EQ(vcount, 1);
}

// The name field is at least 21 characters wide and never cuts a longer name. The name with
// percent signs must come out as plain text, which fails if it is ever used as a format string.
TEST_F(Heapcheck, FileNamesArePaddedOrWidenTheLine) {
  struct Case {
    const char* file;
    const char* shown;
  };
  const Case cases[] = {
      {"a.c", "a.c                  "},
      {"exactly_twenty_one.cc", "exactly_twenty_one.cc"},
      {"src/a/much/longer/path/name.c", "src/a/much/longer/path/name.c"},
      {"%s%n.c", "%s%n.c               "},
      {"", "                     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    void* p = vmalloc(c.file, 1, 2);
    void* q = vrealloc(c.file, 2, p, 3);
    vfree(c.file, 3, q);
    const std::vector<std::string> lines = log_lines();
    ASSERT_GE(lines.size(), 3u);
    const std::string field = std::string(":FILE=") + c.shown + ":LINE=";
    // The log grows from case to case, so only its last three lines belong to this one. The
    // assertion above keeps the unsigned subtraction from wrapping.
    for (std::size_t k = lines.size() - 3; k < lines.size(); ++k) {
      EXPECT_NE(lines[k].find(field), std::string::npos) << lines[k];
    }
  }
}

// A dump gives the size with the guards, 3 + 4 = 7, and starts two bytes before the leading guard,
// so the first block takes 2 + 7 = 9 byte lines and the empty one 2 + 4 = 6.
TEST_F(Heapcheck, ByteDumpsMarkTheGuardsAndTheCallersBytes) {
  unsigned char* p = bytes_of(vmalloc("d.c", 1, 3));
  unsigned char* empty = bytes_of(vmalloc("d.c", 2, 0));
  std::memcpy(p, "abc", 3);

  const auto byte_line = [](const unsigned char* block, long offset, const std::string& rest) {
    return pointer_text(block, offset) + " : " + rest;
  };
  const unsigned char* b = p - 2;
  const unsigned char* e = empty - 2;
  const std::string guard = "aa : \xAA";
  const std::vector<std::string> three = {
      byte_line(b, -2, "00 : "),
      byte_line(b, -1, "00 : "),
      byte_line(b, 0, guard + "<= leading known pattern"),
      byte_line(b, 1, guard),
      byte_line(b, 2, "61 : a<= address of malloc buffer"),
      byte_line(b, 3, "62 : b"),
      byte_line(b, 4, "63 : c"),
      byte_line(b, 5, guard + "<= trailing known pattern"),
      byte_line(b, 6, guard),
  };
  const std::vector<std::string> none = {
      byte_line(e, -2, "00 : "),
      byte_line(e, -1, "00 : "),
      byte_line(e, 0, guard + "<= leading known pattern"),
      byte_line(e, 1, guard),
      byte_line(e, 2, guard + "<= address of malloc buffer<= trailing known pattern"),
      byte_line(e, 3, guard),
  };

  vdump("two blocks");
  std::vector<std::string> expected = {
      "======== Dump of malloc heap (two blocks) ========",
      "===== Malloc buffer addr:" + pointer_text(b),
      "===== Malloc buffer size:7",
  };
  expected.insert(expected.end(), three.begin(), three.end());
  expected.push_back("===== Malloc buffer addr:" + pointer_text(e));
  expected.push_back("===== Malloc buffer size:4");
  expected.insert(expected.end(), none.begin(), none.end());
  std::vector<std::string> lines = log_lines();
  // The two extra lines at the front are those of the vmalloc calls that made the blocks.
  ASSERT_EQ(lines.size(), 2 + expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), expected);
  // A zero byte shows as no character at all, not as a zero byte in the log.
  EXPECT_EQ(log_text().find('\0'), std::string::npos);

  // The summary leaves out the bytes, and freed entries drop out of both.
  VFREE(p);
  vsummary("%s%n");
  lines = log_lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{
                "======== Dump of malloc heap (%s%n) ========",
                "===== Malloc buffer addr:" + pointer_text(e),
                "===== Malloc buffer size:4",
            }));

  vdumpblock(0);  // a free entry has nothing to dump
  vdumpblock(-1);
  // Valid entries run from 0 to vmax_blocks - 1; the numbers just outside on both sides are
  // ignored without a log line.
  vdumpblock(vmax_blocks);
  EXPECT_EQ(log_lines(), lines);
  VFREE(empty);
}

TEST_F(HeapcheckDeathTest, The851stAllocationEndsTheRun) {
  std::vector<void*> blocks;
  for (int i = 0; i < vmax_blocks; ++i) blocks.push_back(vmalloc("many.c", 1, 1));
  EXPECT_EQ(vcount, vmax_blocks);
  // The call runs in a child process. The child's exit leaves the table and blocks here unchanged,
  // but what it wrote to the log file can be read afterwards.
  EXPECT_EXIT(vmalloc("many.c", 851, 1), ::testing::ExitedWithCode(1),
              "^ERROR: too many mallocs:FILE=many\\.c:LINE=851:X=850\n$");

  const std::vector<std::string> lines = log_lines();
  // That is 850 lines for the blocks that fit, the line of the 851st, which is logged before the
  // table is found full, and the error.
  ASSERT_EQ(lines.size(), 852u);
  EXPECT_TRUE(lines[849].ends_with(":X=849"));
  EXPECT_EQ(lines[850].substr(0, 14), "vmalloc  addr=");
  EXPECT_TRUE(lines[850].ends_with(":size=    1:FILE=many.c               :LINE=  851:X=850"));
  EXPECT_EQ(lines[851], "ERROR: too many mallocs:FILE=many.c:LINE=851:X=850");
  for (void* p : blocks) VFREE(p);
}

class HeapcheckCorruptionDeathTest : public Heapcheck,
                                     public ::testing::WithParamInterface<const char*> {};

TEST_P(HeapcheckCorruptionDeathTest, AByteWrittenPastABlockIsReportedAndDumped) {
  const std::string name = GetParam();
  unsigned char* first = bytes_of(vmalloc("c.c", 1, 3));
  unsigned char* second = bytes_of(vmalloc("c.c", 2, 5));
  // In a block of 5 bytes, index 5 is the first byte of the trailing guard.
  second[5] = 'Z';

  // The calls on a block are given the intact first one, yet entry 1 must be reported: the whole
  // table is checked, not just the block passed in.
  const auto call = [&] {
    if (name == "vmalloc") vmalloc("c.c", 9, 1);
    if (name == "vfree") vfree("c.c", 9, first);
    if (name == "vrealloc") vrealloc("c.c", 9, first, 8);
  };
  const std::string error =
      "ERROR: FILE=c.c                  :LINE=    9:X=  1 Malloc Area Corrupted (" + name + ")";
  EXPECT_EXIT(
      call(), ::testing::ExitedWithCode(1),
      "^ERROR: FILE=c\\.c {18}:LINE=    9:X=  1 Malloc Area Corrupted \\(" + name + "\\)\n$");

  const std::vector<std::string> lines = log_lines();
  // Two allocations, the error and 11 byte lines: 2 hidden bytes, 2 guard, 5 caller and 2 guard.
  // The failing call has no line of its own, since the check comes before its logging. The byte at
  // offset k from the leading guard is in lines[k + 5].
  ASSERT_EQ(lines.size(), 2u + 1 + 11);
  EXPECT_EQ(lines[2], error);
  const unsigned char* b = second - 2;
  EXPECT_EQ(lines[3], pointer_text(b, -2) + " : 00 : ");
  EXPECT_EQ(lines[5], pointer_text(b, 0) + " : aa : \xAA<= leading known pattern");
  EXPECT_EQ(lines[7], pointer_text(b, 2) + " : 00 : <= address of malloc buffer");
  EXPECT_EQ(lines[12], pointer_text(b, 7) + " : 5a : Z<= trailing known pattern");
  EXPECT_EQ(lines[13], pointer_text(b, 8) + " : aa : \xAA");

  // The guard must be whole again before the first VFREE, which checks this block too and would
  // end the test run.
  second[5] = vguard;
  VFREE(first);
  VFREE(second);
}

// Each name both selects the call and appears in the expected message, so a new name here needs a
// branch in the lambda too.
INSTANTIATE_TEST_SUITE_P(EveryCheckingEntry, HeapcheckCorruptionDeathTest,
                         ::testing::Values("vmalloc", "vfree", "vrealloc"));

TEST_F(HeapcheckDeathTest, TheFirstDamagedBlockInTableOrderIsReported) {
  unsigned char* first = bytes_of(vmalloc("c.c", 1, 2));
  unsigned char* second = bytes_of(vmalloc("c.c", 2, 2));
  // The later entry is damaged first, so a report of entry 0 shows that table order decides, not
  // the order of the damage.
  second[2] = 0;
  first[-1] = 0x41;  // the second byte of the leading guard
  EXPECT_EXIT(vmalloc("c.c", 3, 1), ::testing::ExitedWithCode(1), "X=  0 Malloc Area Corrupted");

  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 2u + 1 + 8);
  const unsigned char* b = first - 2;
  EXPECT_EQ(lines[5], pointer_text(b, 0) + " : aa : \xAA<= leading known pattern");
  EXPECT_EQ(lines[6], pointer_text(b, 1) + " : 41 : A");

  first[-1] = vguard;
  second[2] = vguard;
  VFREE(first);
  VFREE(second);
}

TEST_F(HeapcheckDeathTest, PointersThatWereNeverHandedOutEndTheRun) {
  vdebug = 0;
  // A block obtained with checking off is real but has no table entry, which makes it foreign to
  // the checking calls.
  unsigned char* untracked = bytes_of(VMALLOC(4));
  vdebug = 1;
  void* gone = VMALLOC(1);
  void* kept = VMALLOC(1);
  VFREE(gone);  // vcount stays 2
  unsigned char local[8] = {};

  EXPECT_EXIT(vfree("f.c", 3, untracked), ::testing::ExitedWithCode(1),
              "^ERROR: location to free is not in list:FILE=f\\.c:LINE=3:X=2:ADDR=" +
                  pointer_text(untracked, -2) + "\n$");
  EXPECT_EQ(log_lines().back(), "ERROR: location to free is not in list:FILE=f.c:LINE=3:X=2:ADDR=" +
                                    pointer_text(untracked, -2));
  // The message gives the pointer less the two guard bytes, so passing local + 2 must print local;
  // the offset also keeps that address inside the array.
  EXPECT_EXIT(vfree("f.c", 4, local + 2), ::testing::ExitedWithCode(1),
              "ADDR=" + pointer_text(local) + "\n$");
  EXPECT_EXIT(vrealloc("f.c", 5, untracked, 9), ::testing::ExitedWithCode(1),
              "^ERROR: location to realloc is not in list:FILE=f\\.c:LINE=5\n$");
  EXPECT_EQ(log_lines().back(), "ERROR: location to realloc is not in list:FILE=f.c:LINE=5");

  VFREE(kept);
  // Checking has to be off again here, or freeing the untracked block would end the run as above.
  vdebug = 0;
  VFREE(untracked);
}

TEST_F(HeapcheckDeathTest, ALogThatCannotBeOpenedEndsTheRunOnStandardError) {
  // A directory that is not empty can be neither deleted nor opened as a log.
  ASSERT_EQ(mkdir("vmalloc", 0700), 0);
  write_file("vmalloc/keep", {'k'});
  const std::string line =
      "vmalloc  addr=0x[0-9a-f]+:size=    4:FILE=o\\.c {18}:LINE=    5:X=  0\n";
  // The line that could not be logged is expected on standard error twice, followed by the message
  // about the open.
  EXPECT_EXIT(vmalloc("o.c", 5, 4), ::testing::ExitedWithCode(1),
              "^" + line + line + "Error: Open of vmalloc file failed\n$");
}

}  // namespace
