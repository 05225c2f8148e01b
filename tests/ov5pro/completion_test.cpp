// ov5pro's bash completion, driven in bash as bash drives it on a Tab: the
// words of the line as bash splits them (at blanks, and at "=" and ":" into
// words of their own), the cursor in the last, and the replies it leaves in
// COMPREPLY, in a directory of files for the places a FILE goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "package/run_command.h"
#include "settings/catalogue.h"
#include "settings/setting_rules.h"
#include "support/temp_dir.h"

namespace {

// The replies to a Tab after `words`, sorted, as bash would list them.
std::vector<std::string> replies(const std::filesystem::path& directory,
                                 const std::vector<std::string>& words) {
  std::string script = "source " + shell_quoted(OV5PRO_COMPLETION) + " && COMP_WORDS=(";
  for (const std::string& w : words) script += shell_quoted(w) + " ";
  script +=
      ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && COMP_LINE=\"${COMP_WORDS[*]}\" && "
      "COMP_POINT=${#COMP_LINE} && "
      "_ov5pro ov5pro \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\" && "
      "printf '%s\\n' \"${COMPREPLY[@]}\"";
  // compopt says it is not in a completion when no Tab called it: nothing
  // to judge there.
  const CommandResult r =
      run_command("cd " + shell_quoted(directory.string()) + " && bash --norc --noprofile -c " +
                  shell_quoted(script) + " 2>/dev/null");
  EXPECT_EQ(r.status, 0) << r.output;
  std::vector<std::string> got = lines_of(r.output);
  got.erase(std::remove(got.begin(), got.end(), ""), got.end());
  std::sort(got.begin(), got.end());
  return got;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(Completion, BashCompletesCommandsOptionsFilesNamesAndValues) {
  if (!have_program("bash")) GTEST_SKIP() << "bash is not installed";
  TempDir directory;
  for (const char* name : {"OV5.PRO", "OTHER.PRO", "notes.txt"})
    write_file(directory.path() / name, {});
  // The commands as ov5pro's usage lists them.
  std::vector<std::string> commands;
  for (const std::string& line : lines_of(run_command(shell_quoted(OV5PRO_BINARY)).output))
    for (const char* lead : {"usage: ov5pro ", "   or: ov5pro "})
      if (line.rfind(lead, 0) == 0) commands.push_back(line.substr(14, line.find(' ', 14) - 14));
  ASSERT_EQ(commands.size(), 7u);

  const struct {
    std::vector<std::string> words;
    std::vector<std::string> want;
  } cases[] = {
      {{"ov5pro", ""}, commands},
      {{"ov5pro", "c"}, {"check", "copy"}},
      {{"ov5pro", "help", "s"}, {"set", "show"}},
      {{"ov5pro", "--v"}, {"--version"}},
      {{"ov5pro", "show", "--j"}, {"--json"}},
      {{"ov5pro", "set", "-"}, {"--dry-run", "--from", "--help", "--wait", "-n"}},
      {{"ov5pro", "new", "--"}, {"--force", "--help", "--wait"}},
      {{"ov5pro", "set", "--wait", ""}, {}},
      {{"ov5pro", "set", "--wait", "5", "O"}, {"OTHER.PRO", "OV5.PRO"}},
      {{"ov5pro", "show", "O"}, {"OTHER.PRO", "OV5.PRO"}},
      {{"ov5pro", "diff", "OV5.PRO", "n"}, {"notes.txt"}},
      {{"ov5pro", "diff", "OV5.PRO", "notes.txt", ""}, {}},
      {{"ov5pro", "copy", "-n", "OV5.PRO", "OT"}, {"OTHER.PRO"}},
      {{"ov5pro", "set", "-n", "OV5.PRO", "--from", "n"}, {"notes.txt"}},
      {{"ov5pro", "set", "OV5.PRO", "--from", "=", "n"}, {"notes.txt"}},
      {{"ov5pro", "set", "OV5.PRO", "page_w"}, {"page_width="}},
      {{"ov5pro", "copy", "OTHER.PRO", "OV5.PRO", "sound=OFF", "label_l"},
       {"label_line_chars=", "label_lines="}},
      {{"ov5pro", "set", "OV5.PRO", "sound", "="}, {"OFF", "ON"}},
      {{"ov5pro", "set", "OV5.PRO", "0", "=", "o"}, {"OFF", "ON"}},
      {{"ov5pro", "copy", "A", "B", "date_format", "=", "DD"}, {"DD-MM-YY", "DD-MM-YYYY"}},
      {{"ov5pro", "set", "OV5.PRO", "block_exit_key", "=", "<C"}, {"\\<CTRL-ENTER\\>"}},
      {{"ov5pro", "set", "OV5.PRO", "color_input", "=", "lt\\ cyan\\ on\\ b"},
       {"LT\\ CYAN\\ ON\\ BLACK", "LT\\ CYAN\\ ON\\ BLUE", "LT\\ CYAN\\ ON\\ BROWN"}},
      {{"ov5pro", "set", "OV5.PRO", "page_width", "=", ""}, {}},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& w : c.words) line += w + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(replies(directory.path(), c.words), sorted(c.want));
  }

  // Every field name, after set FILE.
  std::vector<std::string> names;
  for (int16_t n = 0; n < setting_count; ++n)
    names.push_back(std::string(setting_field_name(n)) + "=");
  EXPECT_EQ(replies(directory.path(), {"ov5pro", "set", "OV5.PRO", ""}), sorted(names));
}

}  // namespace
