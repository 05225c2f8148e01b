// The key sequences of the benchmark, fixed so that every round and every
// machine types the same: ov5setup's walk through its 73 settings and the
// peers' walk through their checklist.
#include "workloads.h"

namespace bench {
namespace {

using e2e::Key;

class Script {
 public:
  Script& key(Key k, int times = 1) {
    for (int i = 0; i < times; ++i) presses_.push_back({true, k, {}});
    return *this;
  }
  Script& type(const std::string& text) {
    for (char c : text) presses_.push_back({false, Key::Enter, std::string(1, c)});
    return *this;
  }
  Script& space(int times = 1) { return type(std::string(static_cast<size_t>(times), ' ')); }
  std::vector<Press> take() { return std::move(presses_); }

 private:
  std::vector<Press> presses_;
};

}  // namespace

std::vector<Press> ov5setup_workload() {
  Script s;
  s.key(Key::Enter);  // past the title screen

  // Screen 1, general: the lists, and the three modem strings typed and
  // corrected. Sound goes off first, so that no tone paces the keys.
  s.space().key(Key::Down);                                  // 0 sound
  s.space(3).key(Key::Down);                                 // 1 display speed
  s.space().key(Key::Down);                                  // 2 snow
  s.space(3).key(Key::Left).key(Key::Right).key(Key::Down);  // 3 border
  s.space(2).key(Key::Down);                                 // 4 auto enter
  s.space(5).key(Key::Left).key(Key::Down);                  // 5 pad character
  s.space(3).key(Key::Down);                                 // 6 date format
  s.space(2).key(Key::Left).key(Key::Down);                  // 7 money sign
  s.space().key(Key::Down).space().key(Key::Down);           // 8, 9
  s.space(2).key(Key::Down).space().key(Key::Down);          // 10, 11
  s.space().key(Key::Down);                                  // 12
  s.space(3).key(Key::Left).key(Key::Down);                  // 13 port
  s.space().key(Key::Down);                                  // 14
  s.type("ATZE1V1X4").key(Key::Backspace, 2).type("Q0");     // 15 modem init
  s.key(Key::Left, 3).key(Key::Del).key(Key::Home).key(Key::End).key(Key::Down);
  s.type("ATDT9W").key(Key::Backspace).type("P").key(Key::Down);  // 16 predial
  s.key(Key::CtrlHome).type("ATH0Z").key(Key::Down);              // 17 hangup: screen 2

  // Screen 2, colours: the monitor, then every colour stepped.
  s.space(2).key(Key::Down);  // 18 monitor: MONO and back
  for (int setting = 19; setting <= 33; ++setting) {
    s.type(setting % 2 == 0 ? "fFb" : "fbB");
    s.type(setting % 3 == 0 ? "F" : "b");
    s.key(Key::Down);
  }

  // Screen 3, data entry: drive, path and file name typed, numbers.
  s.type("d").key(Key::Down);                                               // 34 drive
  s.type("\\ORV5\\DATA").key(Key::Backspace, 4).type("DB").key(Key::Down);  // 35 path
  s.type("CLIENTS").key(Key::Backspace).type("X").key(Key::Down);           // 36 file name
  s.type("7").key(Key::Down);                                               // 37 clear buffer
  s.space().key(Key::Down);                                                 // 38: screen 4

  // Screen 4, labels: numbers, one of them corrected while typed.
  s.type("3").key(Key::Down);                                 // 39 across
  s.type("12").key(Key::Backspace).type("8").key(Key::Down);  // 40 vertical spacing
  s.type("5").key(Key::Down);                                 // 41 lines
  s.type("40").key(Key::Down).type("35").key(Key::Down);      // 42, 43
  s.type("2").key(Key::Down).type("1").key(Key::Down);        // 44, 45
  s.space().key(Key::Down);                                   // 46: screen 5

  // Screen 5, reports.
  s.space().key(Key::Down).space().key(Key::Down).space().key(Key::Down);     // 47-49
  s.type("132").key(Key::Down);                                               // 50 page width
  s.type("9").key(Key::Backspace).type("8").key(Key::Down);                   // 51 left margin
  s.type("66").key(Key::Down).type("60").key(Key::Down);                      // 52, 53
  s.type("3").key(Key::Down);                                                 // 54 top margin
  s.space().key(Key::Down).space().key(Key::Down);                            // 55, 56
  s.space(2).key(Key::Down).space().key(Key::Down);                           // 57 brackets, 58
  s.space(2).key(Key::Down).space(2).key(Key::Down).space(2).key(Key::Down);  // 59-61
  s.space().key(Key::Down).space().key(Key::Down);                            // 62, 63
  s.space(2).key(Key::Down);                                                  // 64: screen 6

  // Screen 6, form letters.
  s.type("65").key(Key::Down).type("66").key(Key::Down);  // 65, 66
  s.type("50").key(Key::Down).type("5").key(Key::Down);   // 67, 68
  s.type("10").key(Key::Down);                            // 69
  s.space().key(Key::Down).space().key(Key::Down);        // 70, 71
  s.space(2);                                             // 72

  // Moving about: within a screen and from screen to screen.
  s.key(Key::Up, 3).key(Key::Home).key(Key::End).key(Key::ShiftTab).key(Key::Tab);
  s.key(Key::PgUp, 5).key(Key::PgDn, 5).key(Key::End).key(Key::Home).key(Key::Enter);

  // Leave without saving.
  s.key(Key::Esc).type("y");
  return s.take();
}

std::vector<Press> one_cell_workload() {
  Script s;
  s.key(Key::Enter).space().key(Key::Down, 15);  // past the title, sound off, to 15 modem init
  for (int pass = 0; pass < 2; ++pass) s.type("ATZE1V1X4Q0&C1&D2").key(Key::Backspace, 17);
  s.key(Key::Esc).type("y");
  return s.take();
}

std::vector<Press> paste_opening() {
  Script s;
  s.key(Key::Enter).space().key(Key::Down);  // past the title, sound off, to 1 display speed
  return s.take();
}

std::vector<Press> paste_keys(int count) {
  Script s;
  for (int i = 0; i + 1 < count; ++i) {
    if (i % 2 == 0)
      s.space();
    else
      s.key(i % 4 == 1 ? Key::Down : Key::Up);  // one list and the next, in turn
  }
  // The last goes on to the next setting: a paste taken whole before the
  // screen is brought up to date shows at least that, so its end is seen.
  if (count > 0) s.key(Key::Down);
  return s.take();
}

std::vector<Press> checklist_workload() {
  Script s;
  for (int pass = 0; pass < 3; ++pass) {
    for (int item = 0; item < 17; ++item) s.space().key(Key::Down);
    for (int item = 0; item < 17; ++item) s.space().key(Key::Up);
  }
  s.key(Key::Enter);  // OK
  return s.take();
}

std::vector<std::string> checklist_arguments() {
  std::vector<std::string> arguments = {
      "--title", "Setup", "--checklist", "Choose the defaults to turn on:", "25", "80", "18"};
  for (int item = 1; item <= 18; ++item) {
    arguments.push_back("item" + std::to_string(item));
    arguments.push_back("Default number " + std::to_string(item) + " of the setup");
    arguments.push_back(item % 3 == 0 ? "on" : "off");
  }
  return arguments;
}

}  // namespace bench
