// The console's two sounds through the PC speaker, silent while the
// profile's sound setting is off.
#pragma once

#include <cstdint>

void blip();
void error_beep();
void tone(uint16_t frequency_hz, double duration_ticks);
void set_tone_frequency(uint16_t frequency_hz);
void wait_ticks(double duration_ticks);
