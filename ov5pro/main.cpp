// ov5pro: reads, checks, compares and changes Orvanta profiles from the
// command line, by the setup program's own rules. This file reads the command
// line, gives help, and hands over to one of the commands.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ov5pro/commands.h"
#include "ov5pro/encoding.h"
#include "profile/file_io.h"
#include "profile/items.h"
#include "shell/about.h"

namespace {

// One command: its synopsis (without "ov5pro "), its description in the
// help's second column, and its exit statuses.
struct CommandHelp {
  const char* name;
  const char* synopsis;
  const char* description;
  const char* status;
};

// Each line of a description fits the help's second column, from column 29
// to column 80.
constexpr CommandHelp commands[] = {
    {"show", "show [--json] [FILE]",
     "every setting by screen, its title and its value\n"
     "as the setup program shows it; --json gives one\n"
     "object per setting (number, screen, title, field,\n"
     "value, text)",
     "0 shown, 1 shown but the file is damaged,\n"
     "2 the file cannot be read"},
    {"check", "check [FILE]",
     "what the reader did with the file: the values it\n"
     "replaced and where a damaged file stops",
     "0 nothing replaced, 1 values replaced or the file\n"
     "is damaged, 2 the file cannot be read"},
    {"diff", "diff FILE1 FILE2",
     "the assignments NAME=VALUE, one a line and quoted\n"
     "for a POSIX shell, that turn the settings of FILE1\n"
     "into those of FILE2, for set to read; nothing when\n"
     "they hold the same settings",
     "0 the same settings, 1 they differ, 2 a file\n"
     "cannot be read whole"},
    {"set", "set [-n] FILE [NAME=VALUE | - | --from LIST]...",
     "change settings and save a 5.1A profile; NAME is a\n"
     "field name (page_width) or a setting number (0 to\n"
     "72), VALUE what show or show --json gives, or what\n"
     "you would choose on the screen: an option (OFF,\n"
     "DD-MM-YYYY), a colour pair (LT CYAN ON BLUE), a\n"
     "text, a number, or the stored value of an option\n"
     "or colour (sound=0); a value a profile may hold is\n"
     "stored as it is; \"-\" and --from LIST read\n"
     "assignments one a line (# comments, shell\n"
     "quoting) from standard input or LIST, in their\n"
     "place; without assignments the file is rewritten\n"
     "as 5.1A",
     "0 saved, or nothing to change; 1 an assignment\n"
     "refused, the file cannot be read whole, or the\n"
     "save failed: nothing written; with -n 0 nothing\n"
     "would change, 1 something would, 2 an error"},
    {"copy", "copy [-n] SOURCE FILE",
     "give FILE every setting of the profile SOURCE (any\n"
     "version; \"-\" is standard input) and save it as\n"
     "5.1A, making FILE if it is not there",
     "0 saved, or nothing to change; 1 the save failed;\n"
     "2 SOURCE cannot be read whole: nothing written;\n"
     "with -n 0 nothing would change, 1 something\n"
     "would, 2 an error"},
    {"new", "new [--force] [FILE]",
     "write the built-in defaults; an existing file is\n"
     "replaced only with --force",
     "0 saved, or the file holds them already; 1 the\n"
     "file exists or the save failed"},
    {"help", "help [COMMAND]", "this help, or the help of one command", "0"},
};

const CommandHelp* find_command(std::string_view name) {
  for (const CommandHelp& c : commands)
    if (name == c.name) return &c;
  return nullptr;
}

// A text of lines, each after `indent` spaces but the first.
std::string indented(const char* text, int indent) {
  std::string out;
  for (const char* c = text; *c != 0; ++c) {
    out += *c;
    if (*c == '\n') out.append(static_cast<size_t>(indent), ' ');
  }
  return out;
}

// One entry of a list in the help: `term` after two spaces in a column of
// `width`, then `description` with its lines indented to that column. A
// term that fills the column (the longest synopsis) has a line of its own.
std::string list_entry(const char* term, const char* description, int width) {
  const auto column = static_cast<size_t>(width);
  std::string entry = std::string("  ") + term;
  if (entry.size() >= column)
    entry += "\n" + std::string(column, ' ');
  else
    entry.resize(column, ' ');
  return entry + indented(description, width) + "\n";
}

std::string help_text() {
  std::string text =
      "Usage: ov5pro COMMAND [OPTION]... [ARGUMENT]...\n"
      "Read, check, compare and change an Orvanta 5.1 profile (OV5.PRO) by the rules\n"
      "of the setup program ov5setup. FILE is \"OV5.PRO\" unless given; a FILE that\n"
      "is only read may be \"-\", standard input. A file that already holds what\n"
      "set, copy or new would write is left as it is.\n"
      "\n"
      "Commands:\n";
  for (const CommandHelp& c : commands) text += list_entry(c.synopsis, c.description, 29);
  text +=
      "\n"
      "Options:\n"
      "  --json                     show: the JSON form\n"
      "  --force                    new: replace an existing file\n"
      "  --from LIST                set: read assignments from the file LIST\n"
      "  --wait SECONDS             set, copy, new: wait up to SECONDS (default 10;\n"
      "                             0: not at all) while another program holds the\n"
      "                             profile's lock, then fail\n"
      "  -n, --dry-run              set, copy: print the settings that would change,\n"
      "                             as diff does, and write nothing\n"
      "  --help                     show this help and exit\n"
      "  --version                  show the version and exit\n"
      "\n"
      "Exit status:\n";
  for (const CommandHelp& c : commands)
    if (std::strcmp(c.name, "help") != 0) text += list_entry(c.name, c.status, 9);
  text +=
      "  2 for a usage error, or standard output closed or failing, whatever the\n"
      "  command; a failed save is 1 for set, copy and new alike.\n"
      "\n"
      "See ov5pro(1) and ov5setup(1).\n";
  return text;
}

std::string command_help(const CommandHelp& c) {
  return std::string("Usage: ov5pro ") + c.synopsis + "\n  " + indented(c.description, 2) +
         "\n\nExit status:\n  " + indented(c.status, 2) +
         "\n  2 a usage error, or standard output closed or failing\n\nSee ov5pro(1).\n";
}

std::string version_text() {
  return std::string("ov5pro (ov5setup) " OV5_VERSION "\n") + licence_notice;
}

// The problem, the synopsis of the command concerned (or of all), and where
// help is; status 2.
int usage_error(const std::string& problem, const CommandHelp* command = nullptr) {
  std::string text = "ov5pro: " + problem + "\n";
  const char* lead = "usage: ";
  for (const CommandHelp& c : commands) {
    if (command != nullptr && &c != command) continue;
    text += std::string(lead) + "ov5pro " + c.synopsis + "\n";
    lead = "   or: ";
  }
  text += "Try 'ov5pro --help' for more information.\n";
  std::fputs(text.c_str(), stderr);
  return 2;
}

// Whether standard output was closed when the program started, before
// prepare_process put /dev/null in its place: what a command prints would
// be lost there, and the command must not seem to have done its work.
bool output_closed = false;

int closed_output() {
  std::fputs("ov5pro: standard output is closed\n", stderr);
  return 2;
}

int print(const std::string& text) {
  if (output_closed) return closed_output();
  std::fputs(text.c_str(), stdout);
  return ov5pro::output_failed() ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  output_closed = ::fcntl(STDOUT_FILENO, F_GETFD) < 0 && errno == EBADF;
  profile_io::prepare_process();
  // Operands, and "-" and --from in their place among set's assignments.
  std::vector<ov5pro::SetInput> operands;
  bool json = false;
  bool force = false;
  bool from = false;
  bool dry_run = false;
  bool waits = false;
  bool help = false;
  bool options_ended = false;
  // The first fault of the command line, told with the usage of the
  // command once it is known (it may come after the option).
  std::string problem;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      operands.push_back({arg == "-", arg});
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      if (problem.empty()) return print(version_text());
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--force") {
      force = true;
    } else if (arg == "-n" || arg == "--dry-run") {
      dry_run = true;
    } else if (arg == "--wait" || arg.substr(0, 7) == "--wait=") {
      // Whole seconds, up to a day; "--wait=5" as well.
      const std::string seconds(arg.size() > 6 ? arg.substr(7) : i + 1 < argc ? argv[++i] : "");
      char* end = nullptr;
      errno = 0;
      const long value = std::strtol(seconds.c_str(), &end, 10);
      if (seconds.empty() || *end != 0 || errno != 0 || value < 0 ||
          value > ov5pro::max_lock_wait_seconds ||
          !std::isdigit(static_cast<unsigned char>(seconds[0]))) {
        if (problem.empty())
          problem = "--wait needs a number of seconds, 0 to " +
                    std::to_string(ov5pro::max_lock_wait_seconds) + ": " + ov5pro::quoted(seconds);
        continue;
      }
      ov5pro::set_lock_wait(static_cast<int>(value));
      waits = true;
    } else if (arg == "--from" || arg.substr(0, 7) == "--from=") {
      std::string_view list = arg.substr(6);
      if (list.empty()) {
        if (i + 1 < argc) list = argv[++i];
      } else {
        list.remove_prefix(1);
      }
      if (list.empty()) {
        if (problem.empty()) problem = "--from needs a file of assignments";
        continue;
      }
      operands.push_back({true, list});
      from = true;
    } else if (problem.empty()) {
      problem = "unknown option " + ov5pro::quoted(arg);
    }
  }

  const std::string_view command_name = operands.empty() ? "" : operands.front().text;
  const CommandHelp* command =
      operands.empty() || operands.front().lines ? nullptr : find_command(command_name);
  if (!problem.empty()) return usage_error(problem, command);
  if (help) return print(command != nullptr ? command_help(*command) : help_text());
  if (operands.empty()) return usage_error("no command given");
  if (command == nullptr) return usage_error("unknown command " + ov5pro::quoted(command_name));
  operands.erase(operands.begin());

  if (json && command_name != "show") return usage_error("--json belongs to show only", command);
  if (force && command_name != "new") return usage_error("--force belongs to new only", command);
  if (from && command_name != "set") return usage_error("--from belongs to set only", command);
  if (waits && command_name != "set" && command_name != "copy" && command_name != "new")
    return usage_error("--wait belongs to set, copy and new only", command);
  if (dry_run && command_name != "set" && command_name != "copy")
    return usage_error("-n belongs to set and copy only", command);
  // The commands that print their results on standard output, and the dry
  // runs, which print what would change.
  const bool prints =
      dry_run || (command_name != "set" && command_name != "copy" && command_name != "new");

  // Operands are whole arguments of argv (or their tails), so each is
  // zero-terminated.
  if (command_name == "help") {
    if (operands.size() > 1) return usage_error("too many arguments for help", command);
    if (operands.empty()) return print(help_text());
    const CommandHelp* about = find_command(operands.front().text);
    if (about == nullptr)
      return usage_error("no command " + ov5pro::quoted(operands.front().text), command);
    return print(command_help(*about));
  }
  if (command_name == "diff" || command_name == "copy") {
    if (operands.size() != 2)
      return usage_error(
          command_name == "diff" ? "diff compares two files" : "copy takes a SOURCE and a FILE",
          command);
    if (command_name == "diff" && operands[0].lines && operands[1].lines)
      return usage_error("only one of the two files can be standard input", command);
    if (command_name == "copy" && operands[1].lines)
      return usage_error("copy writes a FILE, not standard output", command);
    if (prints && output_closed) return closed_output();
    if (command_name == "diff")
      return ov5pro::diff_command(operands[0].text.data(), operands[1].text.data());
    return ov5pro::copy_command(operands[0].text.data(), operands[1].text.data(), dry_run);
  }
  const char* file = operands.empty() ? profile_file_name : operands.front().text.data();
  if (command_name == "set") {
    if (operands.empty()) return usage_error("set needs a FILE", command);
    if (operands.front().lines)
      return usage_error("set writes a FILE, not standard input", command);
    std::vector<ov5pro::SetInput> inputs(operands.begin() + 1, operands.end());
    int from_standard_input = 0;
    for (const ov5pro::SetInput& input : inputs) {
      if (input.lines) {
        if (input.text == "-" && ++from_standard_input > 1)
          return usage_error("standard input can be read only once", command);
        continue;
      }
      const size_t equals = input.text.find('=');
      if (equals == std::string_view::npos || equals == 0)
        return usage_error("not an assignment NAME=VALUE: " + ov5pro::quoted(input.text), command);
    }
    if (prints && output_closed) return closed_output();
    return ov5pro::set_command(file, inputs, dry_run);
  }
  if (operands.size() > 1)
    return usage_error("too many arguments for " + std::string(command_name), command);
  if (command_name == "new") {
    if (operands.size() == 1 && operands.front().lines)
      return usage_error("new writes a FILE, not standard input", command);
    return ov5pro::new_command(file, force);
  }
  if (output_closed) return closed_output();
  if (command_name == "show") return ov5pro::show_command(file, json);
  return ov5pro::check_command(file);
}
