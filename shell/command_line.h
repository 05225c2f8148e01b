// What ov5setup does with its arguments before it takes the terminal: the
// GNU options --help and --version, and a usage error for any other option.
// The DOS switch "/B" is start-up's own (shell.h); other words are ignored.
#pragma once

// -1 to start the program; otherwise the exit status, the help, the
// version or the usage error having been printed.
int shell_command_line(int argc, char** argv);
