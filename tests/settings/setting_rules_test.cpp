// The setting rules called in a way no caller may: a setting without the
// field asked for, a list position outside the list. Each is a fault in the
// program, which ends it with its cause on standard error instead of reading
// or writing beside the field.
#include "settings/setting_rules.h"

#include <gtest/gtest.h>

#include "profile/profile.h"
#include "settings/catalogue.h"
#include "settings/setting_numbers.h"

namespace {

Profile p;

// The pad characters' own list, and one that is longer than they are.
const OptionSlot* pad_list() {
  return catalogue[setting::pad_char].options;
}
constexpr OptionSlot thirteen[] = {"A", "B", "C", "D", "E", "F", "G",
                                   "H", "I", "J", "K", "L", "M", ""};

TEST(SettingRulesDeathTest, BrokenCallsEndTheProgramWithTheirCause) {
  const struct {
    const char* what;
    void (*call)();
    const char* message;
  } cases[] = {
      {"the position of a typed text", [] { list_position(p, setting::modem_init, pad_list()); },
       "number_field: no number field \\(setting 15\\)"},
      {"the position of the drive letter",
       [] { list_position(p, setting::data_drive, pad_list()); },
       "number_field: no number field \\(setting 34\\)"},
      {"the number of a typed path", [] { number_field(p, setting::data_path); },
       "number_field: no number field \\(setting 35\\)"},
      {"a setting beyond the catalogue", [] { number_field(p, setting_count); },
       "number_field: no number field \\(setting 73\\)"},
      {"the pad character after the last",
       [] { store_list_position(p, setting::pad_char, 11, pad_list()); },
       "store_list_position: a position outside the list \\(setting 5\\)"},
      {"a pad character from a longer list",
       [] { store_list_position(p, setting::pad_char, 12, thirteen); },
       "store_list_position: a position beyond the pad characters \\(setting 5\\)"},
      {"the brackets after the last",
       [] {
         store_list_position(p, setting::negative_brackets, 3,
                             catalogue[setting::negative_brackets].options);
       },
       "store_list_position: a position outside the list \\(setting 57\\)"},
      {"a position before the first",
       [] {
         store_list_position(p, setting::border_type, -1, catalogue[setting::border_type].options);
       },
       "store_list_position: a position outside the list \\(setting 3\\)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(c.call(), c.message);
  }
}

TEST(SettingRules, EveryPositionOfEveryListIsStoredAndShownAgain) {
  for (int16_t n = 0; n < setting_count; ++n) {
    if (setting_way(n) != SettingWay::List) continue;
    OptionSlot yes_no[3];
    const OptionSlot* list = setting_options(n, yes_no);
    for (int16_t i = 0; i < option_count(list); ++i) {
      Profile q;
      store_list_position(q, n, i, list);
      EXPECT_EQ(list_position(q, n, list), i) << "setting " << n;
    }
  }
}

}  // namespace
