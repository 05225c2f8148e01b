// Writing the profile as a version 5.1A "OV5.PRO" of 467 bytes, replacing
// the old file only once the new one is safely on disk. Values are written
// as they stand; only the reader checks them.
#pragma once

#include <cstdint>

#include "profile/file_io.h"
#include "profile/items.h"
#include "profile/profile.h"

// The setup program's save of "OV5.PRO" in the current directory: 0 when
// the whole file is on disk, -1 when it is not; then "error message" has
// been printed on standard output (no line end) and save_error() names the
// cause. The profile is not changed, and a failure leaves the old file as it
// was.
int16_t save_profile();

// "cannot save OV5.PRO: " and the cause of the last failed save, as in
// "cannot save OV5.PRO: Permission denied"; empty before any failure.
const char* save_error();

// After a save, the name of a file of its own beside the profile that it
// could not remove (its new file, or the old one kept under a second name),
// empty when none was left; and the errno value of the failed removal.
const char* save_leftover();
int save_leftover_error();

// The same save to any path, without the message on standard output: for
// tools that report a failure themselves. save_error() names `path`.
int16_t save_profile_file(const char* path);

// What saves killed before their end left beside the profile at `path`
// (profile/writer.cpp names them), removed as a save removes them first:
// for a run that finds the profile holding what it would write, and saves
// nothing. It needs the profile's lock, as a save does. Best effort.
void remove_save_leftovers(const char* path);

// What a save of `path` would meet before it writes anything, for a dry
// run that must say whether the save could be made: 0, or the cause, as
// save_error() would tell it (place.h's, or an errno value). Nothing is
// written; an existing file is opened for writing and closed.
int save_cause(const char* path);

// The header and the 75 rows of the profile, one write each: 0, or -1 at
// the first failed write.
int16_t write_profile_items(ProfileFile& file);

// The 467 bytes of the file that save_profile writes for `source`.
void encode_profile(const Profile& source, unsigned char (&image)[profile_file_size]);
