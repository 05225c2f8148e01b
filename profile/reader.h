// Reading "OV5.PRO" of version 5.00, 5.10 or 5.1A into the profile, each
// value checked as it arrives.
#pragma once

#include <cstdint>

#include "profile/file_io.h"

// 0 when a profile was read completely, -1 when there is none that can be
// opened or reading it failed (the message has been shown then).
int16_t load_profile();
int16_t parse_profile_items(ProfileFile& file);
int16_t read_fixed_text(char* buffer, int16_t size, ProfileFile& file);
