// Writing the profile as a version 5.1A "OV5.PRO" of 467 bytes, replacing
// the old file only once the new one is safely on disk.
#pragma once

#include <cstdint>

#include "profile/file_io.h"

// 0 when the file was written, -1 when it was not; then "error message" has
// been printed on standard output and save_error() names the cause.
int16_t save_profile();
int16_t write_profile_items(ProfileFile& file);
const char* save_error();
