// Start-up, the title screen, the failed profile read's message, the main
// loop with its quit and save questions, and the exit. Nothing here lays out
// a page or changes a setting.
#include "shell/shell.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "console/keyboard.h"
#include "console/tones.h"
#include "console/video.h"
#include "pc/pc.h"
#include "profile/items.h"
#include "profile/profile.h"
#include "profile/reader.h"
#include "profile/writer.h"
#include "settings/page_loop.h"
#include "settings/pages.h"
#include "settings/value_texts.h"
#include "text/cp437.h"

namespace {

constexpr text::Cp437Text<62> title_lines[25] = {
    u8"╔══╗ ╔══════════════════════════════════════════════════╗ ╔══╗",
    u8"║  ║ ║                                                  ║ ║  ║",
    u8"╚══╬═╝                  SETUP PROGRAM                   ╚═╬══╝",
    u8"╔══╝                         for                          ╚══╗",
    u8"║                                                            ║",
    u8"║                       O R V A N T A                        ║",
    u8"║                                                            ║",
    u8"║                            5.1                             ║",
    u8"║                                                            ║",
    u8"║                    Software for the PC                     ║",
    u8"║                            by                              ║",
    u8"║                                                            ║",
    u8"║                    HALVORN CORPORATION                     ║",
    u8"║                                                            ║",
    u8"║      This program asks you a series of questions for       ║",
    u8"║      customizing ORVANTA.  If you save your new            ║",
    u8"║      defaults at the end of this program it will replace   ║",
    u8"║      your current 'OV5.PRO' settings.                      ║",
    u8"║                                                            ║",
    u8"║         To continue with the program, press any key.       ║",
    u8"║                                                            ║",
    u8"╚══╗                                                      ╔══╝",
    u8"╔══╬═╗      To exit the Setup program, press <Esc>      ╔═╬══╗",
    u8"║  ║ ║                                                  ║ ║  ║",
    u8"╚══╝ ╚══════════════════════════════════════════════════╝ ╚══╝",
};

constexpr bool all_lines_62_wide() {
  for (const auto& line : title_lines)
    if (line.length != 62) return false;
  return true;
}
static_assert(all_lines_62_wide());

constexpr char quit_question[] = "Do you want to Quit without saving? [Y/N] ";
constexpr char save_question[] = "Do you want to save changes and Quit? [Y/N] ";
static_assert(sizeof quit_question - 1 == 42 && sizeof save_question - 1 == 44);

// The question centred on row 24 with the answer's marker just behind it.
// Any answer but "Y" puts the key line back over the question and marker.
KeyCode ask_question(const char* question, int16_t length) {
  put_text(24, 0, blanks(80), plain_attribute);
  const auto column = static_cast<int16_t>(40 - length / 2);
  put_text(24, column, question, inverse_attribute);
  set_cursor_pos(24, static_cast<int16_t>(column + length));
  const KeyCode answer = ask_yes_no(1, 0);
  if (answer != KeyY) draw_key_line();
  return answer;
}

// A text of the system's (a cause in the user's language) in the screen's
// code page: characters it lacks, and bytes that are no character, as "?".
void to_screen_text(const char* text, char* out, size_t capacity) {
  std::mbstate_t state{};
  size_t length = 0;
  const char* p = text;
  const char* end = text + std::strlen(text);
  while (p < end && length + 1 < capacity) {
    wchar_t c = 0;
    const size_t n = std::mbrtowc(&c, p, static_cast<size_t>(end - p), &state);
    int byte = '?';
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) {
      state = std::mbstate_t{};
      ++p;
    } else {
      const int mapped = text::cp437_from_unicode(static_cast<char32_t>(c));
      if (mapped > 0) byte = mapped;
      p += n;
    }
    out[length++] = static_cast<char>(byte);
  }
  out[length] = 0;
}

// A failed save: the cause on standard error, to be read once the screen is
// given back, and on row 24 in the error colour until a key is pressed.
// Everything the user changed is still in place, to be saved again once
// the cause is mended (in the shell, after Ctrl-Z, if need be).
void report_failed_save() {
  std::fprintf(stderr, "ov5setup: %s\n", save_error());
  char line[512];
  std::snprintf(line, sizeof line, "error message: %s", save_error());
  char shown[81];
  to_screen_text(line, shown, sizeof shown);
  put_text(24, 0, blanks(80), 7);
  put_text(24, 0, shown, static_cast<TextAttribute>(profile.color_error));
  blip();
  read_key();
  draw_key_line();
}

// A path on standard output as the terminal would show it, but with its
// control characters (C0, DEL, C1) as \u00XX and each byte that is no
// character in the user's encoding as \xXX: any name of a directory reaches
// the terminal, and its escape sequences must not act there.
void put_path(const char* path) {
  std::mbstate_t state{};
  const char* p = path;
  const char* end = path + std::strlen(path);
  while (p < end) {
    wchar_t c = 0;
    const size_t n = std::mbrtowc(&c, p, static_cast<size_t>(end - p), &state);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) {
      state = std::mbstate_t{};
      std::printf("\\x%02x", static_cast<unsigned char>(*p++));
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      std::printf("\\u%04x", static_cast<unsigned>(c));
      p += n;
    } else {
      std::fwrite(p, 1, n, stdout);
      p += n;
    }
  }
}

// Where the profile went, so that nobody has to guess: its full path, on
// standard output, which reaches the terminal once it is given back.
void say_saved() {
  char full[PATH_MAX];
  std::fputs("Saved ", stdout);
  if (realpath(profile_file_name, full) != nullptr) {
    put_path(full);
  } else if (getcwd(full, sizeof full) != nullptr) {
    put_path(full);
    std::printf("/%s", profile_file_name);
  } else {
    std::fputs(profile_file_name, stdout);
  }
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

constexpr char read_error_message[] = "Error reading profile so default values are being used.";

void exit_screen() {
  set_cursor_shape(Underline);
  set_cursor_pos(0, 0);
  clear_screen(profile.monitor_type != 0 ? 2 : plain_attribute);
}

}  // namespace

int16_t load_profile() {
  const ProfileLoad load = read_start_profile();
  if (load == ProfileLoad::Failed) {
    // In the colour the profile holds now, after whatever was read of it.
    put_text(24, 0, read_error_message, static_cast<TextAttribute>(profile.color_error));
    blip();
    read_key();
  }
  return load == ProfileLoad::Read ? 0 : -1;
}

KeyCode show_title_screen() {
  clear_screen(plain_attribute);
  for (int16_t row = 0; row < 25; ++row)
    put_text(row, 8, title_lines[row].c_str(), plain_attribute);
  set_cursor_pos(20, 39);
  set_cursor_shape(Underline);
  const KeyCode key = wait_key();
  set_cursor_shape(Hidden);
  return key;
}

int run(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "/B") == 0 || std::strcmp(argv[1], "/b") == 0))
    profile.display_speed = 0;

  console.screen_segment =
      get_video_mode() == pc::mono_video_mode ? pc::segment::mono : pc::segment::color;
  console.page_offset = 0;
  set_cursor_shape(Hidden);

  if (show_title_screen() == KeyEsc) {
    exit_screen();
    return 0;
  }

  load_profile();
  build_value_texts();
  int16_t current_setting = 0;
  int16_t current_screen = 0;
  draw_page(0);

  // A failed save must not look like success: leaving without a good save
  // after one ends with status 1.
  bool save_failed = false;
  for (;;) {
    const KeyCode key = run_pages(current_screen, current_setting);
    if (key == KeyEsc || key == KeyCtrlQ) {
      if (ask_question(quit_question, sizeof quit_question - 1) == KeyY) break;
    } else if (key == KeyF10 || key == KeyCtrlW) {
      if (ask_question(save_question, sizeof save_question - 1) == KeyY) {
        // A failed save's "error message" has no line end: what the next
        // save prints, another one or the file's name, goes on a line of
        // its own.
        if (save_failed) std::fputc('\n', stdout);
        if (save_profile() == 0) {
          exit_screen();
          say_saved();
          return 0;
        }
        save_failed = true;
        report_failed_save();
      }
    }
  }
  exit_screen();
  return save_failed ? 1 : 0;
}
