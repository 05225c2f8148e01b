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
#include <vector>

#include "fuzz/fuzz_target.h"
#include "ov5pro_runner.h"
#include "profile/reader.h"
#include "settings/catalogue.h"
#include "settings/setting_rules.h"
#include "support/profile_fixture.h"
#include "text/cp437.h"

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
        *setting_number(p, n) = static_cast<int16_t>(pick(random, 0, 127));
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
        *setting_number(p, n) = random_number(p, n, random);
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

// Every row of the two profiles alike, texts up to their zero byte; but for
// the closing bracket where only what the page shows was given, since the
// page shows the pair by its opening half.
void expect_same_settings(Profile& made, Profile& wanted, bool as_shown = false) {
  for (const ProfileRow& row : profile_rows) {
    if (as_shown && std::strcmp(row.field, "negative_brackets.closing") == 0) continue;
    if (row.number) {
      EXPECT_EQ(row.number(made), row.number(wanted)) << row.field;
    } else if (row.text) {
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

// A JSON string's text from its opening quote at `at`; `at` ends behind it.
std::string json_text(const std::string& json, size_t& at) {
  std::string text;
  for (++at; at < json.size() && json[at] != '"'; ++at) {
    if (json[at] != '\\') {
      text += json[at];
      continue;
    }
    const char escape = json[++at];
    if (escape == 'u') {
      const auto code = static_cast<char32_t>(std::stoul(json.substr(at + 1, 4), nullptr, 16));
      text::append_utf8(text, code);
      at += 4;
    } else {
      text += escape == 'n' ? '\n' : escape == 't' ? '\t' : escape == 'r' ? '\r' : escape;
    }
  }
  ++at;
  return text;
}

// The "value" and the "text" of every setting in `show --json`, as written:
// a number, a pair in brackets, or the string's text.
void json_fields(const std::string& json, std::vector<std::string>& values,
                 std::vector<std::string>& texts) {
  for (size_t at = 0; (at = json.find("\"value\": ", at)) != std::string::npos;) {
    at += 9;
    if (json[at] == '"') {
      values.push_back(json_text(json, at));
    } else {
      const size_t end = json.find(", \"text\"", at);
      values.push_back(json.substr(at, end - at));
      at = end;
    }
    at = json.find("\"text\": ", at) + 8;
    texts.push_back(json_text(json, at));
  }
}

// The value texts of `show`, as the pages lay them out from column 43.
std::vector<std::string> shown_texts(const std::string& shown) {
  std::vector<std::string> texts;
  size_t start = 0;
  for (size_t end; (end = shown.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = shown.substr(start, end - start);
    if (line.rfind("  ", 0) == 0 && line.size() >= 43) texts.push_back(line.substr(43));
  }
  return texts;
}

// Every setting of P set, by number, to what `show` or `show --json` gives
// for it: X ends with the settings of P.
TEST_F(ProfileTest, EveryTextAndValueThatShowGivesIsTakenBack) {
  Random random(4);
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE("profile " + std::to_string(i));
    write_file("P.PRO", image_of(random_profile(random)));
    const Outcome shown = ov5pro({"show", "P.PRO"});
    const Outcome json = ov5pro({"show", "--json", "P.PRO"});
    std::vector<std::string> values;
    std::vector<std::string> texts;
    json_fields(json.out, values, texts);
    const std::vector<std::string> lists[] = {shown_texts(shown.out), texts, values};
    for (const std::vector<std::string>& list : lists) {
      const bool as_shown = &list != &lists[2];
      ASSERT_EQ(list.size(), static_cast<size_t>(setting_count));
      std::vector<std::string> args = {"set", "X.PRO"};
      for (int n = 0; n < setting_count; ++n)
        args.push_back(std::to_string(n) + "=" + list[static_cast<size_t>(n)]);
      ASSERT_EQ(ov5pro({"new", "--force", "X.PRO"}).status, 0);
      const Outcome set = ov5pro(args);
      ASSERT_EQ(set.status, 0) << set.err;
      EXPECT_EQ(set.err, "");
      Profile made = loaded("X.PRO");
      Profile wanted = loaded("P.PRO");
      expect_same_settings(made, wanted, as_shown);
    }
  }
}

}  // namespace
