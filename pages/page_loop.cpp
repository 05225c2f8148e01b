// The page loop: highlights the current setting, lets the setting editor
// change it, and turns the key that ended the change into a move to another
// setting or screen, or a return to the main loop. It never writes the
// profile.
#include "pages/page_loop.h"

#include <iterator>

#include "console/field_editor.h"
#include "console/tones.h"
#include "console/video.h"
#include "pages/pages.h"
#include "pages/setting_editor.h"
#include "settings/catalogue.h"

const KeyCode page_keys[18] = {
    KeyEsc,   KeyUp,    KeyDown,  KeyShiftTab, KeyTab, KeyEnter, KeyCtrlE, KeyCtrlW, KeyCtrlQ,
    KeyCtrlA, KeyCtrlX, KeyCtrlF, KeyHome,     KeyEnd, KeyPgDn,  KeyPgUp,  KeyF10,   0,
};
static_assert(std::size(page_keys) == 18);

namespace {

// The highlight is the title in the bright attribute.
constexpr TextAttribute title_attribute = plain_attribute;
constexpr TextAttribute highlight_attribute = bright_attribute;
constexpr int16_t last_setting = setting_count - 1;
constexpr int16_t last_screen = screen_count - 1;

int16_t first_of(int16_t screen) {
  return screen_first[screen];
}
int16_t last_of(int16_t screen) {
  return static_cast<int16_t>(screen_first[screen + 1] - 1);
}

// Steps one screen at a time towards the screen that holds setting n,
// drawing every screen passed on the way.
void find_page(int16_t n, int16_t& screen) {
  for (;;) {
    if (first_of(screen) > n) {
      if (screen > 0) --screen;
      draw_page(screen);
    } else if (last_of(screen) < n && screen < last_screen) {
      ++screen;
      draw_page(screen);
    } else {
      return;
    }
  }
}

}  // namespace

KeyCode run_pages(int16_t& screen_argument, int16_t& setting_argument) {
  field_editor.exit_keys[0] = KeyPgDn;
  field_editor.exit_keys[1] = KeyPgUp;
  field_editor.exit_keys[2] = 0;
  field_editor.nav_exit = 1;

  int16_t n = setting_argument;
  // A setting outside the catalogue has no row; the nearest one is taken.
  if (n < 0) n = 0;
  if (n > last_setting) n = last_setting;
  // The page search always starts from the first screen.
  int16_t screen = 0;

  for (;;) {
    find_page(n, screen);

    const auto row = static_cast<int16_t>(n - first_of(screen) + 1);
    set_cursor_pos(row, value_column);
    put_text(row, title_column, catalogue[n].title, highlight_attribute);
    const KeyCode key = edit_setting(row, value_column, n, page_keys);
    put_text(row, title_column, catalogue[n].title, title_attribute);

    switch (key) {
      case KeyEsc:
      case KeyCtrlQ:
      case KeyCtrlW:
      case KeyF10:
        setting_argument = n;
        screen_argument = screen;
        return key;

      case KeyDown:
      case KeyTab:
      case KeyEnter:
        if (n < last_setting) {
          ++n;
        } else {
          n = first_of(last_screen);
          blip();
        }
        break;

      case KeyUp:
      case KeyShiftTab:
        if (n > 0)
          --n;
        else
          blip();
        break;

      case KeyHome:
        if (n == first_of(screen))
          blip();
        else
          n = first_of(screen);
        break;

      case KeyEnd:
        if (n == last_of(screen))
          blip();
        else
          n = last_of(screen);
        break;

      case KeyPgUp:
      case KeyPgDn: {
        auto offset = static_cast<int16_t>(n - first_of(screen));
        if (key == KeyPgUp) {
          if (screen > 0) {
            --screen;
          } else {
            offset = 0;
            blip();
          }
        } else {
          if (screen < last_screen) {
            ++screen;
          } else {
            offset = static_cast<int16_t>(last_of(last_screen) - first_of(last_screen));
            blip();
          }
        }
        const auto last_row = static_cast<int16_t>(last_of(screen) - first_of(screen));
        if (offset > last_row) offset = last_row;
        n = static_cast<int16_t>(first_of(screen) + offset);
        draw_page(screen);
        break;
      }

      default:
        blip();
        break;
    }
  }
}
