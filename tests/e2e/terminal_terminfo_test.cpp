// The key decoder with the terminfo entries of the terminals users have:
// every key string the entry names decodes to the PC key it stands for.
#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

#include <string>

#include "terminal/input/terminal_input.h"

namespace {

using namespace pc::terminal;

const char* terminfo_string(const char* name) {
  return tigetstr(name);
}

TEST(TerminalTerminfo, EveryKeyStringOfCommonTerminalsDecodes) {
  const char* terminals[] = {"xterm-256color", "xterm",         "linux", "rxvt-unicode", "rxvt",
                             "screen",         "tmux-256color", "vt220", "xterm-vt220",  "Eterm"};
  const struct {
    const char* name;
    uint16_t bios;
  } keys[] = {
      {"kcuu1", 0x4800}, {"kcud1", 0x5000}, {"kcuf1", 0x4D00}, {"kcub1", 0x4B00}, {"khome", 0x4700},
      {"kend", 0x4F00},  {"kpp", 0x4900},   {"knp", 0x5100},   {"kich1", 0x5200}, {"kdch1", 0x5300},
      {"kcbt", 0x0F00},  {"kent", 0x1C0D},  {"kfnd", 0x4700},  {"kslt", 0x4F00},  {"ka1", 0x4700},
      {"kc1", 0x4F00},   {"kHOM5", 0x7700}, {"kEND5", 0x7500}, {"kLFT5", 0x7300}, {"kRIT5", 0x7400},
      {"kPRV5", 0x8400}, {"kNXT5", 0x7600}, {"kf1", 0x3B00},   {"kf2", 0x3C00},   {"kf3", 0x3D00},
      {"kf4", 0x3E00},   {"kf5", 0x3F00},   {"kf6", 0x4000},   {"kf7", 0x4100},   {"kf8", 0x4200},
      {"kf9", 0x4300},   {"kf10", 0x4400},  {"kf13", 0x5400},  {"kf25", 0x5E00},  {"kf49", 0x6800},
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
    del_curterm(cur_term);
  }
  EXPECT_GE(terminals_found, 3);  // ncurses-base alone has all but tmux-256color
}

}  // namespace
