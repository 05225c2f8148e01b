// The terminal's key decoder on its own, with the time handed in: every form
// of every key the program reads, Alt keys, the lone Esc before and after
// the escape delay, reads split at every byte, malformed UTF-8, characters
// the PC has no code for, sequences that are no key, the terminal's answer
// with the cursor style, and a terminfo entry of its own.
#include "terminal/input/terminal_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace pc::terminal;

constexpr int64_t t0 = 1000000;  // any monotonic time
constexpr int64_t delay_us = int64_t{default_escape_delay_ms} * 1000;
constexpr int64_t long_after = t0 + 10 * delay_us;

// A key as the tests write it: the BIOS entry, or one of these for the
// keys the backend acts on itself; the cursor style the terminal reported
// as cursor_style plus its number.
constexpr uint32_t interrupt = 0x10000, redraw = 0x20000, suspend = 0x30000, refuse = 0x40000,
                   cursor_style = 0x50000;

uint32_t written(DecodedKey key) {
  switch (key.action) {
    case KeyAction::Bios:
      return key.bios;
    case KeyAction::Interrupt:
      return interrupt;
    case KeyAction::Redraw:
      return redraw;
    case KeyAction::Suspend:
      return suspend;
    case KeyAction::Refuse:
      return refuse;
    case KeyAction::CursorStyle:
      return cursor_style + key.style;
    default:
      return 0xDEAD0000;  // the decoder hands out nothing else
  }
}

using Keys = std::vector<uint32_t>;

void append(Keys& keys, const DecodedKeys& out) {
  for (size_t i = 0; i < out.count; ++i) keys.push_back(written(out.keys[i]));
}

// A terminal of no terminfo strings: the common forms alone.
KeyDecoder plain_decoder() {
  return key_decoder_new(nullptr, default_escape_delay_ms);
}

// Bytes read at one time, in reads as large as the decoder takes.
void feed(KeyDecoder& decoder, const std::string& bytes, int64_t at_us, Keys& keys) {
  DecodedKeys out;
  for (size_t i = 0; i < bytes.size(); i += key_read_size) {
    const std::string read = bytes.substr(i, key_read_size);
    key_decoder_feed(decoder, read.data(), read.size(), at_us, out);
    append(keys, out);
  }
}

// The bytes in one read, then the escape delay runs out.
Keys decode(KeyDecoder decoder, const std::string& bytes) {
  Keys keys;
  DecodedKeys out;
  feed(decoder, bytes, t0, keys);
  key_decoder_expire(decoder, long_after, out);
  append(keys, out);
  return keys;
}

Keys decode(const std::string& bytes) {
  return decode(plain_decoder(), bytes);
}

std::string shown(const std::string& bytes) {
  return testing::PrintToString(bytes);
}

struct Case {
  const char* bytes;
  Keys keys;
};

// Each form a terminal sends, alone in a read. Nothing follows in these
// that the decoder could wait for, except where the delay decides.
const Case cases[] = {
    // Characters and control keys as the US keys that type them.
    {"a", {0x1E61}},
    {"A", {0x1E41}},
    {":", {0x273A}},
    {";", {0x273B}},
    {"\"", {0x2822}},
    {"'", {0x2827}},
    {"1", {0x0231}},
    {"!", {0x0221}},
    {" ", {0x3920}},
    {".", {0x342E}},
    {"~", {0x297E}},
    {"\r", {0x1C0D}},
    {"\n", {0x1C0D}},  // Ctrl-J, and the keypad Enter of alacritty and tmux
    {"\t", {0x0F09}},
    {"\x7f", {0x0E08}},
    {"\x08", {0x0E08}},
    {"\x01", {0x1E01}},
    {"\x11", {0x1011}},
    {"\x17", {0x1117}},
    {"\x03", {interrupt}},
    {"\x0c", {redraw}},
    {"\x1a", {suspend}},
    // Cursor and editing keys: CSI, SS3 (keypad transmit mode), VT220,
    // rxvt and the Linux console.
    {"\x1b[A", {0x4800}},
    {"\x1b[B", {0x5000}},
    {"\x1b[C", {0x4D00}},
    {"\x1b[D", {0x4B00}},
    {"\x1b[H", {0x4700}},
    {"\x1b[F", {0x4F00}},
    {"\x1bOA", {0x4800}},
    {"\x1bOB", {0x5000}},
    {"\x1bOC", {0x4D00}},
    {"\x1bOD", {0x4B00}},
    {"\x1bOH", {0x4700}},
    {"\x1bOF", {0x4F00}},
    {"\x1b[1~", {0x4700}},
    {"\x1b[4~", {0x4F00}},
    {"\x1b[7~", {0x4700}},
    {"\x1b[8~", {0x4F00}},
    {"\x1b[2~", {0x5200}},
    {"\x1b[3~", {0x5300}},
    {"\x1b[5~", {0x4900}},
    {"\x1b[6~", {0x5100}},
    {"\x1b[Z", {0x0F00}},
    // Function keys.
    {"\x1bOP", {0x3B00}},
    {"\x1bOQ", {0x3C00}},
    {"\x1bOR", {0x3D00}},
    {"\x1bOS", {0x3E00}},
    {"\x1b[11~", {0x3B00}},
    {"\x1b[15~", {0x3F00}},
    {"\x1b[17~", {0x4000}},
    {"\x1b[21~", {0x4400}},
    {"\x1b[23~", {0x8500}},
    {"\x1b[24~", {0x8600}},
    {"\x1b[[A", {0x3B00}},
    {"\x1b[[E", {0x3F00}},
    // xterm's modifiers: Shift 2, Alt 3, Ctrl 5, Ctrl-Shift 6; the PC's
    // entry, or nothing where the read-key call has none.
    {"\x1b[1;5H", {0x7700}},
    {"\x1b[1;5F", {0x7500}},
    {"\x1b[1;6H", {0x7700}},
    {"\x1b[1;5C", {0x7400}},
    {"\x1b[1;5D", {0x7300}},
    {"\x1b[5;5~", {0x8400}},
    {"\x1b[6;5~", {0x7600}},
    {"\x1b[1;2A", {0x4800}},
    {"\x1b[1;2H", {0x4700}},
    {"\x1b[2;2~", {0x5200}},
    {"\x1b[1;5A", {}},
    {"\x1b[1;3A", {}},
    {"\x1b[1;7H", {}},
    {"\x1b[1;9A", {}},
    {"\x1b[3;5~", {}},
    {"\x1b[1;2P", {0x5400}},
    {"\x1b[1;5P", {0x5E00}},
    {"\x1b[1;3P", {0x6800}},
    {"\x1b[21;2~", {0x5D00}},
    {"\x1b[21;5~", {0x6700}},
    {"\x1b[21;3~", {0x7100}},
    {"\x1b[1;2Z", {0x0F00}},
    {"\x1bO5P", {0x5E00}},  // older xterms
    {"\x1bO2Q", {0x5500}},
    // rxvt's modified keys.
    {"\x1b[7^", {0x7700}},
    {"\x1b[8^", {0x7500}},
    {"\x1b[5^", {0x8400}},
    {"\x1b[11^", {0x5E00}},
    {"\x1b[2$", {0x5200}},
    {"\x1b[8@", {0x7500}},
    {"\x1b[a", {0x4800}},
    {"\x1bOd", {0x7300}},
    {"\x1bOc", {0x7400}},
    // The keypad in application mode: its keys, never the editing keys
    // that share its places. The VT keypad's comma is a PC keypad's +.
    {"\x1bOM", {0x1C0D}},
    {"\x1bOp", {0x5230}},
    {"\x1bOq", {0x4F31}},
    {"\x1bOw", {0x4737}},
    {"\x1bOy", {0x4939}},
    {"\x1bOj", {0x372A}},
    {"\x1bOk", {0x4E2B}},
    {"\x1bOl", {0x4E2B}},
    {"\x1bOm", {0x4A2D}},
    {"\x1bOn", {0x532E}},
    {"\x1bOo", {0x352F}},
    {"\x1bOX", {0x0D3D}},
    // Alt: ESC and a key in one burst.
    {"\x1by", {0x1500}},
    {"\x1bY", {0x1500}},
    {"\x1bx", {0x2D00}},
    {"\x1bq", {0x1000}},
    {"\x1bm", {0x3200}},
    {"\x1b"
     "1",
     {0x7800}},
    {"\x1b!", {0x7800}},
    {"\x1b"
     "0",
     {0x8100}},
    {"\x1b-", {0x8200}},
    {"\x1b=", {0x8300}},
    {"\x1b ", {0x3920}},
    {"\x1b\r", {}},
    {"\x1b\n", {}},
    {"\x1b\t", {}},
    {"\x1b\x7f", {}},
    {"\x1b\x11", {}},
    {"\x1b;", {}},
    {"\x1b[", {}},        // Alt-[, decided by the delay
    {"\x1bO", {0x1800}},  // Alt-O, decided by the delay
    {"\x1b\x1b", {}},     // Alt-Esc
    {"\x1b\x1b[A", {}},   // Alt-Up
    {"\x1b\x1b[1;5H", {}},
    {"\x1b\x1bOP", {0x6800}},    // Alt-F1
    {"\x1b\xc3\xa9", {refuse}},  // Alt-é: no key of the PC
    {"\x1b\xc3\xb8", {refuse}},  // Alt-ø
    {"\x1b\xc2\x9b", {}},        // Alt and a C1 control: no character
    {"\x1b\x03", {interrupt}},
    {"\x1b\x0c", {redraw}},
    {"\x1b\x1a", {suspend}},
    // The lone Esc, once the delay has passed.
    {"\x1b", {0x011B}},
    {"a\x1b", {0x1E61, 0x011B}},
    // UTF-8 as code page 437, typed by its code.
    {"\xc3\xa9", {0x0082}},
    {"\xc3\xbc", {0x0081}},
    {"\xc2\xa3", {0x009C}},
    {"\xe2\x96\x91", {0x00B0}},
    {"\xc2\xa0", {0x3920}},  // the no-break space, xterm's 8-bit Alt-Space: Space
    {"\xc3\xa1", {0x00A0}},  // á, xterm's Alt-a as an 8-bit meta character
    // A character the code page lacks is no key the PC can give: refused.
    {"\xc3\xb8", {refuse}},          // ø, xterm's Alt-x
    {"\xe2\x82\xac", {refuse}},      // the euro sign
    {"\xf0\x9f\x98\x80", {refuse}},  // an emoji
    // Control characters are no keys at all.
    {"\xc2\x9b"
     "a",
     {0x1E61}},
    {"\xe2\x80\x8b"
     "a",
     {0x1E61}},
    // A malformed byte costs only itself; the byte after it is read afresh.
    {"\xc3"
     "a",
     {0x1E61}},
    {"\xff"
     "a",
     {0x1E61}},
    {"\x80"
     "a",
     {0x1E61}},
    {"\xc0\xaf"
     "a",
     {0x1E61}},
    {"\xe2\x96"
     "a",
     {0x1E61}},
    {"\xc3\xc3\xa9", {0x0082}},
    {"\xe0\x80\x80"
     "a",
     {0x1E61}},  // overlong
    {"\xed\xa0\x80"
     "a",
     {0x1E61}},  // a surrogate
    {"\xf4\x90\x80\x80"
     "a",
     {0x1E61}},  // beyond U+10FFFF
    // Overlong forms of a letter: taken, they would type an 'A'.
    {"\xc1\x81"
     "a",
     {0x1E61}},
    {"\xe0\x81\x81"
     "a",
     {0x1E61}},
    {"\xf0\x80\x81\x81"
     "a",
     {0x1E61}},
    {"\xc3\x1b[A", {0x4800}},
    {"\xc3\r", {0x1C0D}},
    {"\xc3", {}},
    {"\x1b\xff"
     "a",
     {0x011B, 0x1E61}},  // Esc, then bytes that are no character
    // Sequences that are no key are swallowed whole.
    {"\x1b[?1;2c"
     "a",
     {0x1E61}},
    {"\x1b[200~"
     "a",
     {0x1E61}},
    {"\x1b[1;5u"
     "a",
     {0x1E61}},
    {"\x1b[<0;10;20M"
     "a",
     {0x1E61}},
    {"\x1b[I"
     "a",
     {0x1E61}},
    {"\x1b[99~"
     "a",
     {0x1E61}},
    {"\x1b[1;2;3;4A"
     "a",
     {0x1E61}},
    {"\x1b[1;99A"
     "a",
     {0x1E61}},
    {"\x1b[ q"
     "a",
     {0x1E61}},
    // The terminal's answer to DECRQSS for the cursor style: the style, no
    // key; a refusal or another setting's answer swallowed whole. xterm
    // before patch 312 said 0 for a setting it knows.
    {"\x1bP1$r5 q\x1b\\", {cursor_style + 5}},
    {"\x1bP1$r0 q\x1b\\"
     "a",
     {cursor_style + 0, 0x1E61}},
    {"\x1bP0$r2 q\x1b\\", {cursor_style + 2}},
    {"\x1bP0$r\x1b\\"
     "a",
     {0x1E61}},
    {"\x1bP1$r0m\x1b\\"
     "a",
     {0x1E61}},
    {"\x1bP1$r123 q\x1b\\"
     "a",
     {0x1E61}},
    // ESC P and anything else is Alt-P and the keys after it.
    {"\x1bP", {0x1900}},
    {"\x1bPx", {0x1900, 0x2D78}},
    {"\x1bP1\r", {0x1C0D}},  // an answer broken off: what came is swallowed
    {"\x1bOz"
     "a",
     {0x1E61}},
    {"\x1b[[Z"
     "a",
     {0x1E61}},
    {"\x1b[1;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;5A"
     "a",
     {0x1E61}},
    {"\x1b[123456789012345678901234567890123456789012345678901234567890~"
     "a",
     {0x1E61}},
    // A sequence broken off by a byte that cannot belong to it: what came
    // is swallowed, the byte is a key.
    {"\x1b[1;\r", {0x1C0D}},
    {"\x1b[1\x1b[A", {0x4800}},
    {"\x1b[\r", {0x1C0D}},
    {"\x1bO\r", {0x1800, 0x1C0D}},
    {"\x1b[1;5", {}},
    // A parameter of ten digits and more is no key, not one whose value
    // wrapped round to a key's (2^32 + 21 would be F10's, 2^32 + 5 Ctrl's).
    {"\x1b[4294967317~", {}},
    {"\x1b[1;4294967301A", {}},
    {"\x1b[99999999999999999999~", {}},
};

TEST(TerminalInput, EveryFormOfEveryKey) {
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << shown(c.bytes);
}

// Each key the program tests for, as a terminal in its usual modes sends
// it, gives the program's key code.
TEST(TerminalInput, EveryKeyTheProgramReads) {
  const struct {
    const char* bytes;
    int key_code;
  } keys[] = {
      {"\x01", 1},        {"\x05", 5},        {"\x06", 6},      {"\x7f", 8},      {"\t", 9},
      {"\r", 13},         {"\n", 13},         {"\x11", 17},     {"\x17", 23},     {"\x18", 24},
      {"\x19", 25},       {"\x1b", 27},       {" ", 32},        {".", 46},        {"B", 66},
      {"b", 98},          {"F", 70},          {"N", 78},        {"Y", 89},        {"~", 126},
      {"\x1b[Z", 271},    {"\x1b[21~", 324},  {"\x1bOH", 327},  {"\x1b[H", 327},  {"\x1bOA", 328},
      {"\x1b[A", 328},    {"\x1b[5~", 329},   {"\x1bOD", 331},  {"\x1bOC", 333},  {"\x1bOF", 335},
      {"\x1b[F", 335},    {"\x1bOB", 336},    {"\x1b[6~", 337}, {"\x1b[2~", 338}, {"\x1b[3~", 339},
      {"\x1b[1;5F", 373}, {"\x1b[1;5H", 375},
  };
  for (const auto& k : keys) {
    const Keys got = decode(k.bytes);
    ASSERT_EQ(got.size(), 1u) << shown(k.bytes);
    const int al = got[0] & 0xFF;
    const int ah = got[0] >> 8 & 0xFF;
    EXPECT_EQ(al != 0 ? al : 256 + ah, k.key_code) << shown(k.bytes);
  }
}

// A read may end anywhere, even inside a key: cut once at every byte, or
// handed in a byte at a time, a session decodes as in one read.
TEST(TerminalInput, ReadsSplitAtEveryByte) {
  std::string stream;
  Keys expected;
  for (const Case& c : cases) {
    KeyDecoder alone = plain_decoder();
    DecodedKeys out;
    key_decoder_feed(alone, c.bytes, std::strlen(c.bytes), t0, out);
    if (key_decoder_deadline(alone) != no_key_deadline) continue;  // the delay decides
    stream += c.bytes;
    expected.insert(expected.end(), c.keys.begin(), c.keys.end());
  }
  ASSERT_EQ(decode(stream), expected);
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    KeyDecoder decoder = plain_decoder();
    Keys keys;
    feed(decoder, stream.substr(0, cut), t0, keys);
    feed(decoder, stream.substr(cut), t0 + delay_us - 1, keys);
    EXPECT_EQ(key_decoder_deadline(decoder), no_key_deadline) << "cut at " << cut;
    EXPECT_EQ(keys, expected) << "cut at " << cut << " before " << shown(stream.substr(cut, 8));
  }
  KeyDecoder decoder = plain_decoder();
  Keys keys;
  DecodedKeys out;
  for (size_t i = 0; i < stream.size(); ++i) {
    key_decoder_feed(decoder, stream.data() + i, 1, t0 + static_cast<int64_t>(i), out);
    append(keys, out);
  }
  EXPECT_EQ(keys, expected);
}

// The escape delay, measured from the byte that began the key.
TEST(TerminalInput, LoneEscBeforeAndAfterTheDelay) {
  struct Read {
    int64_t at_us;
    const char* bytes;  // nullptr: the backend's wait ran out at this time
  };
  const struct {
    const char* what;
    std::vector<Read> reads;
    Keys keys;
  } cases[] = {
      {"Esc alone waits", {{t0, "\x1b"}, {t0 + delay_us - 1, nullptr}}, {}},
      {"then is Esc", {{t0, "\x1b"}, {t0 + delay_us, nullptr}}, {0x011B}},
      {"a key within the delay is Alt", {{t0, "\x1b"}, {t0 + delay_us - 1, "y"}}, {0x1500}},
      {"a key after it is a key", {{t0, "\x1b"}, {t0 + delay_us, "y"}}, {0x011B, 0x1579}},
      {"even unasked", {{t0, "\x1b"}, {long_after, "[A"}}, {0x011B, 0x1A5B, 0x1E41}},
      {"asked first", {{t0, "\x1b"}, {long_after, nullptr}, {long_after, "y"}}, {0x011B, 0x1579}},
      {"asked early", {{t0, "\x1b"}, {t0 + 1, nullptr}, {t0 + 2, "y"}}, {0x1500}},
      {"a sequence in pieces", {{t0, "\x1b"}, {t0 + 20000, "["}, {t0 + 24000, "A"}}, {0x4800}},
      {"keeps its first byte's time",
       {{t0, "\x1b"}, {t0 + 20000, "["}, {t0 + delay_us, nullptr}, {t0 + delay_us, "A"}},
       {0x1E41}},
      {"a key before the Esc", {{t0, "a\x1b"}, {t0 + 30000, "b"}}, {0x1E61, 0x011B, 0x3062}},
      {"Esc Esc",
       {{t0, "\x1b"}, {t0 + delay_us, "\x1b"}, {t0 + 2 * delay_us, nullptr}},
       {0x011B, 0x011B}},
      {"a cut character", {{t0, "\xc3"}, {t0 + delay_us, "\xa9"}}, {}},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder = plain_decoder();
    Keys keys;
    DecodedKeys out;
    for (const Read& r : c.reads) {
      if (r.bytes == nullptr)
        key_decoder_expire(decoder, r.at_us, out);
      else
        key_decoder_feed(decoder, r.bytes, std::strlen(r.bytes), r.at_us, out);
      append(keys, out);
    }
    EXPECT_EQ(keys, c.keys) << c.what;
  }
}

// The clock a caller hands in instead of the time: what it says, and how
// often it was asked.
int64_t clock_says = 0;
int clock_asked = 0;
int64_t counted_clock() {
  ++clock_asked;
  return clock_says;
}

// Given a clock, the decoder asks it only where the time decides something
// (a key waiting from before, or one the read leaves cut), at most once a
// read, and decodes exactly as with the time handed in.
TEST(TerminalInput, TheClockIsAskedOnlyWhenAKeyWaits) {
  struct Read {
    int64_t at_us;
    const char* bytes;
    int asked;  // times the clock is asked for this read
  };
  const struct {
    const char* what;
    std::vector<Read> reads;
  } cases[] = {
      {"a key typed alone", {{t0, "a", 0}, {t0 + 5, "\x7f", 0}}},
      {"a paste of whole keys", {{t0, "abc\r\x1b[A\xc3\xa9", 0}}},
      {"a lone Esc, then a key",
       {{t0, "\x1b", 1}, {t0 + delay_us, "y", 1}, {t0 + delay_us, "z", 0}}},
      {"Alt within the delay", {{t0, "\x1b", 1}, {t0 + 1, "y", 1}}},
      {"a sequence in pieces", {{t0, "\x1b[", 1}, {t0 + 10, "1;5", 1}, {t0 + 20, "H", 1}}},
      {"a key, then a cut one", {{t0, "a\x1b[1", 1}, {t0 + 10, "~b", 1}}},
      {"a cut character", {{t0, "\xc3", 1}, {t0 + 3, "\xa9", 1}}},
  };
  for (const auto& c : cases) {
    KeyDecoder given = plain_decoder(), clocked = plain_decoder();
    Keys given_keys, clocked_keys;
    DecodedKeys out;
    for (const Read& r : c.reads) {
      key_decoder_feed(given, r.bytes, std::strlen(r.bytes), r.at_us, out);
      append(given_keys, out);
      clock_says = r.at_us;
      clock_asked = 0;
      key_decoder_feed_by_clock(clocked, r.bytes, std::strlen(r.bytes), counted_clock, out);
      append(clocked_keys, out);
      EXPECT_EQ(clock_asked, r.asked) << c.what << ": " << r.bytes;
      EXPECT_EQ(key_decoder_deadline(clocked), key_decoder_deadline(given)) << c.what;
    }
    EXPECT_EQ(clocked_keys, given_keys) << c.what;
    EXPECT_FALSE(clocked_keys.empty()) << c.what;
  }
}

TEST(TerminalInput, TheDeadlineIsTheBackendsTimeout) {
  KeyDecoder decoder = plain_decoder();
  DecodedKeys out;
  EXPECT_EQ(key_decoder_deadline(decoder), no_key_deadline);
  key_decoder_feed(decoder, "a", 1, t0, out);
  EXPECT_EQ(key_decoder_deadline(decoder), no_key_deadline);
  key_decoder_feed(decoder, "\x1b[1", 3, t0, out);
  EXPECT_EQ(key_decoder_deadline(decoder), t0 + delay_us);
  key_decoder_feed(decoder, ";5", 2, t0 + 10, out);
  EXPECT_EQ(key_decoder_deadline(decoder), t0 + delay_us);
  key_decoder_feed(decoder, "H", 1, t0 + 20, out);
  EXPECT_EQ(key_decoder_deadline(decoder), no_key_deadline);
  ASSERT_EQ(out.count, 1u);
  EXPECT_EQ(out.keys[0].bios, 0x7700);

  // A longer ESCDELAY waits longer; none at all still reads a burst as one.
  KeyDecoder slow = key_decoder_new(nullptr, 100);
  key_decoder_feed(slow, "\x1b", 1, t0, out);
  EXPECT_EQ(key_decoder_deadline(slow), t0 + 100000);
  key_decoder_feed(slow, "x", 1, t0 + 99999, out);
  ASSERT_EQ(out.count, 1u);
  EXPECT_EQ(out.keys[0].bios, 0x2D00);
  KeyDecoder hasty = key_decoder_new(nullptr, 0);
  key_decoder_feed(hasty, "\x1bx", 2, t0, out);
  ASSERT_EQ(out.count, 1u);
  EXPECT_EQ(out.keys[0].bios, 0x2D00);
}

TEST(TerminalInput, EscapeDelayFromTheEnvironment) {
  const struct {
    const char* value;
    int ms;
  } cases[] = {
      {nullptr, 25}, {"", 25},         {"100", 100},
      {"0", 0},      {"abc", 25},      {"-5", 25},
      {"10x", 25},   {"99999", 10000}, {"99999999999999999999", 10000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(escape_delay_ms(c.value), c.ms) << (c.value ? c.value : "unset");
}

// A delay handed in directly is kept within the same bounds as one from
// the environment: none below none, ten seconds at most.
TEST(TerminalInput, ADecodersEscapeDelayIsKeptWithinItsBounds) {
  const struct {
    int ms;
    int64_t kept_us;
  } cases[] = {{-5, 0}, {0, 0}, {100, 100000}, {10000, 10000000}, {20000, 10000000}};
  for (const auto& c : cases)
    EXPECT_EQ(key_decoder_new(nullptr, c.ms).escape_delay_us, c.kept_us) << c.ms;
}

// The wait before a key that has begun stops waiting for its rest: the
// caller's limit, or the deadline's if sooner. A deadline passed already
// (ESCDELAY=0, or a busy process) leaves no wait, never an endless one.
TEST(TerminalInput, TheWaitEndsByTheDeadlineOrTheCallersLimit) {
  const struct {
    int64_t deadline, now, longest, wait;
  } cases[] = {
      {no_key_deadline, t0, -1, -1},
      {no_key_deadline, t0, 500, 500},
      {t0 + 300, t0, -1, 300},
      {t0 + 300, t0, 500, 300},
      {t0 + 300, t0, 100, 100},
      {t0 + 300, t0, 0, 0},
      {t0, t0, -1, 0},
      {t0 - 5, t0, -1, 0},
      {t0 - 5, t0, 100, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(key_wait_limit(c.deadline, c.now, c.longest), c.wait)
        << c.deadline - t0 << " " << c.longest;
}

// Parameters that no key of these finals has make no key; rxvt's Shift
// with a cursor key ("CSI a" to "CSI d") takes none.
TEST(TerminalInput, ParametersAKeyNeverHasMakeNoKey) {
  const Case forms[] = {
      {"\x1b[1A", {0x4800}}, {"\x1b[2A", {}},      {"\x1b[2;5C", {}},    {"\x1b[0;5C", {}},
      {"\x1b[1;5;1A", {}},   {"\x1b[3;5;1~", {}},  {"\x1b[5;3^", {}},    {"\x1b[2a", {}},
      {"\x1b[b", {0x5000}},  {"\x1b[c", {0x4D00}}, {"\x1b[d", {0x4B00}},
  };
  for (const Case& c : forms) EXPECT_EQ(decode(c.bytes), c.keys) << shown(c.bytes);
}

// A full read after an Esc that waited: one key more than the bytes, all
// kept.
TEST(TerminalInput, AFullReadAfterAWaitingEsc) {
  KeyDecoder decoder = plain_decoder();
  DecodedKeys out;
  key_decoder_feed(decoder, "\x1b", 1, t0, out);
  const std::string full(key_read_size, 'a');
  key_decoder_feed(decoder, full.data(), full.size(), long_after, out);
  ASSERT_EQ(out.count, key_read_size + 1);
  EXPECT_EQ(out.keys[0].bios, 0x011B);
  EXPECT_EQ(out.keys[key_read_size].bios, 0x1E61);
}

// A terminal of ISO 8859-1, whose bytes from 80h up are characters of
// their own, no UTF-8.
char32_t latin1(unsigned char byte) {
  return byte >= 0xA0 ? byte : 0;  // 80h-9Fh are its C1 controls
}

TEST(TerminalInput, AnEightBitTerminalsCharacters) {
  const KeyDecoder decoder = key_decoder_new(nullptr, default_escape_delay_ms, latin1);
  const Case eight_bit[] = {
      {"\xe9", {0x0082}},  // é
      {"\xa3", {0x009C}},  // £
      {"\xe9\xa3"
       "a",
       {0x0082, 0x009C, 0x1E61}},
      {"\xa4", {refuse}},  // the currency sign has no byte
      {"\x9b"
       "a",
       {0x1E61}},                      // a C1 control is no key
      {"\xc3\xa9", {refuse, refuse}},  // UTF-8 here is Ã and ©, which the code page lacks
      {"\xc4", {0x008E}},              // Ä
      {"\xa0", {0x3920}},              // the no-break space: Space
      {"\x1b\xe9", {refuse}},          // Alt-é
      {"\x1b"
       "y",
       {0x1500}},
      {"\x1b[A", {0x4800}},
      {"\x1b", {0x011B}},
  };
  for (const Case& c : eight_bit) EXPECT_EQ(decode(decoder, c.bytes), c.keys) << shown(c.bytes);
}

// A terminal whose terminfo entry names strings of its own.
const char* odd_terminal(const char* name) {
  const struct {
    const char* name;
    const char* value;
  } strings[] = {
      {"kend", "\x1b[e"},                          // no common form
      {"kHOM5", "\x1b[30~"},                       // not a key of the common forms
      {"kEND5", "\x1b[31~"},                       //
      {"kcbt", "\x1b\t"},                          // otherwise Alt-Tab
      {"kf2", "\x1bxy"},                           // begins like Alt-X
      {"kf13", "\x1b[25~"},                        // xterm's numbering: Shift-F1
      {"kf49", "\x1b[40~"},                        // Alt-F1
      {"kcub1", "\x08"},                           // a control character: read as itself
      {"kbs", "\x7f"},                             //
      {"kf3", "\x1b[123456789012345~"},            // too long to keep
      {"kf4", reinterpret_cast<const char*>(-1)},  // as tigetstr says "not a string"
      {"kcuu1", "\x1b[A"},
      {"khome", "\x1b[A"},  // taken already: Up keeps it
  };
  for (const auto& s : strings)
    if (std::strcmp(s.name, name) == 0) return s.value;
  return nullptr;
}

// A terminal whose entry gives the plainest forms of the cursor keys and
// F1 to F4 to other keys, or begins a longer string of its own with one.
const char* reassigning_terminal(const char* name) {
  if (std::strcmp(name, "kf5") == 0) return "\x1bOP";    // F1's SS3 form
  if (std::strcmp(name, "khome") == 0) return "\x1b[B";  // Down's CSI form
  if (std::strcmp(name, "kf6") == 0) return "\x1bOAz";   // Up's SS3 form, and more
  if (std::strcmp(name, "kend") == 0) return "\x1b[Dx";  // Left's CSI form, and more
  return nullptr;
}

TEST(TerminalInput, TheEntrysStringsOverrideThePlainestForms) {
  const KeyDecoder decoder = key_decoder_new(reassigning_terminal, default_escape_delay_ms);
  EXPECT_EQ(decoder.table.count, 4u);
  const Case forms[] = {
      {"\x1bOP", {0x3F00}},          {"\x1bOPx", {0x3F00, 0x2D78}},
      {"\x1b[B", {0x4700}},          {"\x1b[B\x1b[B", {0x4700, 0x4700}},
      {"\x1bOAz", {0x4000}},         {"\x1b[Dx", {0x4F00}},
      {"\x1bOA", {0x4800}},          {"\x1b[D", {0x4B00}},  // whole keys of the common forms
      {"\x1bOAy", {0x4800, 0x1579}}, {"\x1b[Dy", {0x4B00, 0x1579}},
      {"\x1bOQ", {0x3C00}},          {"\x1b[A", {0x4800}},  // forms the entry leaves alone
  };
  for (const Case& c : forms) EXPECT_EQ(decode(decoder, c.bytes), c.keys) << shown(c.bytes);
}

// The decoding of a read of one whole key on its own (one byte, or the
// three of a cursor key's plainest form) must be the full decoder's to the
// letter wherever it answers, and leave every read it cannot decide alone
// (a key begun or being swallowed before it, ESC, UTF-8, a string of the
// entry's own) to it.
bool feed_whole(const KeyDecoder& decoder, const std::string& read, DecodedKey& key) {
  if (read.size() == 1)
    return key_decoder_feed_one(decoder, static_cast<unsigned char>(read[0]), key);
  return key_decoder_feed_three(decoder, read.data(), key);
}

TEST(TerminalInput, AWholeKeyAloneDecodesAsTheFullDecoder) {
  std::vector<std::string> reads;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    reads.push_back(std::string(1, c));
    reads.push_back(std::string("\x1b[") + c);
    reads.push_back(std::string("\x1bO") + c);
    reads.push_back(std::string("a\x1b") + c);
  }
  struct State {
    const char* name;
    TerminfoLookup terminal;
    std::string before;  // fed first, at t0
    size_t answers;      // how many of the reads it decides alone
  };
  // ASCII and the controls but ESC, and the ten letters of the plainest
  // forms after each of their two beginnings, less what the entry claims.
  const size_t all = 127 + 2 * 10;
  const State states[] = {
      {"nothing pending", nullptr, "", all},
      {"after whole keys", nullptr, "ab\x1b[A", all},
      {"Esc waiting", nullptr, "\x1b", 0},
      {"sequence begun", nullptr, "\x1b[1;", 0},
      {"UTF-8 begun", nullptr, "\xc3", 0},
      {"over-long sequence swallowed", nullptr, "\x1b[" + std::string(40, '1'), 0},
      {"strings of the entry's own", reassigning_terminal, "", all - 2},
  };
  for (const State& state : states) {
    KeyDecoder before = key_decoder_new(state.terminal, default_escape_delay_ms);
    DecodedKeys out;
    key_decoder_feed(before, state.before.data(), state.before.size(), t0, out);
    size_t answered = 0;
    for (const std::string& read : reads) {
      SCOPED_TRACE(std::string(state.name) + ", " + shown(read.c_str()));
      DecodedKey alone{KeyAction::Refuse, 0xBEEF, 77};
      if (!feed_whole(before, read, alone)) continue;
      ++answered;
      KeyDecoder full = before;
      key_decoder_feed(full, read.data(), read.size(), t0, out);
      ASSERT_EQ(out.count, 1u);  // every read it decides is one key
      EXPECT_EQ(written(alone), written(out.keys[0]));
      EXPECT_EQ(alone.style, out.keys[0].style);
      EXPECT_EQ(full.pending_length, before.pending_length);
      EXPECT_EQ(full.discarding, before.discarding);
    }
    EXPECT_EQ(answered, state.answers) << state.name;
  }
}

TEST(TerminalInput, TheTerminfoEntrysOwnStringsComeFirst) {
  const KeyDecoder decoder = key_decoder_new(odd_terminal, default_escape_delay_ms);
  // Rows for the strings of its own; the common forms need none.
  EXPECT_EQ(decoder.table.count, 7u);
  const Case odd[] = {
      {"\x1b[e", {0x4F00}},     {"\x1b[30~", {0x7700}},
      {"\x1b[31~", {0x7500}},   {"\x1b\t", {0x0F00}},
      {"\x1bxy", {0x3C00}},     {"\x1bxz", {0x2D00, 0x2C7A}},
      {"\x1bx", {0x2D00}},      {"\x1b[25~", {0x5400}},
      {"\x1b[40~", {0x6800}},   {"\x08", {0x0E08}},
      {"\x1b[A", {0x4800}},     {"\x1b[H", {0x4700}},  // the common forms still count
      {"\x1b\x1bxy", {0x6900}},
  };
  for (const Case& c : odd) EXPECT_EQ(decode(decoder, c.bytes), c.keys) << shown(c.bytes);
  for (size_t cut = 1; cut < 3; ++cut) {
    KeyDecoder split = decoder;
    Keys keys;
    DecodedKeys out;
    const char* const bytes = "\x1bxy";
    key_decoder_feed(split, bytes, cut, t0, out);
    append(keys, out);
    key_decoder_feed(split, bytes + cut, 3 - cut, t0 + 1, out);
    append(keys, out);
    EXPECT_EQ(keys, Keys{0x3C00}) << cut;
  }
}

}  // namespace
