// ov5pro: reads, checks and changes Orvanta profiles from the command line,
// by the setup program's own rules. This file reads the command line and
// hands over to one of the commands.
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "ov5pro/commands.h"
#include "profile/file_io.h"
#include "profile/reader.h"

#ifndef OV5_VERSION
#define OV5_VERSION "unknown"
#endif

namespace {

constexpr char usage_line[] =
    "usage: ov5pro show [--json] [FILE] | check [FILE] | set FILE NAME=VALUE... | "
    "new [--force] [FILE]\n";

constexpr char help_text[] =
    "Usage: ov5pro COMMAND [OPTION]... [ARGUMENT]...\n"
    "Read, check and change an Orvanta 5.1 profile (OV5.PRO) by the rules of the\n"
    "setup program ov5setup. FILE is \"OV5.PRO\" unless given.\n"
    "\n"
    "Commands:\n"
    "  show [--json] [FILE]       every setting by screen, its title and its value as\n"
    "                             the setup program shows it; --json gives one object\n"
    "                             per setting (number, screen, title, field, value, text)\n"
    "  check [FILE]               what the reader did with the file: the values it\n"
    "                             replaced and where a damaged file stops\n"
    "  set FILE NAME=VALUE...     change settings and save a 5.1A profile; NAME is a\n"
    "                             field name (page_width) or a setting number (0 to 72),\n"
    "                             VALUE what you would choose on the screen: an option\n"
    "                             (OFF, DD-MM-YYYY), a colour pair (LT CYAN ON BLUE),\n"
    "                             a text or a number; without assignments the file is\n"
    "                             rewritten as version 5.1A\n"
    "  new [--force] [FILE]       write the built-in defaults; an existing file is\n"
    "                             replaced only with --force\n"
    "\n"
    "Options:\n"
    "  --help                     show this help and exit\n"
    "  --version                  show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  show   0 shown, 1 shown but the file is damaged, 2 the file cannot be read\n"
    "  check  0 nothing replaced, 1 values replaced or the file is damaged,\n"
    "         2 the file cannot be read\n"
    "  set    0 saved, 1 an assignment refused or the save failed (nothing written)\n"
    "  new    0 saved, 1 the file exists or the save failed\n"
    "  2 for a usage error.\n"
    "\n"
    "See ov5pro(1) and ov5setup(1).\n";

int usage_error(const char* problem, std::string_view detail = {}) {
  std::fprintf(stderr, "ov5pro: %s", problem);
  if (!detail.empty())
    std::fprintf(stderr, " '%.*s'", static_cast<int>(detail.size()), detail.data());
  std::fprintf(stderr, "\n%sTry 'ov5pro --help' for more information.\n", usage_line);
  return 2;
}

int print_and_exit(const char* text) {
  std::fputs(text, stdout);
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  profile_io::prepare_process();
  std::vector<std::string_view> operands;
  bool json = false;
  bool force = false;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help" || arg == "-h") {
      return print_and_exit(help_text);
    } else if (arg == "--version") {
      return print_and_exit("ov5pro (ov5setup) " OV5_VERSION "\n");
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--force") {
      force = true;
    } else {
      return usage_error("unknown option", arg);
    }
  }
  if (operands.empty()) return usage_error("no command given");

  const std::string_view command = operands.front();
  operands.erase(operands.begin());
  if (json && command != "show") return usage_error("--json belongs to show only");
  if (force && command != "new") return usage_error("--force belongs to new only");

  // Operands are whole arguments of argv, so each is zero-terminated.
  const char* file = operands.empty() ? profile_file_name : operands.front().data();
  if (command == "show" || command == "check" || command == "new") {
    if (operands.size() > 1) return usage_error("too many arguments for", command);
    if (command == "show") return ov5pro::show_command(file, json);
    if (command == "check") return ov5pro::check_command(file);
    return ov5pro::new_command(file, force);
  }
  if (command == "set") {
    if (operands.empty()) return usage_error("set needs a FILE");
    std::vector<std::string_view> assignments(operands.begin() + 1, operands.end());
    for (const std::string_view a : assignments) {
      const size_t equals = a.find('=');
      if (equals == std::string_view::npos || equals == 0)
        return usage_error("not an assignment NAME=VALUE:", a);
    }
    return ov5pro::set_command(file, assignments);
  }
  return usage_error("unknown command", command);
}
