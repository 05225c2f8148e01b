// The key decoder with the terminfo entries of the terminals users have:
// every key string the entry names decodes to the PC key it stands for, and
// the numeric keypad of real terminals types and moves as a PC's does.
#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

#include <string>
#include <vector>

#include "terminal/input/terminal_input.h"

namespace {

using namespace pc::terminal;

const char* terminfo_string(const char* name) {
  return tigetstr(name);
}

TEST(TerminalTerminfo, EveryKeyStringOfCommonTerminalsDecodes) {
  // The FreeBSD console's and Sun's F10 are their own ("ESC [ V" and
  // "ESC [ 233 z"), no form of xterm's.
  const char* terminals[] = {"xterm-256color", "xterm",  "linux",         "rxvt-unicode",
                             "rxvt",           "screen", "tmux-256color", "vt220",
                             "xterm-vt220",    "Eterm",  "cons25",        "sun"};
  const struct {
    const char* name;
    uint16_t bios;
  } keys[] = {
      {"kcuu1", 0x4800},
      {"kcud1", 0x5000},
      {"kcuf1", 0x4D00},
      {"kcub1", 0x4B00},
      {"khome", 0x4700},
      {"kend", 0x4F00},
      {"kpp", 0x4900},
      {"knp", 0x5100},
      {"kich1", 0x5200},
      {"kdch1", 0x5300},
      {"kcbt", 0x0F00},
      {"kent", 0x1C0D},
      {"kfnd", 0x4700},
      {"kslt", 0x4F00},
      {"kHOM5", 0x7700},
      {"kEND5", 0x7500},
      {"kLFT5", 0x7300},
      {"kRIT5", 0x7400},
      {"kPRV5", 0x8400},
      {"kNXT5", 0x7600},
      {"kf1", 0x3B00},
      {"kf2", 0x3C00},
      {"kf3", 0x3D00},
      {"kf4", 0x3E00},
      {"kf5", 0x3F00},
      {"kf6", 0x4000},
      {"kf7", 0x4100},
      {"kf8", 0x4200},
      {"kf9", 0x4300},
      {"kf10", 0x4400},
      {"kf13", 0x5400},
      {"kf25", 0x5E00},
      {"kf49", 0x6800},
      // Ctrl and Shift with a function key: Ctrl's key, as on a PC, not Alt's.
      {"kf37", 0x5E00},
      {"kf48", 0x8A00},
  };
  int terminals_found = 0;
  for (const char* terminal : terminals) {
    int error = 0;
    if (setupterm(terminal, -1, &error) != OK) continue;
    ++terminals_found;
    KeyDecoder decoder = key_decoder_new(terminfo_string, default_escape_delay_ms);
    for (const auto& key : keys) {
      const char* bytes = tigetstr(key.name);
      if (bytes == nullptr || bytes == reinterpret_cast<char*>(-1) || bytes[0] != '\x1b') continue;
      DecodedKeys out;
      key_decoder_feed(decoder, bytes, std::string(bytes).size(), 0, out);
      EXPECT_EQ(key_decoder_deadline(decoder), no_key_deadline) << terminal << " " << key.name;
      ASSERT_EQ(out.count, 1u) << terminal << " " << key.name;
      EXPECT_EQ(out.keys[0].bios, key.bios) << terminal << " " << key.name;
    }
    // The keypad's corners and centre: in their application forms (xterm's
    // ka1 is ESC O w) the keypad keys, never Home, PgUp, End or PgDn; in
    // other forms the editing keys (the centre none, as on a PC).
    for (const char* name : {"ka1", "ka3", "kb2", "kc1", "kc3"}) {
      const char* bytes = tigetstr(name);
      if (bytes == nullptr || bytes == reinterpret_cast<char*>(-1)) continue;
      const std::string s = bytes;
      DecodedKeys out;
      key_decoder_feed(decoder, s.data(), s.size(), 0, out);
      const bool application = s.size() == 3 && s[1] == 'O' && s[2] >= 'p' && s[2] <= 'y';
      if (!application && std::string(name) == "kb2" && out.count == 0) continue;
      ASSERT_EQ(out.count, 1u) << terminal << " " << name;
      if (application)
        EXPECT_EQ(out.keys[0].bios & 0xFF, '0' + (s[2] - 'p')) << terminal << " " << name;
      else
        EXPECT_EQ(out.keys[0].bios & 0xFF, 0) << terminal << " " << name << ": an editing key";
    }
    del_curterm(cur_term);
  }
  EXPECT_GE(terminals_found, 3);  // ncurses-base alone has all but tmux-256color
}

// What the numeric keypad of each terminal sends, under the TERM it sets,
// and the PC key it must be: with Num Lock on a digit or operator, with it
// off a cursor or editing key (keypad 5 none), as the keypad of a PC gives
// them. The program leaves the keypad in its normal mode and the cursor
// keys in application mode; the application forms that a terminal left in
// that mode still sends are the keypad keys, whatever the entry names them.
TEST(TerminalTerminfo, TheKeypadOfRealTerminalsTypesAndMovesAsAPcs) {
  struct Key {
    const char* name;
    const char* bytes;
    uint16_t bios;  // 0: no key
  };
  // Num Lock on in the normal mode: characters, which all terminals share.
  const std::vector<Key> digits = {
      {"0", "0", 0x0B30}, {"1", "1", 0x0231},      {"5", "5", 0x0635}, {"9", "9", 0x0A39},
      {".", ".", 0x342E}, {"/", "/", 0x352F},      {"*", "*", 0x092A}, {"-", "-", 0x0C2D},
      {"+", "+", 0x0D2B}, {"Enter", "\r", 0x1C0D},
  };
  // With Num Lock off the keys in PgUp's, PgDn's, Ins's and Del's places,
  // which every terminal sends as the VT220 editing keys; the rest differ.
  const std::vector<Key> editing = {
      {"9 PgUp", "\x1b[5~", 0x4900},
      {"3 PgDn", "\x1b[6~", 0x5100},
      {"0 Ins", "\x1b[2~", 0x5200},
      {". Del", "\x1b[3~", 0x5300},
  };
  const auto with_editing = [&](std::vector<Key> keys) {
    keys.insert(keys.end(), editing.begin(), editing.end());
    return keys;
  };
  // The application forms: keypad 0 to 9, point, the operators, Enter.
  const std::vector<Key> application = {
      {"0", "\x1bOp", 0x5230}, {"1", "\x1bOq", 0x4F31}, {"2", "\x1bOr", 0x5032},
      {"3", "\x1bOs", 0x5133}, {"4", "\x1bOt", 0x4B34}, {"5", "\x1bOu", 0x4C35},
      {"6", "\x1bOv", 0x4D36}, {"7", "\x1bOw", 0x4737}, {"8", "\x1bOx", 0x4838},
      {"9", "\x1bOy", 0x4939}, {".", "\x1bOn", 0x532E}, {"Enter", "\x1bOM", 0x1C0D},
  };
  // xterm's and VTE's operators in application mode.
  const std::vector<Key> operators = {
      {"/", "\x1bOo", 0x352F},
      {"*", "\x1bOj", 0x372A},
      {"-", "\x1bOm", 0x4A2D},
      {"+", "\x1bOk", 0x4E2B},
  };
  const struct {
    const char* terminal;
    const char* term;  // as the terminal sets it
    const char* mode;
    std::vector<Key> keys;
  } terminals[] = {
      {"xterm", "xterm-256color", "Num Lock on", digits},
      {"xterm", "xterm-256color", "Num Lock off",
       with_editing({{"7 Home", "\x1bOH", 0x4700},
                     {"8 Up", "\x1bOA", 0x4800},
                     {"4 Left", "\x1bOD", 0x4B00},
                     {"5", "\x1bOE", 0},
                     {"6 Right", "\x1bOC", 0x4D00},
                     {"1 End", "\x1bOF", 0x4F00},
                     {"2 Down", "\x1bOB", 0x5000}})},
      {"xterm", "xterm-256color", "application keypad", application},
      {"xterm", "xterm-256color", "application keypad", operators},
      {"PuTTY", "xterm", "Num Lock on", digits},
      {"PuTTY", "xterm", "Num Lock off",
       with_editing({{"7 Home", "\x1b[1~", 0x4700},
                     {"8 Up", "\x1bOA", 0x4800},
                     {"5", "\x1b[G", 0},
                     {"1 End", "\x1b[4~", 0x4F00}})},
      {"PuTTY", "xterm", "application keypad, Num Lock on", application},
      {"PuTTY", "xterm", "application keypad, Num Lock on", {{"+", "\x1bOl", 0x4E2B}}},
      {"urxvt", "rxvt-unicode-256color", "Num Lock on", digits},
      {"urxvt", "rxvt-unicode-256color", "Num Lock off",
       with_editing({{"7 Home", "\x1b[7~", 0x4700},
                     {"8 Up", "\x1bOA", 0x4800},
                     {"5", "\x1b[E", 0},
                     {"1 End", "\x1b[8~", 0x4F00},
                     {"2 Down", "\x1bOB", 0x5000}})},
      // urxvt's application keypad sends the digits' forms even with Num
      // Lock off: they are the digits, as on a PC with Num Lock on.
      {"urxvt", "rxvt-unicode-256color", "application keypad, Num Lock off", application},
      {"VTE", "xterm-256color", "Num Lock on", digits},
      {"VTE", "xterm-256color", "Num Lock off",
       with_editing(
           {{"7 Home", "\x1bOH", 0x4700}, {"5", "\x1bOE", 0}, {"1 End", "\x1bOF", 0x4F00}})},
      {"VTE", "xterm-256color", "application keypad", operators},
      {"VTE", "xterm-256color", "application keypad", {{"Enter", "\x1bOM", 0x1C0D}}},
      {"the Linux console", "linux", "Num Lock on", digits},
      {"the Linux console", "linux", "Num Lock off",
       with_editing({{"7 Home", "\x1b[1~", 0x4700},
                     {"8 Up", "\x1b[A", 0x4800},
                     {"5", "\x1b[G", 0},
                     {"1 End", "\x1b[4~", 0x4F00}})},
      {"the Linux console", "linux", "application keypad", application},
      {"the Linux console", "linux", "application keypad", {{"+", "\x1bOl", 0x4E2B}}},
  };
  for (const auto& t : terminals) {
    int error = 0;
    if (setupterm(t.term, -1, &error) != OK) {
      ADD_FAILURE() << t.term << " has no terminfo entry here";
      continue;
    }
    KeyDecoder decoder = key_decoder_new(terminfo_string, default_escape_delay_ms);
    for (const Key& key : t.keys) {
      std::vector<uint16_t> got;
      DecodedKeys out;
      key_decoder_feed(decoder, key.bytes, std::string(key.bytes).size(), 0, out);
      for (size_t i = 0; i < out.count; ++i) got.push_back(out.keys[i].bios);
      key_decoder_expire(decoder, 1000000, out);
      for (size_t i = 0; i < out.count; ++i) got.push_back(out.keys[i].bios);
      EXPECT_EQ(got, key.bios != 0 ? std::vector<uint16_t>{key.bios} : std::vector<uint16_t>{})
          << t.terminal << ", " << t.mode << ", keypad " << key.name;
    }
    del_curterm(cur_term);
  }
}

}  // namespace
