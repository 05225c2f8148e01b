// The only file that includes the terminfo header; see terminal/terminfo/terminal_terminfo.h.
#include "terminal/terminfo/terminal_terminfo.h"

#include <term.h>

namespace pc::terminal {

// The old description is released first, as setupterm would replace cur_term without freeing it.
// Passing &error makes setupterm return on failure; with a null pointer it would print a message
// and exit.
bool terminfo_load(const char* type, int fd) {
  int error = 0;
  terminfo_unload();
  return setupterm(type, fd, &error) == 0 && cur_term != nullptr;
}

void terminfo_unload() {
  if (cur_term == nullptr) return;
  del_curterm(cur_term);
  cur_term = nullptr;
}

const char* terminfo_string(const char* name) {
  if (cur_term == nullptr) return nullptr;
  const char* value = tigetstr(name);
  // tigetstr answers -1 for a name that is no string capability and null for one the terminal
  // lacks; callers see nullptr for both.
  return value == nullptr || value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

int terminfo_number(const char* name) {
  if (cur_term == nullptr) return -1;
  const int value = tigetnum(name);
  return value < 0 ? -1 : value;
}

bool terminfo_flag(const char* name) {
  return cur_term != nullptr && tigetflag(name) > 0;
}

const char* terminfo_format(const char* format, int first, int second) {
  if (format == nullptr) return nullptr;
  return tiparm(format, first, second);
}

void terminfo_put_padded(const char* string, int (*put)(int)) {
  if (string != nullptr) tputs(string, 1, put);
}

}  // namespace pc::terminal
