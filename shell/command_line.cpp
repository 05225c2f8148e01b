// The setup program's options. They are answered on the ordinary screen,
// before anything is taken over, so that `ov5setup --help | less` works
// anywhere, a terminal or not.
#include "shell/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/about.h"
#include "text/unicode.h"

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
// character that acts on a terminal or hides (C0, DEL, C1, the format and
// direction controls), and for each lone byte of a C1 control that a
// terminal of one byte a character would obey, so that no escape sequence
// reaches the terminal.
std::string shown_option(const std::string& arg) {
  std::string out;
  const std::string option = arg.substr(0, arg.find('='));
  const auto* bytes = reinterpret_cast<const unsigned char*>(option.data());
  for (size_t i = 0; i < option.size();) {
    const text::Utf8Char read = text::decode_utf8(bytes + i, option.size() - i);
    if (read.status != text::Utf8Char::Whole) {
      // Not UTF-8: a byte of another code page, shown unless it is a C1 control.
      out += bytes[i] >= 0x80 && bytes[i] <= 0x9F ? '?' : option[i];
      ++i;
    } else {
      out += text::is_control_character(read.c) ? std::string("?") : option.substr(i, read.length);
      i += read.length;
    }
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
