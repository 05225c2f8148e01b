// Changing one setting in place on its row, by its own way (a list, a
// colour, a text or a number) and its own rules.
#pragma once

#include <cstdint>

#include "console/keyboard.h"

KeyCode edit_setting(int16_t row, int16_t column, int16_t setting, const KeyCode* keys);
