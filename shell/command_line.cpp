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

// The length of the well-formed UTF-8 character at `i`, 0 for none.
size_t utf8_length(const std::string& text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const size_t extra = lead >= 0xC2 && lead <= 0xDF   ? 1
                       : lead >= 0xE0 && lead <= 0xEF ? 2
                       : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                      : 0;
  if (extra == 0 || i + extra >= text.size()) return 0;
  char32_t c = lead & (0x3F >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
  if (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return extra + 1;
}

// The option as typed, up to any "=", but with a question mark for each
// control character (C1 ones too, in UTF-8 or as a lone byte that a
// terminal of one byte a character obeys), so that no escape sequence
// reaches the terminal.
std::string shown_option(const std::string& arg) {
  std::string out;
  const std::string option = arg.substr(0, arg.find('='));
  for (size_t i = 0; i < option.size();) {
    const auto c = static_cast<unsigned char>(option[i]);
    if (c < 0x80) {
      out += c < 0x20 || c == 0x7F ? '?' : option[i];
      ++i;
      continue;
    }
    const size_t n = utf8_length(option, i);
    const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(option[i + 1]) <= 0x9F;
    if (n == 0) {
      // Not UTF-8: a byte of another code page, shown unless it is a C1 control.
      out += c <= 0x9F ? '?' : option[i];
      ++i;
    } else {
      out += c1 ? std::string("?") : option.substr(i, n);
      i += n;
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
