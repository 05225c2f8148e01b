// Start-up, the title screen and the exit.
#include "shell/shell.h"

#include <cstring>

#include "console/keyboard.h"
#include "console/video.h"
#include "pc/cp437.h"
#include "profile/profile.h"

namespace {

constexpr pc::Cp437Text<62> title_lines[25] = {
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

void exit_screen() {
  set_cursor_shape(Underline);
  set_cursor_pos(0, 0);
  clear_screen(profile.monitor_type != 0 ? 2 : 7);
}

}  // namespace

KeyCode show_title_screen() {
  clear_screen(7);
  for (int16_t row = 0; row < 25; ++row) put_text(row, 8, title_lines[row].c_str(), 7);
  set_cursor_pos(20, 39);
  set_cursor_shape(Underline);
  const KeyCode key = wait_key();
  set_cursor_shape(Hidden);
  return key;
}

int run(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "/B") == 0 || std::strcmp(argv[1], "/b") == 0))
    profile.display_speed = 0;

  console.screen_segment = get_video_mode() == 7 ? 0xB000 : 0xB800;
  console.page_offset = 0;
  set_cursor_shape(Hidden);

  show_title_screen();
  // Until the pages exist, every key at the title screen leaves.
  exit_screen();
  return 0;
}
