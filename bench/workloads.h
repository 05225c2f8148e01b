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
};

std::vector<Press> ov5setup_workload();
std::vector<Press> checklist_workload();

// The 18-item checklist of whiptail and dialog on an 80 x 25 terminal.
std::vector<std::string> checklist_arguments();

}  // namespace bench
