// Changing a list value or a colour in place on its row: the value and its
// text change together, whatever key ends the choice.
#pragma once

#include <cstdint>

#include "console/keyboard.h"
#include "console/video.h"
#include "settings/catalogue.h"

// `keys` is a zero-terminated list of the keys that end the choice.
KeyCode choose_option(int16_t setting, int16_t& position, const OptionSlot* list, int16_t row,
                      int16_t column, TextAttribute attribute, const KeyCode* keys);
KeyCode choose_color(int16_t& field, char* buffer, int16_t row, int16_t column,
                     const KeyCode* keys);
