// The two choosers that change a list value or a colour in place on the
// page, keeping the value and its text together. Nothing here draws a page.
#include "pages/choosers.h"

#include "console/tones.h"
#include "profile/profile.h"
#include "settings/value_texts.h"

namespace {

bool is_ending_key(KeyCode key, const KeyCode* keys) {
  for (; *keys != 0; ++keys)
    if (*keys == key) return true;
  return false;
}

}  // namespace

KeyCode choose_option(int16_t setting, int16_t& position, const OptionSlot* list, int16_t row,
                      int16_t column, TextAttribute attribute, const KeyCode* keys) {
  const int16_t last = static_cast<int16_t>(option_count(list) - 1);
  // A start outside the list would show a text that is not there.
  int16_t shown = position >= 0 && position <= last ? position : 0;
  for (;;) {
    if (last >= 0) put_text(row, column, list[shown], attribute);
    const KeyCode key = wait_key();
    if (key == KeySpace || key == KeyRight) {
      shown = shown >= last ? 0 : static_cast<int16_t>(shown + 1);
    } else if (key == KeyLeft) {
      shown = shown <= 0 ? last : static_cast<int16_t>(shown - 1);
    } else if (is_ending_key(key, keys)) {
      if (last < 0) return key;  // nothing to choose, nothing to store
      position = shown;
      set_value_text(setting, list[shown]);
      return key;
    } else {
      blip();
    }
  }
}

KeyCode choose_color(int16_t& field, char* buffer, int16_t row, int16_t column,
                     const KeyCode* keys) {
  int16_t colour = field;
  for (;;) {
    write_color_text(colour, buffer);
    // On a colour monitor the text is shown in the colours it names.
    const TextAttribute attribute =
        profile.monitor_type == 0 ? static_cast<TextAttribute>(colour & 0xFF) : bright_attribute;
    put_text(row, column, buffer, attribute);
    const KeyCode key = wait_key_upper();
    const int foreground = colour & 0x0F;
    const int background = (colour >> 4) & 0x0F;
    if (key == KeyF) {
      colour = static_cast<int16_t>(background * 16 + (foreground + 1) % 16);
    } else if (key == KeyB) {
      colour = static_cast<int16_t>((background >= 7 ? 0 : background + 1) * 16 + foreground);
    } else if (is_ending_key(key, keys)) {
      field = colour;
      return key;
    } else {
      blip();
    }
  }
}
