// Drawing the screens of the catalogue, and the help box and prompt of the
// setting being changed.
#pragma once

#include <cstdint>

#include "settings/catalogue.h"

// Where a page shows each setting on its row: the title from column 2 in
// at most title_columns, the value text from column 43 in at most 34.
inline constexpr int16_t title_column = 2;
inline constexpr int16_t value_column = 43;
inline constexpr int16_t value_columns = 34;

void draw_page(int16_t screen);
void show_setting_help(int16_t setting);

// The key line on row 24, as every page shows it.
void draw_key_line();
