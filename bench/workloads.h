// The programs the benchmark compares and what a user does in each: for
// ov5setup a visit of all six screens that changes settings of every way,
// for the peers a checklist of 18 items walked up and down and toggled.
#pragma once

#include <string>
#include <vector>

#include "e2e/pty_terminal.h"

namespace bench {

// One key press: a named key (sent as the terminal sends it in the modes
// the program has set) or the bytes of a character.
struct Press {
  bool named = false;
  e2e::Key key = e2e::Key::Enter;
  std::string bytes;
};

struct Program {
  std::string name;
  std::string path;
  std::vector<std::string> arguments;
  std::vector<Press> workload;  // the last press ends the program
  // The presses at the start and at the end that a session needs at the
  // least (past the title; out again), for counting the keys between.
  size_t opening_keys = 0;
  size_t closing_keys = 1;
  // The terminal's size (the screen centred on a larger one).
  int rows = 25;
  int columns = 80;
  // Keys typed after the first frame that only bring the program where the
  // measured keys begin, and keys at the end, the last of which ends the
  // program: left out of the figures per key.
  size_t skipped_keys = 0;
  size_t trailing_keys = 1;
  bool idle = true;  // the idle wait is measured
};

std::vector<Press> ov5setup_workload();
std::vector<Press> checklist_workload();

// ov5setup's keys that change one cell each: characters typed into a text
// field and taken back with Backspace. The first `one_cell_skipped` keys
// only go there, the last `one_cell_trailing` leave.
std::vector<Press> one_cell_workload();
constexpr size_t one_cell_skipped = 17;
constexpr size_t one_cell_trailing = 2;

// A paste: keys that are all taken, each a small change (a list stepped on
// and the next list toggled), `count` of them, the last a step to the next
// setting; and the keys that lead there from the start.
std::vector<Press> paste_opening();
std::vector<Press> paste_keys(int count);

// The 18-item checklist of whiptail and dialog on an 80 x 25 terminal.
std::vector<std::string> checklist_arguments();

}  // namespace bench
