// The loop of configuration management, over hundreds of profiles: the
// assignments `ov5pro diff X P` prints, read back by `ov5pro set X -`, leave
// X holding the settings of P, byte for byte up to each text's zero byte;
// and a profile compared with itself, or with the copy so made, gives
// nothing. The profiles are random ones of every value the setup program can
// store and the reader keeps, and the fuzz seeds that read whole.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "../fuzz/fuzz_target.h"
#include "../profile/profile_fixture.h"
#include "ov5pro_runner.h"
#include "profile/reader.h"
#include "settings/catalogue.h"
#include "settings/setting_rules.h"

namespace {

using Random = std::mt19937;

// Mostly uniform, with the ends of the range often, where limits bite.
int pick(Random& random, int low, int high) {
  if (high <= low) return low;
  switch (std::uniform_int_distribution<int>(0, 5)(random)) {
    case 0:
      return low;
    case 1:
      return high;
    default:
      return std::uniform_int_distribution<int>(low, high)(random);
  }
}

// A number the setting editor stores unchanged against the values before it,
// within what the reader keeps.
int16_t random_number(const Profile& p, int16_t setting, Random& random) {
  switch (setting) {
    case 37:
      return static_cast<int16_t>(pick(random, 1, 9));
    case 39:
      return static_cast<int16_t>(pick(random, 0, 5));
    case 41:
      return static_cast<int16_t>(pick(random, 1, p.label_vertical_spacing));
    case 43:
      return static_cast<int16_t>(pick(random, 1, p.label_horizontal_spacing));
    case 45:
    case 50:
      return static_cast<int16_t>(pick(random, 1, 999));
    case 51:
      return static_cast<int16_t>(pick(random, 0, std::min(p.page_width - 1, 99)));
    case 53:
      return static_cast<int16_t>(pick(random, 1, p.page_length));
    case 54:
      return static_cast<int16_t>(pick(random, 0, p.page_length - p.lines_per_page));
    case 65:
      return static_cast<int16_t>(pick(random, 18, 70));
    case 66:
      return static_cast<int16_t>(pick(random, 1, 100));
    case 67:
      return static_cast<int16_t>(pick(random, 1, std::min<int>(p.letter_paper_length, 66)));
    case 68:
      return static_cast<int16_t>(
          pick(random, 0, std::min(p.letter_paper_length - p.letter_text_lines, 40)));
    case 69:
      return static_cast<int16_t>(pick(random, 0, std::min(p.letter_text_width - 1, 40)));
    default:  // 40, 42, 44, 52: from 1 to the reader's 99
      return static_cast<int16_t>(pick(random, 1, 99));
  }
}

// Every setting chosen at random, in setting order, as the screens allow.
Profile random_profile(Random& random) {
  Profile p;
  for (int16_t n = 0; n < setting_count; ++n) {
    switch (setting_way(n)) {
      case SettingWay::List: {
        OptionSlot yes_no[3];
        const OptionSlot* list = setting_options(n, yes_no);
        int16_t count = 0;
        while (list[count][0] != 0) ++count;
        store_list_position(p, n, static_cast<int16_t>(pick(random, 0, count - 1)), list);
        // The reader keeps each half of the brackets on its own.
        if (n == 57 && pick(random, 0, 1) == 1)
          p.negative_brackets.closing = ")>]"[pick(random, 0, 2)];
        break;
      }
      case SettingWay::Colour:
        p.*number_field(n) = static_cast<int16_t>(pick(random, 0, 127));
        break;
      case SettingWay::Text: {
        char accepted[256];
        accepted_chars_of(n, accepted, sizeof accepted);
        const int16_t width = typed_width(n);
        const size_t choices = std::strlen(accepted);
        std::string text(static_cast<size_t>(pick(random, 0, width)), ' ');
        for (char& c : text)
          c = accepted[static_cast<size_t>(pick(random, 0, static_cast<int>(choices) - 1))];
        text.resize(static_cast<size_t>(width), ' ');
        store_typed_text(p, n, text.c_str());
        break;
      }
      case SettingWay::DriveLetter:
        store_drive_letter(
            p, pick(random, 0, 4) == 0 ? ' ' : static_cast<char>('A' + pick(random, 0, 25)));
        break;
      case SettingWay::Number:
        p.*number_field(n) = random_number(p, n, random);
        break;
    }
  }
  return p;
}

// The profile as the setup program holds it after loading `name`.
Profile loaded(const char* name) {
  profile = Profile{};
  EXPECT_EQ(read_profile_file(name, nullptr), 0) << name;
  return profile;
}

// Every row of the two profiles alike, texts up to their zero byte.
void expect_same_settings(Profile& made, Profile& wanted) {
  for (const ProfileRow& row : profile_rows) {
    if (row.number != nullptr) {
      EXPECT_EQ(row.number(made), row.number(wanted)) << row.field;
    } else if (row.text != nullptr) {
      EXPECT_STREQ(row.text(made), row.text(wanted)) << row.field;
    }
  }
}

void expect_round_trip(const Bytes& image) {
  write_file("P.PRO", image);
  ASSERT_EQ(ov5pro({"new", "--force", "X.PRO"}).status, 0);
  const Outcome diff = ov5pro({"diff", "X.PRO", "P.PRO"});
  ASSERT_NE(diff.status, 2) << diff.err;
  EXPECT_EQ(diff.status, diff.out.empty() ? 0 : 1);

  const Outcome set = ov5pro({"set", "X.PRO", "-"}, {diff.out});
  ASSERT_EQ(set.status, 0) << diff.out << set.err;
  EXPECT_EQ(set.err, "") << diff.out;
  Profile made = loaded("X.PRO");
  Profile wanted = loaded("P.PRO");
  expect_same_settings(made, wanted);

  for (const char* other : {"X.PRO", "P.PRO"}) {
    const Outcome again = ov5pro({"diff", other, "P.PRO"});
    EXPECT_EQ(again.status, 0) << other;
    EXPECT_EQ(again.out, "") << other;
  }
}

class RoundTrip : public ProfileTest, public testing::WithParamInterface<int> {};

TEST_P(RoundTrip, DiffIntoSetGivesARandomProfileTheSettingsOfAnother) {
  Random random(static_cast<Random::result_type>(GetParam()));
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE("profile " + std::to_string(i));
    expect_round_trip(image_of(random_profile(random)));
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(ThreeHundredProfiles, RoundTrip, testing::Values(1, 2, 3));

TEST_F(ProfileTest, DiffIntoSetGivesEachWholeFuzzSeedItsSettings) {
  int whole = 0;
  for (const Bytes& seed : fuzz_seeds()) {
    write_file("SEED.PRO", seed);
    profile = Profile{};
    if (read_profile_file("SEED.PRO", nullptr) != 0) continue;
    SCOPED_TRACE("seed " + std::to_string(whole++));
    expect_round_trip(seed);
  }
  EXPECT_GE(whole, 4);  // every version whole, and the one of values at their edges
}

}  // namespace
