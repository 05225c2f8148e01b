// The setup program's options. They are answered on the ordinary screen,
// before anything is taken over, so that `ov5setup --help | less` works
// anywhere, a terminal or not.
#include "shell/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/about.h"

namespace {

constexpr char help_text[] =
    "Usage: ov5setup [/B]\n"
    "Change the 73 defaults of Orvanta 5.1 on its six setup screens, full screen\n"
    "in the terminal, and save them to OV5.PRO in the current directory.\n"
    "\n"
    "  /B, /b      preset \"Display screens Fast or Slow\" to SLOW (a profile that\n"
    "              is read overrides it); only the first argument counts\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Keys: the arrows, Tab and Enter move between settings, PgDn and PgUp between\n"
    "screens; Space or F and B change a choice, a field is typed; F10 or Ctrl-W\n"
    "saves and leaves, Esc or Ctrl-Q leaves without saving (each asks first).\n"
    "After a save the file written is named on standard output.\n"
    "\n"
    "Exit status: 0 ended normally, with or without saving; 1 the save failed;\n"
    "2 a usage error, or the terminal cannot be used.\n"
    "\n"
    "See ov5setup(1) and ov5pro(1).\n";

// The option as typed, up to any "=", but with a question mark for each
// control character, so that no escape sequence reaches the terminal.
std::string shown_option(const std::string& arg) {
  std::string out;
  const std::string option = arg.substr(0, arg.find('='));
  for (size_t i = 0; i < option.size(); ++i) {
    const auto c = static_cast<unsigned char>(option[i]);
    const bool c1 = c == 0xC2 && i + 1 < option.size() &&
                    static_cast<unsigned char>(option[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(option[i + 1]) <= 0x9F;
    if (c1) ++i;
    out += c < 0x20 || c == 0x7F || c1 ? '?' : option[i];
  }
  return out;
}

int print(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  std::fprintf(stderr, "ov5setup: standard output: %s\n", std::strerror(errno != 0 ? errno : EIO));
  return 2;
}

}  // namespace

int shell_command_line(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help") return print(help_text);
    if (arg == "--version")
      return print(std::string("ov5setup " OV5_VERSION "\n") + licence_notice);
    if (arg.rfind("--", 0) == 0) {
      std::fprintf(stderr,
                   "ov5setup: unrecognized option '%s'\n"
                   "Try 'ov5setup --help' for more information.\n",
                   shown_option(arg).c_str());
      return 2;
    }
  }
  return -1;
}
