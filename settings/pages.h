// Drawing the screens of the catalogue, and the help box and prompt of the
// setting being changed.
#pragma once

#include <cstdint>

void draw_page(int16_t screen);
void show_setting_help(int16_t setting);

// The key line on row 24, as every page shows it.
void draw_key_line();
