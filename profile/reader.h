// Reading "OV5.PRO" of version 5.00, 5.10 or 5.1A into the profile, each
// value checked as it arrives, by the rows of the item table.
#pragma once

#include <cstdint>

#include "profile/file_io.h"
#include "profile/items.h"
#include "profile/lock.h"
#include "profile/profile.h"

// How one row fared, for a report on a file.
struct RowOutcome {
  bool whole = false;         // every byte of the row arrived
  bool replaced = false;      // its check changed what had arrived
  int16_t file_value = 0;     // number rows: the value in the file, if whole
  int16_t checked_value = 0;  // number rows: the field after its check
};

// Filled by parse_profile_items when asked for: what the file held and what
// became of it, without a second copy of the rules. A text row counts as
// replaced when its check changed the text beyond the padding and trimming
// every text gets; fields changed later by another row's check (border_type
// and the colours, after a monitor_type of 1) show in the profile itself.
struct ProfileReadReport {
  bool opened = false;
  // Why the file could not be opened or read (an errno value, or a cause of
  // profile/place.h, as profile_cause_text shows it); 0 when it ended.
  int error = 0;
  ProfileVersion version = ProfileVersion::Unknown;
  int16_t rows_checked = 0;  // rows read and checked, a failed one included
  int16_t failed_row = -1;   // index into profile_rows of the row whose read failed
  uint16_t bytes_taken = 0;  // bytes that arrived, header included
  unsigned char bytes[profile_file_size] = {};  // those bytes
  RowOutcome rows[profile_row_count] = {};
};

// What became of start-up's read of the profile.
enum class ProfileLoad : int8_t {
  Read,     // read completely
  Missing,  // there is none: the normal first run
  Failed,   // there is one, but it could not be opened or read whole
  // The name leads through a link that another user made in a shared
  // directory (profile/place.h): not followed, and nothing read.
  LinkRefused,
};

// Start-up's read of "OV5.PRO" in the current directory into the profile.
// It says nothing on any screen: what a failure looks like is the caller's.
ProfileLoad read_start_profile();

// What the file that start-up read was when it was opened (exists false
// when there was none), for telling at a save whether another program has
// changed it since.
const ProfileStamp& start_profile_stamp();

// The same read of any file, without any message: for tools that report on
// a profile themselves. `report` may be null.
// A name that leads to no regular file is not read (cause_not_regular),
// unless it is one of the kernel's links to a file the caller holds open.
int16_t read_profile_file(const char* path, ProfileReadReport* report);
// The same read of a file already open (standard input, as it was given):
// read from where it stands, and left open.
int16_t read_profile_descriptor(int fd, ProfileReadReport* report);

// Reads the header and the items of the open file into the profile: 0, or
// -1 when the header is short or foreign, or a read failed.
int16_t parse_profile_items(ProfileFile& file, ProfileReadReport* report = nullptr);
// The same read of `size` bytes held in memory: what reading a file of
// those bytes would leave, for a tool that must know before it writes them.
int16_t parse_profile_image(const unsigned char* bytes, size_t size,
                            ProfileReadReport* report = nullptr);

// One text item of `size` bytes into `buffer`: 1, or -1 when the bytes did
// not all arrive; the buffer is then left as it was.
int16_t read_fixed_text(char* buffer, int16_t size, ProfileFile& file);
