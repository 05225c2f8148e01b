// The one profile of the run, starting at the built-in defaults.
#include "profile/profile.h"

// Holds the instance that the reader fills and the writer saves; switching it to monochrome
// overwrites its colours in place, so setting monitor_type back to 0 restores none.
Profile profile;

void set_mono_colors() {
  profile.monitor_type = 1;
  profile.border_type = 0;
  profile.color_general = 0x07;
  profile.color_main_menu = 0x07;
  profile.color_sub_menu = 0x07;
  profile.color_field = 0x07;
  profile.color_plus = 0x07;
  profile.color_help_hi = 0x07;
  profile.color_exit = 0x07;
  profile.color_general_hi = 0x0F;
  profile.color_main_menu_hi = 0x0F;
  profile.color_sub_menu_hi = 0x0F;
  profile.color_error = 0x0F;
  // Background 7, foreground 0: reverse video, which stands out without colour.
  profile.color_input = 0x70;
  profile.color_title = 0x70;
  profile.color_help = 0x70;
  profile.color_shadow = 0x08;
}
