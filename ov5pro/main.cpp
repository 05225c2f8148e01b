// ov5pro: reads, checks, compares and changes Orvanta profiles from the
// command line, by the setup program's own rules. This file reads the command
// line, gives help, and hands over to one of the commands: one table holds
// each command's name, help, options and handler, and the options are read
// in one place for all of them.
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

// The options a command may take, as bits of Command::options.
enum Option : unsigned {
  Json = 1u << 0,
  Force = 1u << 1,
  DryRun = 1u << 2,
  From = 1u << 3,
  Wait = 1u << 4,
};

// The command line as read: the operands after the command's name, with
// "-" and --from LIST in their place among the assignments, and the
// options given.
struct Arguments {
  std::vector<ov5pro::SetInput> operands;
  unsigned options = 0;
  bool has(Option o) const { return (options & o) != 0; }
};

struct Command;
using Handler = int (*)(const Command&, const Arguments&);

// One command: its synopsis (without "ov5pro "), its description in the
// help's second column, its exit statuses, the options it takes, and what
// runs it.
struct Command {
  const char* name;
  const char* synopsis;
  const char* description;
  const char* status;
  unsigned options;
  Handler run;
};

int run_show(const Command&, const Arguments&);
int run_check(const Command&, const Arguments&);
int run_diff(const Command&, const Arguments&);
int run_set(const Command&, const Arguments&);
int run_copy(const Command&, const Arguments&);
int run_new(const Command&, const Arguments&);
int run_help(const Command&, const Arguments&);

// Each line of a description fits the help's second column, from column 29
// to column 80.
constexpr Command commands[] = {
    {"show", "show [--json] [FILE]",
     "every setting by screen, its title and its value\n"
     "as the setup program shows it; --json gives one\n"
     "object per setting (number, screen, title, field,\n"
     "value, text)",
     "0 shown, 1 shown but the file is damaged,\n"
     "2 the file cannot be read",
     Json, run_show},
    {"check", "check [FILE]",
     "what the reader did with the file: the values it\n"
     "replaced and where a damaged file stops",
     "0 nothing replaced, 1 values replaced or the file\n"
     "is damaged, 2 the file cannot be read",
     0, run_check},
    {"diff", "diff FILE1 FILE2",
     "the assignments NAME=VALUE, one a line and quoted\n"
     "for a POSIX shell, that turn the settings of FILE1\n"
     "into those of FILE2, for set to read; nothing when\n"
     "they hold the same settings",
     "0 the same settings, 1 they differ, 2 a file\n"
     "cannot be read whole",
     0, run_diff},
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
     "as 5.1A; \"Saved FILE\" on standard output when it\n"
     "wrote, nothing when FILE held the result already",
     "0 saved, or nothing to change; 1 an assignment\n"
     "refused, the file cannot be read whole, or the\n"
     "save failed: nothing written; with -n 0 nothing\n"
     "would change, 1 something would, 2 an error",
     DryRun | From | Wait, run_set},
    {"copy", "copy [-n] SOURCE FILE [NAME=VALUE | - | --from LIST]...",
     "give FILE every setting of the profile SOURCE (any\n"
     "version; \"-\" is standard input), with the\n"
     "assignments on top, checked as set checks them,\n"
     "and save it as 5.1A in one write, making FILE if\n"
     "it is not there; \"Saved FILE\" when it wrote",
     "0 saved, or nothing to change; 1 the save failed;\n"
     "2 SOURCE cannot be read whole or an assignment is\n"
     "refused: nothing written; with -n 0 nothing would\n"
     "change, 1 something would, 2 an error",
     DryRun | From | Wait, run_copy},
    {"new", "new [--force] [FILE]",
     "write the built-in defaults; an existing file is\n"
     "replaced only with --force; \"Saved FILE\" when it\n"
     "wrote",
     "0 saved, or the file holds them already; 1 the\n"
     "file exists or the save failed",
     Force | Wait, run_new},
    {"help", "help [COMMAND]", "this help, or the help of one command", "0", 0, run_help},
};

// The options by their names on the command line. One that takes a value
// has it in the next argument or after "=" (--from LIST, --from=LIST).
struct OptionName {
  const char* name;
  Option option;
  bool takes_value;
};
constexpr OptionName option_names[] = {
    {"--json", Json, false},      {"--force", Force, false}, {"-n", DryRun, false},
    {"--dry-run", DryRun, false}, {"--from", From, true},    {"--wait", Wait, true},
};

const Command* find_command(std::string_view name) {
  for (const Command& c : commands)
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
      "set, copy or new would write is left as it is, and nothing is printed.\n"
      "\n"
      "Commands:\n";
  for (const Command& c : commands) text += list_entry(c.synopsis, c.description, 29);
  text +=
      "\n"
      "Options:\n"
      "  --json                     show: the JSON form\n"
      "  --force                    new: replace an existing file\n"
      "  --from LIST                set, copy: read assignments from the file LIST\n"
      "  --wait SECONDS             set, copy, new: wait up to SECONDS (default 10;\n"
      "                             0: not at all) while another program holds the\n"
      "                             profile's lock, then fail\n"
      "  -n, --dry-run              set, copy: print the settings that would change,\n"
      "                             as diff does, each with a comment \"# was: VALUE\"\n"
      "                             that set reads past, and write nothing\n"
      "  --help                     show this help and exit\n"
      "  --version                  show the version and exit\n"
      "\n"
      "Exit status:\n";
  for (const Command& c : commands)
    if (std::strcmp(c.name, "help") != 0) text += list_entry(c.name, c.status, 9);
  text +=
      "  2 for a usage error, or standard output closed or failing, whatever the\n"
      "  command; a failed save is 1 for set, copy and new alike. A pipe closed by\n"
      "  its reader ends ov5pro by SIGPIPE, as it ends cat.\n"
      "\n"
      "See ov5pro(1) and ov5setup(1).\n";
  return text;
}

std::string command_help(const Command& c) {
  return std::string("Usage: ov5pro ") + c.synopsis + "\n  " + indented(c.description, 2) +
         "\n\nExit status:\n  " + indented(c.status, 2) +
         "\n  2 a usage error, or standard output closed or failing\n\nSee ov5pro(1).\n";
}

std::string version_text() {
  return std::string("ov5pro (ov5setup) " OV5_VERSION "\n") + licence_notice;
}

// The problem, the synopsis of the command concerned (or of all), and where
// help is; status 2.
int usage_error(const std::string& problem, const Command* command = nullptr) {
  std::string text = "ov5pro: " + problem + "\n";
  const char* lead = "usage: ";
  for (const Command& c : commands) {
    if (command != nullptr && &c != command) continue;
    text += std::string(lead) + "ov5pro " + c.synopsis + "\n";
    lead = "   or: ";
  }
  text += "Try 'ov5pro --help' for more information.\n";
  std::fputs(text.c_str(), stderr);
  return 2;
}

// "-n belongs to set and copy only": the commands that take the option.
std::string belongs(std::string_view shown, Option option) {
  std::vector<const char*> names;
  for (const Command& c : commands)
    if ((c.options & option) != 0) names.push_back(c.name);
  std::string text = std::string(shown) + " belongs to ";
  for (size_t i = 0; i < names.size(); ++i)
    text += std::string(i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text + " only";
}

// Whether standard output was closed when the program started, before
// prepare_process put /dev/null in its place: what a command prints would
// be lost there, and the command must not seem to have done its work. The
// commands that only write still do it; their "Saved" goes with the rest.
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

// Operands are whole arguments of argv (or their tails), so each is
// zero-terminated.
const char* file_or_default(const Arguments& a) {
  return a.operands.empty() ? profile_file_name : a.operands.front().text.data();
}

// A command that takes at most one FILE, which it only reads.
bool one_file_at_most(const Command& c, const Arguments& a, int& status) {
  if (a.operands.size() <= 1) return true;
  status = usage_error("too many arguments for " + std::string(c.name), &c);
  return false;
}

int run_show(const Command& c, const Arguments& a) {
  int status = 0;
  if (!one_file_at_most(c, a, status)) return status;
  if (output_closed) return closed_output();
  return ov5pro::show_command(file_or_default(a), a.has(Json));
}

int run_check(const Command& c, const Arguments& a) {
  int status = 0;
  if (!one_file_at_most(c, a, status)) return status;
  if (output_closed) return closed_output();
  return ov5pro::check_command(file_or_default(a));
}

int run_diff(const Command& c, const Arguments& a) {
  if (a.operands.size() != 2) return usage_error("diff compares two files", &c);
  if (a.operands[0].lines && a.operands[1].lines)
    return usage_error("only one of the two files can be standard input", &c);
  if (output_closed) return closed_output();
  return ov5pro::diff_command(a.operands[0].text.data(), a.operands[1].text.data());
}

// The assignments of set and copy, from `first` on: each a NAME=VALUE, or
// "-" or --from LIST; standard input read once at most, counting a SOURCE
// that is "-". The usage error's status, or 0.
int check_assignments(const Command& c, const Arguments& a, size_t first, bool source_is_input) {
  int from_standard_input = source_is_input ? 1 : 0;
  for (size_t i = first; i < a.operands.size(); ++i) {
    const ov5pro::SetInput& input = a.operands[i];
    if (input.lines) {
      if (input.text == "-" && ++from_standard_input > 1)
        return usage_error("standard input can be read only once", &c);
      continue;
    }
    const size_t equals = input.text.find('=');
    if (equals == std::string_view::npos || equals == 0)
      return usage_error("not an assignment NAME=VALUE: " + ov5pro::quoted(input.text), &c);
  }
  return 0;
}

int run_set(const Command& c, const Arguments& a) {
  if (a.operands.empty()) return usage_error("set needs a FILE", &c);
  if (a.operands.front().lines) return usage_error("set writes a FILE, not standard input", &c);
  if (const int status = check_assignments(c, a, 1, false); status != 0) return status;
  if (a.has(DryRun) && output_closed) return closed_output();
  return ov5pro::set_command(
      a.operands.front().text.data(),
      std::vector<ov5pro::SetInput>(a.operands.begin() + 1, a.operands.end()), a.has(DryRun));
}

int run_copy(const Command& c, const Arguments& a) {
  // A SOURCE of "-" is an operand; a --from LIST before FILE is not one.
  if (a.operands.size() < 2 || (a.operands[0].lines && a.operands[0].text != "-"))
    return usage_error("copy takes a SOURCE and a FILE", &c);
  if (a.operands[1].lines) return usage_error("copy writes a FILE, not standard output", &c);
  if (const int status = check_assignments(c, a, 2, a.operands[0].lines); status != 0)
    return status;
  if (a.has(DryRun) && output_closed) return closed_output();
  return ov5pro::copy_command(
      a.operands[0].text.data(), a.operands[1].text.data(),
      std::vector<ov5pro::SetInput>(a.operands.begin() + 2, a.operands.end()), a.has(DryRun));
}

int run_new(const Command& c, const Arguments& a) {
  int status = 0;
  if (!one_file_at_most(c, a, status)) return status;
  if (a.operands.size() == 1 && a.operands.front().lines)
    return usage_error("new writes a FILE, not standard input", &c);
  return ov5pro::new_command(file_or_default(a), a.has(Force));
}

int run_help(const Command& c, const Arguments& a) {
  if (a.operands.size() > 1) return usage_error("too many arguments for help", &c);
  if (a.operands.empty()) return print(help_text());
  const Command* about = find_command(a.operands.front().text);
  if (about == nullptr)
    return usage_error("no command " + ov5pro::quoted(a.operands.front().text), &c);
  return print(command_help(*about));
}

}  // namespace

int main(int argc, char** argv) {
  output_closed = ::fcntl(STDOUT_FILENO, F_GETFD) < 0 && errno == EBADF;
  profile_io::prepare_process();
  Arguments arguments;
  bool help = false;
  bool options_ended = false;
  // The first fault of the command line, told with the usage of the
  // command once it is known (it may come after the option).
  std::string problem;
  // Each option as it was written, for a message of one the command does
  // not take.
  std::vector<std::pair<std::string_view, Option>> given;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      arguments.operands.push_back({arg == "-", arg});
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      help = true;
      continue;
    }
    if (arg == "--version") {
      if (problem.empty()) return print(version_text());
      continue;
    }
    const std::string_view name = arg.substr(0, arg.find('='));
    const OptionName* found = nullptr;
    for (const OptionName& o : option_names)
      if (name == o.name && (o.takes_value || name == arg)) found = &o;
    if (found == nullptr) {
      if (problem.empty()) problem = "unknown option " + ov5pro::quoted(arg);
      continue;
    }
    given.emplace_back(found->name, found->option);
    arguments.options |= found->option;
    if (!found->takes_value) continue;
    std::string_view value = arg.substr(name.size());
    if (value.empty()) {
      if (i + 1 < argc) value = argv[++i];
    } else {
      value.remove_prefix(1);
    }
    switch (found->option) {
      case From:
        // A file of assignments, in its place among the others.
        if (value.empty()) {
          if (problem.empty()) problem = "--from needs a file of assignments";
          continue;
        }
        arguments.operands.push_back({true, value});
        break;
      case Wait: {
        // Whole seconds, up to a day.
        const std::string seconds(value);
        char* end = nullptr;
        errno = 0;
        const long wait = std::strtol(seconds.c_str(), &end, 10);
        if (seconds.empty() || *end != 0 || errno != 0 || wait < 0 ||
            wait > ov5pro::max_lock_wait_seconds ||
            !std::isdigit(static_cast<unsigned char>(seconds[0]))) {
          if (problem.empty())
            problem = "--wait needs a number of seconds, 0 to " +
                      std::to_string(ov5pro::max_lock_wait_seconds) + ": " +
                      ov5pro::quoted(seconds);
          continue;
        }
        ov5pro::set_lock_wait(static_cast<int>(wait));
        break;
      }
      default:
        break;
    }
  }

  const std::string_view command_name =
      arguments.operands.empty() ? "" : arguments.operands.front().text;
  const Command* command = arguments.operands.empty() || arguments.operands.front().lines
                               ? nullptr
                               : find_command(command_name);
  if (!problem.empty()) return usage_error(problem, command);
  if (help) return print(command != nullptr ? command_help(*command) : help_text());
  if (arguments.operands.empty()) return usage_error("no command given");
  if (command == nullptr) return usage_error("unknown command " + ov5pro::quoted(command_name));
  arguments.operands.erase(arguments.operands.begin());
  for (const auto& [shown, option] : given)
    if ((command->options & option) == 0) return usage_error(belongs(shown, option), command);
  return command->run(*command, arguments);
}
