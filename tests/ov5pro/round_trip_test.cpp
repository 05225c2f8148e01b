// The loop of configuration management, over a thousand pairs of
// profiles: the assignments `ov5pro diff X P` prints, read back by
// `ov5pro set X -`, leave X holding the settings of P, byte for byte up to
// each text's zero byte, and so does `ov5pro copy P X`; after either,
// `diff X P` prints nothing. The profiles are random files the reader reads
// whole, of every value it keeps (not only those the screens make), with
// typeable texts or any bytes; and the fuzz seeds that read whole.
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

// A number for a row: mostly within the range its check keeps, which
// the rows whose check holds them to another field then bring within
// that; now and then any 16-bit value, which the reader replaces.
int16_t raw_number(const ProfileRow& row, Random& random) {
  if (pick(random, 0, 15) == 0)
    return static_cast<int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(random));
  switch (row.check) {
    case ItemCheck::PadChar:
      return static_cast<unsigned char>(pad_characters[pick(random, 0, 10)]);
    case ItemCheck::MoneySign: {
      const int16_t signs[] = {dollar_sign, pound_sign, yen_sign};
      return signs[pick(random, 0, 2)];
    }
    case ItemCheck::OpeningBracket:
      return opening_brackets[pick(random, 0, 2)];
    case ItemCheck::ClosingBracket:
      return closing_brackets[pick(random, 0, 2)];
    default:
      return static_cast<int16_t>(pick(random, row.low, row.high));
  }
}

// The setting a text row stores, for the characters it can be typed with.
int16_t setting_of_row(const ProfileRow& row) {
  for (int16_t n = 0; n < setting_count; ++n)
    if (catalogue[n].item == row.item) return n;
  return -1;
}

// The bytes of a text row: the characters a person can type into its
// field, or any bytes at all; of any length up to the whole row, where the
// reader cuts a text without its zero byte.
void raw_text(const ProfileRow& row, bool typeable, Random& random, unsigned char* out) {
  std::memset(out, 0, row.size);
  const int16_t setting = setting_of_row(row);
  if (row.check == ItemCheck::DriveText) {
    if (typeable) {
      if (pick(random, 0, 4) == 0) return;  // no drive
      const int letter = pick(random, 0, 25);
      out[0] = static_cast<unsigned char>((pick(random, 0, 1) == 0 ? 'A' : 'a') + letter);
      out[1] = ':';
      return;
    }
    for (uint16_t i = 0; i < row.size; ++i)
      out[i] = static_cast<unsigned char>(pick(random, 0, 3) == 0 ? pick(random, 0, 255)
                                          : i == 0                ? pick(random, 'A', 'Z')
                                                                  : pick(random, 1, 255));
    return;
  }
  char accepted[256] = "";
  if (setting >= 0) accepted_chars_of(setting, accepted, sizeof accepted);
  const size_t choices = std::strlen(accepted);
  const int length = pick(random, 0, row.size);
  for (int i = 0; i < length; ++i)
    out[i] =
        typeable && choices > 0
            ? static_cast<unsigned char>(
                  accepted[static_cast<size_t>(pick(random, 0, static_cast<int>(choices) - 1))])
            : static_cast<unsigned char>(pick(random, 1, 255));
}

// A file the reader reads whole: every row drawn from what the reader keeps,
// texts typeable or of any bytes, of any of the three versions, sometimes
// with bytes behind its last item.
Bytes random_file(Random& random, bool typeable) {
  Bytes image = image_of(Profile{});
  for (const ProfileRow& row : profile_rows) {
    if (row.number)
      put16(image, row.offset, raw_number(row, random));
    else if (row.text)
      raw_text(row, typeable, random, image.data() + row.offset);
  }
  switch (pick(random, 0, 7)) {
    case 0:
      image.resize(213);
      put_tag(image, "OV 5.00");
      break;
    case 1:
      image.resize(463);
      put_tag(image, "OV 5.10");
      break;
    default:
      break;
  }
  if (pick(random, 0, 9) == 0)
    image.resize(image.size() + static_cast<size_t>(pick(random, 1, 40)), 0x55);
  return image;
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
    if (as_shown && row.check == ItemCheck::DriveText) {
      EXPECT_EQ(row.text(made)[0], row.text(wanted)[0]) << row.field;
      continue;
    }
    if (row.number) {
      EXPECT_EQ(row.number(made), row.number(wanted)) << row.field;
    } else if (row.text) {
      EXPECT_STREQ(row.text(made), row.text(wanted)) << row.field;
    }
  }
}

// What a run of profiles showed, for the figures the test prints.
struct Tally {
  int profiles = 0;
  int typeable = 0;
  int lines = 0;  // assignments diff printed
  // Profiles with a value the screen's rules would change or refuse, by
  // way: a number, the drive, a text.
  int screen_would[3] = {};
};

// How the setup program's screen would store `p`'s value of the setting
// differently if it were typed: 0 a number its rules correct, 1 a drive
// without its colon, 2 a text with a character the field does not take;
// -1 for none.
int screen_would_change(Profile& p, int16_t n) {
  switch (setting_way(n)) {
    case SettingWay::Number: {
      const int16_t value = *setting_number(p, n);
      return apply_number_rules(p, n, value, nullptr) != value ? 0 : -1;
    }
    case SettingWay::DriveLetter:
      return p.data_drive[0] != 0 && p.data_drive[1] != ':' ? 1 : -1;
    case SettingWay::Text: {
      char accepted[256];
      accepted_chars_of(n, accepted, sizeof accepted);
      // The spaces that fill the field are the field's, not typed.
      std::string text = stored_text(p, n).text;
      text.erase(text.find_last_not_of(' ') + 1);
      for (const char c : text)
        if (std::strchr(accepted, c) == nullptr) return 2;
      return -1;
    }
    default:
      return -1;
  }
}

// X, a profile as a load and a save leave it, is given P's settings by
// `diff X P | set X -` and, from the start again, by `copy P X`; each time
// `diff X P` then prints nothing.
void expect_round_trip(const Bytes& x, const Bytes& p, Tally& tally) {
  write_file("P.PRO", p);
  write_file("X.PRO", x);
  const Outcome diff = ov5pro({"diff", "X.PRO", "P.PRO"});
  ASSERT_NE(diff.status, 2) << diff.err;
  EXPECT_EQ(diff.status, diff.out.empty() ? 0 : 1);
  tally.lines += static_cast<int>(std::count(diff.out.begin(), diff.out.end(), '\n'));

  const Outcome set = ov5pro({"set", "X.PRO", "-"}, {diff.out});
  ASSERT_EQ(set.status, 0) << diff.out << set.err;
  EXPECT_EQ(set.err, "") << diff.out;
  Profile made = loaded("X.PRO");
  Profile wanted = loaded("P.PRO");
  expect_same_settings(made, wanted);
  Outcome again = ov5pro({"diff", "X.PRO", "P.PRO"});
  EXPECT_EQ(again.status, 0) << diff.out << again.out;
  EXPECT_EQ(again.out, "");

  write_file("X.PRO", x);
  const Outcome copy = ov5pro({"copy", "P.PRO", "X.PRO"});
  ASSERT_EQ(copy.status, 0) << copy.err;
  again = ov5pro({"diff", "X.PRO", "P.PRO"});
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(again.out, "");

  bool seen[3] = {};
  for (int16_t n = 0; n < setting_count; ++n)
    if (const int way = screen_would_change(wanted, n); way >= 0) seen[way] = true;
  for (int way = 0; way < 3; ++way) tally.screen_would[way] += seen[way] ? 1 : 0;
}

// The profile as a load and a save leave `image`.
Bytes saved(const Bytes& image) {
  write_file("SAVED.PRO", image);
  Profile p = loaded("SAVED.PRO");
  return image_of(p);
}

class RoundTrip : public ProfileTest, public testing::WithParamInterface<int> {};

// A hundred pairs for each seed; ten seeds make a thousand.
TEST_P(RoundTrip, DiffIntoSetAndCopyGiveARandomProfileTheSettingsOfAnother) {
  Random random(static_cast<Random::result_type>(GetParam()));
  Tally tally;
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE("profile " + std::to_string(i));
    const bool typeable = i % 2 == 0;
    const Bytes x = saved(random_file(random, pick(random, 0, 1) == 0));
    const Bytes p = random_file(random, typeable);
    ++tally.profiles;
    tally.typeable += typeable ? 1 : 0;
    expect_round_trip(x, p, tally);
    if (HasFatalFailure()) return;
  }
  std::printf(
      "round trip: %d profiles (%d of typeable texts, %d of any bytes), %d assignments; with a "
      "value the screens would change or refuse: %d a number, %d the drive, %d a text; each "
      "converged by set and by copy\n",
      tally.profiles, tally.typeable, tally.profiles - tally.typeable, tally.lines,
      tally.screen_would[0], tally.screen_would[1], tally.screen_would[2]);
}

INSTANTIATE_TEST_SUITE_P(AThousandProfiles, RoundTrip, testing::Range(1, 11));

TEST_F(ProfileTest, DiffIntoSetGivesEachWholeFuzzSeedItsSettings) {
  int whole = 0;
  for (const Bytes& seed : fuzz_seeds()) {
    write_file("SEED.PRO", seed);
    profile = Profile{};
    if (read_profile_file("SEED.PRO", nullptr) != 0) continue;
    SCOPED_TRACE("seed " + std::to_string(whole++));
    Tally tally;
    expect_round_trip(saved(image_of(Profile{})), seed, tally);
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

// The value texts of `show`, as the pages lay them out from column 43 after
// a setting's title, or on a line of their own from column 4 where they
// would not fit in 80 columns; a title alone has an empty value.
std::vector<std::string> shown_texts(const std::string& shown) {
  std::vector<std::string> texts;
  size_t start = 0;
  for (size_t end; (end = shown.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = shown.substr(start, end - start);
    if (line.rfind("    ", 0) == 0 && !texts.empty())
      texts.back() = line.substr(4);
    else if (line.rfind("  ", 0) == 0)
      texts.push_back(line.size() > 43 ? line.substr(43) : "");
  }
  return texts;
}

// Every setting of P set, by number, to what `show` or `show --json` gives
// for it: X ends with the settings of P.
TEST_F(ProfileTest, EveryTextAndValueThatShowGivesIsTakenBack) {
  Random random(4);
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE("profile " + std::to_string(i));
    write_file("P.PRO", random_file(random, i % 2 == 0));
    const Outcome shown = ov5pro({"show", "P.PRO"});
    const Outcome json = ov5pro({"show", "--json", "P.PRO"});
    std::vector<std::string> values;
    std::vector<std::string> texts;
    json_fields(json.out, values, texts);
    const std::vector<std::string> lists[] = {shown_texts(shown.out), texts, values};
    for (const std::vector<std::string>& list : lists) {
      // The page shows the brackets by their opening half and the drive by
      // its letter; --json's text and value are whole.
      const bool as_shown = &list == &lists[0];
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
