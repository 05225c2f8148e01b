// The manual pages: mandoc's and groff's checks find nothing to say, the
// sections users look for are there, and the synopsis of ov5pro(1), its
// COMMANDS and the program's own usage name the same commands alike. And
// everything a user reads, the manual pages, both programs' help, usage
// and version texts and the README, fits a terminal of 80 columns.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_command.h"

namespace {

const std::string pages[] = {OV5_SOURCE_DIR "/docs/ov5setup.1", OV5_SOURCE_DIR "/docs/ov5pro.1"};

// A formatter's output for a terminal, one string per line, with bold and
// underline (a character, a backspace, another character) taken out: a
// backspace takes back the whole UTF-8 character before it.
std::vector<std::string> terminal_lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (const char c : text) {
    std::string& line = lines.back();
    if (c == '\n') {
      lines.emplace_back();
    } else if (c == '\b') {
      while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80)
        line.pop_back();
      if (!line.empty()) line.pop_back();
    } else {
      line += c;
    }
  }
  return lines;
}

// The columns a line takes: one for each character, as all those of the
// pages and texts are narrow.
size_t columns(const std::string& line) {
  size_t n = 0;
  for (const char c : line) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The page as mandoc sets it for a terminal of 300 columns.
std::vector<std::string> rendered(const std::string& page) {
  const CommandResult r = run_command("mandoc -T ascii -O width=300 " + shell_quoted(page));
  EXPECT_EQ(r.status, 0) << r.output;
  return terminal_lines(r.output);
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

// The names of ov5pro's commands, as its usage lists them.
std::vector<std::string> ov5pro_commands() {
  std::vector<std::string> names;
  for (const std::string& line : terminal_lines(run_command(OV5PRO_BINARY).output))
    for (const char* lead : {"usage: ov5pro ", "   or: ov5pro "})
      if (line.rfind(lead, 0) == 0) names.push_back(line.substr(14, line.find(' ', 14) - 14));
  return names;
}

TEST(EightyColumns, EveryHelpUsageAndVersionTextFits) {
  const std::string setup = shell_quoted(OV5SETUP_BINARY);
  const std::string pro = shell_quoted(OV5PRO_BINARY);
  std::vector<std::string> commands = {
      setup + " --help",
      setup + " --version",
      setup + " --no-such-option",
      pro,  // no command: the usage
      pro + " --help",
      pro + " --version",
      pro + " help",
  };
  const std::vector<std::string> names = ov5pro_commands();
  EXPECT_GE(names.size(), 6u);
  for (const std::string& name : names) {
    commands.push_back(pro + " help " + name);
    commands.push_back(pro + " " + name + " --no-such-option");
  }
  // In a directory of their own, where no usage error can touch a file.
  char directory[] = "/tmp/ov5columns-XXXXXX";
  ASSERT_NE(::mkdtemp(directory), nullptr);
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const CommandResult r = run_command("cd " + std::string(directory) + " && " + command);
    EXPECT_NE(r.output, "");
    for (const std::string& line : terminal_lines(r.output)) EXPECT_LE(columns(line), 80u) << line;
  }
  std::filesystem::remove_all(directory);
}

// The README, code blocks and lists included, reads in a terminal of 80
// columns as it stands.
TEST(EightyColumns, TheReadmeFits) {
  std::ifstream readme(OV5_SOURCE_DIR "/README.md");
  ASSERT_TRUE(readme.is_open());
  std::string line;
  for (int number = 1; std::getline(readme, line); ++number)
    EXPECT_LE(columns(line), 80u) << "line " << number << ": " << line;
}

// As man sets a page at MANWIDTH=80 (groff, with the man macros' line
// length), and as mandoc does.
TEST(EightyColumns, ManualPagesFitAtMANWIDTH80) {
  for (const std::string& page : pages) {
    for (const char* formatter :
         {"groff -man -T utf8 -P -c -rLL=80n ", "mandoc -T utf8 -O width=80 "}) {
      SCOPED_TRACE(formatter + page);
      const CommandResult r = run_command(formatter + shell_quoted(page));
      EXPECT_EQ(r.status, 0) << r.output;
      for (const std::string& line : terminal_lines(r.output))
        EXPECT_LE(columns(line), 80u) << line;
    }
  }
}

}  // namespace
