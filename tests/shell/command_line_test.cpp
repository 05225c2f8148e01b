// ov5setup's options, answered before the terminal is taken: what each
// prints on which stream, and the status.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  std::vector<std::string> args;
  int status;       // -1: the program starts
  std::string out;  // the start of standard output
  std::string err;
};

TEST(CommandLine, HelpVersionAndUsageErrorsBeforeTheScreen) {
  const std::string try_help = "Try 'ov5setup --help' for more information.\n";
  const Case cases[] = {
      {{}, -1, "", ""},
      {{"/B"}, -1, "", ""},
      {{"/b", "extra", "-x"}, -1, "", ""},
      {{"--"}, -1, "", ""},
      {{"--", "--help"}, -1, "", ""},
      {{"--help"}, 0, "Usage: ov5setup [/B]\n", ""},
      {{"/B", "--help"}, 0, "Usage: ov5setup [/B]\n", ""},
      {{"--version"},
       0,
       "ov5setup " OV5_VERSION "\nCopyright (C) 2026 the ov5setup authors.\n"
       "License MIT: <https://opensource.org/licenses/MIT>.\n",
       ""},
      {{"--colour"}, 2, "", "ov5setup: unrecognized option '--colour'\n" + try_help},
      {{"--colour=blue"}, 2, "", "ov5setup: unrecognized option '--colour'\n" + try_help},
      {{"/B", "--hel"}, 2, "", "ov5setup: unrecognized option '--hel'\n" + try_help},
      {{"--\x1b[31m\xc2\x9b"}, 2, "", "ov5setup: unrecognized option '--?[31m?'\n" + try_help},
      // A lone C1 byte, which a terminal of one byte a character obeys; a
      // letter of UTF-8 stays as it is.
      {{"--\x9b"
        "31m\xc3\xa9"},
       2,
       "",
       "ov5setup: unrecognized option '--?31m\xc3\xa9'\n" + try_help},
  };
  for (const Case& c : cases) {
    std::vector<std::string> storage = {"ov5setup"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = shell_command_line(static_cast<int>(storage.size()), argv.data());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out.substr(0, c.out.size()), c.out);
    if (c.out.empty()) {
      EXPECT_EQ(out, "");
    }
    EXPECT_EQ(err, c.err);
  }
}

}  // namespace
