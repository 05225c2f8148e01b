// Drawing the screens of the catalogue, and the help box and prompt of the
// setting being changed.
#pragma once

#include <cstdint>

void draw_page(int16_t screen);
void show_setting_help(int16_t setting);
