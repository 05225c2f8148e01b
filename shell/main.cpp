// The entry point: the program on the real PC, a terminal.
#include "profile/file_io.h"
#include "shell/command_line.h"
#include "shell/shell.h"
#include "terminal/backend/terminal.h"

int main(int argc, char** argv) {
  profile_io::prepare_process();
  if (const int status = shell_command_line(argc, argv); status >= 0) return status;
  if (const int status = pc::terminal::start(); status != 0) return status;
  const int status = run(argc, argv);
  pc::terminal::stop();
  print_exit_report();
  return status;
}
