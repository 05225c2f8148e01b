// The texts that show the settings' values, and the two choosers that change
// a list value or a colour in place and keep value and text together.
#pragma once

#include <cstdint>

#include "console/keyboard.h"
#include "console/video.h"
#include "settings/catalogue.h"

void build_value_texts();
void set_yes_no_text(int16_t value, int16_t setting);
void set_number_text(int16_t value, int16_t setting);
const char* color_text(int16_t value);  // 21 characters in a static buffer
void yes_no_options(OptionSlot* list);  // room for three slots

// `keys` is a zero-terminated list of the keys that end the choice.
KeyCode choose_option(int16_t setting, int16_t& position, const OptionSlot* list, int16_t row,
                      int16_t column, TextAttribute attribute, const KeyCode* keys);
KeyCode choose_color(int16_t& field, char* buffer, int16_t row, int16_t column,
                     const KeyCode* keys);
