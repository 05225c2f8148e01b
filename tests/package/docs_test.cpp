// The manual pages: mandoc's and groff's checks find nothing to say, the
// sections users look for are there, and the synopsis of ov5pro(1), its
// COMMANDS and the program's own usage name the same commands alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_command.h"

namespace {

const std::string pages[] = {OV5_SOURCE_DIR "/docs/ov5setup.1", OV5_SOURCE_DIR "/docs/ov5pro.1"};

// The page as mandoc sets it for a terminal of 300 columns, bold and
// underline taken out, one string per line.
std::vector<std::string> rendered(const std::string& page) {
  const CommandResult r = run_command("mandoc -T ascii -O width=300 " + shell_quoted(page));
  EXPECT_EQ(r.status, 0) << r.output;
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < r.output.size(); ++i) {
    if (i + 1 < r.output.size() && r.output[i + 1] == '\b') {
      ++i;  // the overstruck character goes; the one after the backspace stays
      continue;
    }
    if (r.output[i] == '\n')
      lines.emplace_back();
    else
      lines.back() += r.output[i];
  }
  return lines;
}

// The lines of one section, without the heading.
std::vector<std::string> section(const std::vector<std::string>& lines, const std::string& name) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& line : lines) {
    const bool heading = !line.empty() && line[0] != ' ';
    if (heading)
      in = line == name;
    else if (in && !line.empty())
      out.push_back(line);
  }
  return out;
}

std::string trimmed(const std::string& text) {
  const size_t start = text.find_first_not_of(' ');
  const size_t end = text.find_last_not_of(' ');
  return start == std::string::npos ? "" : text.substr(start, end - start + 1);
}

TEST(ManualPages, MandocAndGroffFindNothingToSay) {
  ASSERT_TRUE(have_program("mandoc")) << "mandoc is not installed (make test installs it)";
  ASSERT_TRUE(have_program("groff")) << "groff is not installed (make test installs it)";
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    CommandResult r = run_command("mandoc -T lint -W style " + shell_quoted(page));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    r = run_command("groff -man -ww -z " + shell_quoted(page));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
  }
}

TEST(ManualPages, HoldTheSectionsUsersLookFor) {
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    const std::vector<std::string> lines = rendered(page);
    for (const char* name : {"NAME", "SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "FILES",
                             "EXIT STATUS", "EXAMPLES", "SEE ALSO"}) {
      if (std::string(name) == "EXAMPLES" && page.find("ov5setup") != std::string::npos) continue;
      EXPECT_FALSE(section(lines, name).empty()) << name;
    }
    std::string environment;
    for (const std::string& line : section(lines, "ENVIRONMENT")) environment += line + "\n";
    for (const char* variable : {"TERM", "LANG", "LC_ALL", "NO_COLOR", "ESCDELAY"})
      EXPECT_NE(environment.find(variable), std::string::npos) << variable;
  }
}

TEST(ManualPages, SynopsisCommandsAndUsageOfOv5proAgree) {
  const std::vector<std::string> lines = rendered(pages[1]);
  std::vector<std::string> synopsis;
  for (const std::string& line : section(lines, "SYNOPSIS")) {
    const std::string words = trimmed(line);
    if (words.rfind("ov5pro --", 0) != 0) synopsis.push_back(words.substr(7));
  }
  // The commands' tags stand at the section's first indent, their text
  // deeper.
  std::vector<std::string> commands;
  for (const std::string& line : section(lines, "COMMANDS"))
    if (line.find_first_not_of(' ') == 7) commands.push_back(trimmed(line));
  // The program's usage, which lists every command.
  const CommandResult usage = run_command(OV5PRO_BINARY);
  EXPECT_EQ(usage.status, 2);
  std::vector<std::string> program;
  size_t start = 0;
  for (size_t end; (end = usage.output.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = usage.output.substr(start, end - start);
    for (const char* lead : {"usage: ov5pro ", "   or: ov5pro "})
      if (line.rfind(lead, 0) == 0) program.push_back(line.substr(14));
  }
  EXPECT_EQ(synopsis.size(), 7u);
  EXPECT_EQ(commands, synopsis);
  EXPECT_EQ(program, synopsis);

  // ov5setup(1)'s synopsis begins as the program's help does.
  const std::vector<std::string> setup = section(rendered(pages[0]), "SYNOPSIS");
  ASSERT_FALSE(setup.empty());
  const CommandResult help = run_command(std::string(OV5SETUP_BINARY) + " --help");
  EXPECT_EQ(help.output.rfind("Usage: " + trimmed(setup.front()) + "\n", 0), 0u) << help.output;
}

}  // namespace
