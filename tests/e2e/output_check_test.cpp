// The output checker of the end-to-end tests: what a program may write to
// the terminal and what it may not.
#include "output_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OutputCheck, CleanOutputPasses) {
  for (const char* clean :
       {"", "plain text\r\n", "\x1b[?1049h\x1b[1;1H\x1b[37m\x1b[40mA\x1b[m", "\x1b(0lqk\x1b(B",
        "\x1b=\x1b>\x1b"
        "7\x1b"
        "8\a\b",
        "\xe2\x95\x94\xe2\x95\x90 \xc2\xa3"})
    EXPECT_EQ(e2e::find_stray_control(clean), "") << testing::PrintToString(std::string(clean));
}

TEST(OutputCheck, StrayControlsAreFound) {
  for (const char* stray : {"\x01", "a\x7f", "\x0e", "\x1b]0;title\x07", "\x1bP1$r\x1b\\",
                            "\xc2\x9b"
                            "2J",
                            "\x9b", "\xff", "\x1b[12", "\x1b", "x\x1b\x01"})
    EXPECT_NE(e2e::find_stray_control(stray), "") << testing::PrintToString(std::string(stray));
}

}  // namespace
