// Long random key streams through the whole program on the scripted PC.
// Whatever the keys, the program must not crash, every value text must stay
// within its width, the page on screen must show the current screen's
// settings with their current texts, and no working colour may reach the
// profile or a saved file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/field_editor.h"
#include "console/keyboard.h"
#include "console/video.h"
#include "profile/profile.h"
#include "scripted/scripted.h"
#include "settings/catalogue.h"
#include "settings/value_texts.h"
#include "shell/shell.h"
#include "support/power_on.h"
#include "support/temp_dir.h"

namespace {

namespace sp = pc::scripted;

// Every key the program reacts to, and a few it does not.
constexpr int known_keys[] = {
    KeyCtrlA,   KeyCtrlBreak, KeyCtrlE, KeyCtrlF,    KeyBackspace, KeyTab,   KeyEnter, KeyCtrlQ,
    KeyCtrlW,   KeyCtrlX,     KeyCtrlY, KeyEsc,      KeySpace,     KeyPoint, KeyB,     KeyF,
    KeyN,       KeyY,         KeyTilde, KeyShiftTab, KeyF1,        KeyF10,   KeyHome,  KeyUp,
    KeyPgUp,    KeyLeft,      KeyRight, KeyEnd,      KeyDown,      KeyPgDn,  KeyIns,   KeyDel,
    KeyCtrlEnd, KeyCtrlHome,  'f',      'b',         'y',          'n',      '0',      '5',
    '9',        '-',          'a',      'Z',         '\\',         '~',      '.',      ' ',
};

// Leaving is rarer than moving, so that sessions get far.
int random_key(std::mt19937& rng) {
  std::uniform_int_distribution<int> pick(0, 99);
  const int p = pick(rng);
  if (p < 80) {
    int key;
    do {
      key = known_keys[std::uniform_int_distribution<size_t>(0, std::size(known_keys) - 1)(rng)];
    } while ((key == KeyEsc || key == KeyCtrlQ || key == KeyF10 || key == KeyCtrlW) &&
             pick(rng) < 95);
    return key;
  }
  if (p < 95) return std::uniform_int_distribution<int>(1, 255)(rng);
  return 256 + std::uniform_int_distribution<int>(0, 255)(rng);
}

int screen_on_display() {
  for (int s = 0; s < screen_count; ++s) {
    const int n = static_cast<int>(std::strlen(screen_titles[s]));
    if (sp::text_at(0, 40 - n / 2, n) == screen_titles[s]) return s;
  }
  return -1;
}

bool question_on_display() {
  return sp::row_text(24).find("[Y/N]") != std::string::npos;
}

// Each value text holds at most its width, with its zero byte in place.
void check_value_texts() {
  for (int n = 0; n < setting_count; ++n) {
    const SettingDescriptor& d = catalogue[n];
    ASSERT_LE(strnlen(d.value_text, static_cast<size_t>(d.width) + 1), static_cast<size_t>(d.width))
        << "setting " << n;
  }
}

// Every row but the one being changed shows its title and its value text.
void check_page() {
  const int s = screen_on_display();
  if (s < 0) return;
  int highlighted = 0;
  for (int n = screen_first[s]; n < screen_first[s + 1]; ++n) {
    const int row = n - screen_first[s] + 1;
    if (sp::attr_at(row, 2) == 15) {
      ++highlighted;
      continue;
    }
    const std::string title(catalogue[n].title, strnlen(catalogue[n].title, 40));
    ASSERT_EQ(sp::text_at(row, 2, static_cast<int>(title.size())), title) << "setting " << n;
    const size_t shown = strnlen(catalogue[n].value_text, 34);
    ASSERT_EQ(sp::text_at(row, 43, static_cast<int>(shown)),
              std::string(catalogue[n].value_text, shown))
        << "setting " << n << "\n"
        << sp::screen_dump();
    for (size_t k = 0; k < shown; ++k)
      ASSERT_EQ(sp::attr_at(row, 43 + static_cast<int>(k)), 15) << "setting " << n;
  }
  ASSERT_LE(highlighted, 1) << sp::screen_dump();
}

// Outside a change, every value and its text agree: rebuilding the texts
// from the profile gives the texts shown. A working colour left in the
// profile would show here as a colour that its text does not name.
void check_values_match_texts() {
  static char saved[setting_count][80];
  for (int n = 0; n < setting_count; ++n)
    std::memcpy(saved[n], catalogue[n].value_text, static_cast<size_t>(catalogue[n].width) + 1);
  const Profile before = profile;
  build_value_texts();
  for (int n = 0; n < setting_count; ++n) {
    // A cleared "Labels Across" keeps the text the field editor left.
    if (n == 39) continue;
    // A chosen date format carries its list's trailing spaces; a loaded
    // one does not.
    if (n == 6) {
      EXPECT_EQ(std::string(catalogue[n].value_text),
                std::string(saved[n]).substr(0, std::strlen(catalogue[n].value_text)))
          << "setting 6";
      continue;
    }
    EXPECT_STREQ(catalogue[n].value_text, saved[n]) << "setting " << n;
  }
  for (int n = 0; n < setting_count; ++n)
    std::memcpy(catalogue[n].value_text, saved[n], static_cast<size_t>(catalogue[n].width) + 1);
  profile = before;
}

void at_every_key() {
  // Before the first page the texts are not built yet.
  if (screen_on_display() < 0) return;
  check_value_texts();
  check_page();
  if (question_on_display()) check_values_match_texts();
}

void fresh_program() {
  power_on();
}

// The same sessions on every machine, whatever its speed: `make test` runs
// the first default_sessions seeds. OV5_KEY_FUZZ_SESSIONS asks for another
// count; `make fuzz` instead gives OV5_KEY_FUZZ_SECONDS, and the seeds go on
// until that time is up, each one's number printed as it ends (its
// progress line reads them).
constexpr unsigned default_sessions = 400;

// A positive whole number in the variable, `fallback` when it is unset, 0
// when it is anything else.
unsigned count_in(const char* variable, unsigned fallback) {
  const char* given = std::getenv(variable);
  if (given == nullptr) return fallback;
  char* end = nullptr;
  const unsigned long n = std::strtoul(given, &end, 10);
  if (end == given || *end != 0 || n == 0 || n > 0xFFFFFFFFul) return 0;
  return static_cast<unsigned>(n);
}

TEST(KeyFuzz, RandomSessionsKeepEveryInvariant) {
  const bool timed = std::getenv("OV5_KEY_FUZZ_SECONDS") != nullptr;
  const unsigned seconds = count_in("OV5_KEY_FUZZ_SECONDS", 0);
  ASSERT_TRUE(!timed || seconds > 0) << "OV5_KEY_FUZZ_SECONDS must be a positive count, not \""
                                     << std::getenv("OV5_KEY_FUZZ_SECONDS") << '"';
  const unsigned wanted = timed ? 0xFFFFFFFFu : count_in("OV5_KEY_FUZZ_SESSIONS", default_sessions);
  ASSERT_GT(wanted, 0u) << "OV5_KEY_FUZZ_SESSIONS must be a positive count, not \""
                        << std::getenv("OV5_KEY_FUZZ_SESSIONS") << '"';
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  unsigned seed = 1;
  for (; seed <= wanted && (!timed || std::chrono::steady_clock::now() < end); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempDir dir;
    fresh_program();
    std::mt19937 rng(seed);
    sp::push_key(KeyEnter);
    const int length = std::uniform_int_distribution<int>(50, 3000)(rng);
    for (int i = 0; i < length; ++i) sp::push_key(random_key(rng));
    sp::set_drain_when_empty(true);
    sp::set_key_hook(at_every_key);

    char arg0[] = "ov5setup";
    char* argv[] = {arg0, nullptr};
    const int status = run(1, argv);
    ASSERT_TRUE(status == 0) << "exit status " << status;
    if (HasFatalFailure() || HasNonfatalFailure()) return;

    // A saved file holds the values the user ended with, never a working
    // colour that the profile did not hold.
    const auto saved = read_file("OV5.PRO");
    if (!saved.empty()) {
      ASSERT_EQ(saved.size(), 467u);
      auto colour_at = [&](int offset) { return saved[offset] | (saved[offset + 1] << 8); };
      EXPECT_EQ(colour_at(32), profile.color_general);
      EXPECT_EQ(colour_at(44), profile.color_input);
      EXPECT_EQ(colour_at(52), profile.color_plus);
    }
    if (timed) {
      std::printf("#%u sessions\n", seed);
      std::fflush(stdout);
    }
  }
  std::printf("%u random sessions\n", seed - 1);
}

}  // namespace
