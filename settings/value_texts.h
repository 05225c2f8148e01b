// The texts that show the settings' values, built from the profile.
#pragma once

#include <cstdint>

#include "settings/catalogue.h"

void build_value_texts();
// At most the setting's width of `text` as its value text.
void set_value_text(int16_t setting, const char* text);
void set_yes_no_text(int16_t value, int16_t setting);
void set_number_text(int16_t value, int16_t setting);
const char* color_text(int16_t value);  // 21 characters in a static buffer
// The same 21 characters and their zero into `text` (room for 22), for a
// caller that shows them from a buffer of its own.
void write_color_text(int16_t value, char* text);
