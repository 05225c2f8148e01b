// Start-up, the title screen, the failed profile read's message, the main
// loop with its quit and save questions, the save under the profile's lock,
// and the exit with its report. Nothing here lays out a page or changes a
// setting.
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
#include "pages/page_loop.h"
#include "pages/pages.h"
#include "pc/pc.h"
#include "profile/items.h"
#include "profile/lock.h"
#include "profile/place.h"
#include "profile/profile.h"
#include "profile/reader.h"
#include "profile/writer.h"
#include "settings/value_texts.h"
#include "text/cp437.h"
#include "text/unicode.h"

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
// Asked when another program changed the profile while it was on the pages.
constexpr char changed_question[] = "OV5.PRO was changed since it was read. Save over it? [Y/N] ";
static_assert(sizeof changed_question - 1 == 59);

// How long a save waits for another program to let go of the profile's
// lock: far longer than any change takes, short enough that a program
// stopped while holding it leaves the screen waiting only a moment.
constexpr int save_lock_wait_ms = 5000;

// The run's saves, for the report at the exit: the cause of each failure
// (the newest in the last place once there are more than it holds), and
// whether one went through.
constexpr int kept_failures = 32;
struct SaveRecord {
  char causes[kept_failures][512];
  int failures = 0;
  bool saved = false;
  ProfileStamp seen;  // the profile's file as the pages show it
};
SaveRecord saves;

void record_failure(const char* cause) {
  const int slot = saves.failures < kept_failures ? saves.failures : kept_failures - 1;
  std::snprintf(saves.causes[slot], sizeof saves.causes[slot], "%s", cause);
  ++saves.failures;
}

// The page's key line on a row of its own, nothing of what was there left.
void restore_key_line() {
  put_text(24, 0, blanks(80), plain_attribute);
  draw_key_line();
}

// The question centred on row 24 with the answer's marker just behind it.
// Any answer but "Y" puts the key line back over the question and marker.
KeyCode ask_question(const char* question, int16_t length) {
  put_text(24, 0, blanks(80), plain_attribute);
  const auto column = static_cast<int16_t>(40 - length / 2);
  put_text(24, column, question, inverse_attribute);
  set_cursor_pos(24, static_cast<int16_t>(column + length));
  const KeyCode answer = ask_yes_no(1, 0);
  if (answer != KeyY) restore_key_line();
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

// A failed save: its cause on row 24 in the error colour until a key is
// pressed, and kept for the report at the exit. Everything the user changed
// is still in place, to be saved again once the cause is mended (in the
// shell, after Ctrl-Z, if need be).
void report_failed_save(const char* cause) {
  record_failure(cause);
  char line[600];
  std::snprintf(line, sizeof line, "error message: %s", cause);
  char shown[81];
  to_screen_text(line, shown, sizeof shown);
  put_text(24, 0, blanks(80), plain_attribute);
  put_text(24, 0, shown, static_cast<TextAttribute>(profile.color_error));
  blip();
  read_key();
  restore_key_line();
}

enum class SaveOutcome { Saved, Failed, NotWanted };

// The save, under the profile's lock so that no other program's change is
// lost in between. A file that another program changed since the pages
// showed it is saved over only when the user says so, asked without the
// lock held; the answer stands for the file as it was when asked.
SaveOutcome save_under_lock() {
  for (;;) {
    ProfileLock lock;
    ProfileStamp now;
    int cause = lock_profile(profile_file_name, lock, save_lock_wait_ms);
    if (cause == 0) cause = profile_stamp(profile_file_name, now);
    if (cause != 0) {
      char text[512];
      std::snprintf(text, sizeof text, "cannot save %s: %s", profile_file_name,
                    profile_cause_text(cause));
      report_failed_save(text);
      return SaveOutcome::Failed;
    }
    if (!(now == saves.seen)) {
      lock.file.reset();
      if (ask_question(changed_question, sizeof changed_question - 1) != KeyY)
        return SaveOutcome::NotWanted;
      saves.seen = now;
      continue;
    }
    if (save_profile_file(profile_file_name) == 0) return SaveOutcome::Saved;
    // A failed save leaves the file the pages showed, but a rewrite in
    // place that put the old bytes back has given it a new time.
    if (profile_stamp(profile_file_name, now) == 0) saves.seen = now;
    report_failed_save(save_error());
    return SaveOutcome::Failed;
  }
}

// A path on standard output as the terminal would show it, but with its
// control characters (C0, DEL, C1, the invisible format and direction
// controls) as \uXXXX and each byte that is no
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
    } else if (text::is_control_character(static_cast<char32_t>(c))) {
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
constexpr char planted_link_message[] =
    "OV5.PRO is a link another user made in a shared directory; not followed";
static_assert(sizeof planted_link_message - 1 <= 80);

void exit_screen() {
  set_cursor_shape(Underline);
  set_cursor_pos(0, 0);
  clear_screen(profile.monitor_type != 0 ? 2 : plain_attribute);
}

}  // namespace

int16_t load_profile() {
  const ProfileLoad load = read_start_profile();
  saves.seen = start_profile_stamp();
  if (load == ProfileLoad::Failed || load == ProfileLoad::LinkRefused) {
    // In the colour the profile holds now, after whatever was read of it.
    put_text(24, 0, load == ProfileLoad::Failed ? read_error_message : planted_link_message,
             static_cast<TextAttribute>(profile.color_error));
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

  saves = SaveRecord{};
  if (show_title_screen() == KeyEsc) {
    exit_screen();
    return 0;
  }

  load_profile();
  build_value_texts();
  int16_t current_setting = 0;
  int16_t current_screen = 0;
  draw_page(0);

  for (;;) {
    const KeyCode key = run_pages(current_screen, current_setting);
    if (key == KeyEsc || key == KeyCtrlQ) {
      if (ask_question(quit_question, sizeof quit_question - 1) == KeyY) break;
    } else if (key == KeyF10 || key == KeyCtrlW) {
      if (ask_question(save_question, sizeof save_question - 1) == KeyY &&
          save_under_lock() == SaveOutcome::Saved) {
        saves.saved = true;
        break;
      }
    }
  }
  exit_screen();
  // A failed save must not look like success: leaving without a good save
  // after one ends with status 1.
  return saves.failures > 0 && !saves.saved ? 1 : 0;
}

void print_exit_report() {
  const int shown = saves.failures < kept_failures ? saves.failures : kept_failures;
  for (int i = 0; i < shown; ++i) {
    if (i == kept_failures - 1 && saves.failures > kept_failures)
      std::fprintf(stderr, "ov5setup: %d more saves failed\n", saves.failures - kept_failures);
    // Each on its stream, flushed before the other is written to, so that
    // on a terminal each failure's two lines stand together.
    std::fputs("error message\n", stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "ov5setup: %s\n", saves.causes[i]);
    std::fflush(stderr);
  }
  if (saves.saved) say_saved();
}
