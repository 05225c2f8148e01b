// What a user types on the command line for a setting, turned into the value
// the setup program would store when the same choice is made on its screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "profile/profile.h"

namespace ov5pro {

// The setting a NAME stands for: a field name ("page_width") or a setting
// number (0 to 72); -1 when it is neither.
int16_t find_setting(std::string_view name);

// The outcome of one assignment. Refused: `refusal` says why, naming the
// setting and what it accepts, and the profile is unchanged. Accepted: the
// value is stored, and `corrections` holds one line for each number rule
// that changed it.
struct Assignment {
  bool accepted = false;
  std::string refusal;
  std::vector<std::string> corrections;
};

// Stores `value` (UTF-8) into setting `setting` of `p`, by the rules the
// setting editor applies, against the other fields of `p` as they stand.
Assignment assign(Profile& p, int16_t setting, std::string_view value);

// Whether setting `setting` holds the same in `a` and `b`: the stored
// number, both halves of the brackets, a text up to its zero byte.
bool same_setting(Profile& a, Profile& b, int16_t setting);

// The profile as reading the file saved from `p` leaves it.
Profile read_back(const Profile& p);

// Whether setting `setting` of `stored` reads back as `read` holds it: as
// same_setting, but for the spaces behind a text, which the reader trims
// from the modem strings.
bool same_when_read(Profile& stored, Profile& read, int16_t setting);

// The text of the setting's value in `p` as show --json gives it: the
// page's value text (build_value_texts), but whole where the page shows
// only part of what is stored, so that set takes the text back to the same
// value: both characters of negative_brackets, which the page shows by the
// opening one, and the drive's second character where it is no colon.
std::string json_text(Profile& p, int16_t setting);

// The VALUE (UTF-8) that `assign` takes to give the setting the value it has
// in `p`: an option or colour text, a text without its trailing spaces, a
// drive letter, a number; a stored number where no text stands for the value
// alone (brackets whose halves do not match, "[60, 41]").
std::string assignment_value(Profile& p, int16_t setting);

}  // namespace ov5pro
