// Drawing one screen of the catalogue, and the help box and prompt of the
// setting being changed. The attributes are the program's own, never the
// profile's colours; nothing here decides which screen or setting is shown.
#include "pages/pages.h"

#include "console/video.h"
#include "settings/catalogue.h"

namespace {

constexpr char key_line[] = "<PgDn> next page, <PgUp> prev page, <Esc> to Exit, <F10> to save";

}  // namespace

void draw_page(int16_t screen) {
  if (screen < 0 || screen >= screen_count) return;
  clear_screen(plain_attribute);
  put_text_centred(0, screen_titles[screen], bright_attribute);
  int16_t row = 1;
  for (int16_t n = screen_first[screen]; n < screen_first[screen + 1]; ++n, ++row) {
    put_text_n(row, title_column, catalogue[n].title, plain_attribute, title_columns);
    put_text_n(row, value_column, catalogue[n].value_text, bright_attribute, value_columns);
  }
  draw_key_line();
}

void draw_key_line() {
  put_text_centred(24, key_line, plain_attribute);
}

void show_setting_help(int16_t setting) {
  if (setting < 0 || setting >= setting_count) return;
  const SettingDescriptor& d = catalogue[setting];
  fill_blank(20, 1, 22, 78, inverse_attribute);
  for (int16_t k = 0; k < 3 && d.help[k][0] != 0; ++k)
    put_text(static_cast<int16_t>(20 + k), 2, d.help[k], inverse_attribute);
  fill_blank(23, 0, 23, 79, bright_attribute);
  if (d.kind >= 0 && d.kind <= PrinterCodes)
    put_text_centred(23, kind_prompts[d.kind], bright_attribute);
}
