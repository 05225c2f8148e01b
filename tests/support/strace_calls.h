// The system calls of a run as strace lists them (`strace -o LOG`), each
// named with its count among the calls of that name, which is what
// `strace -e inject=NAME:...:when=N` counts. For the walks that break a run
// at every system call in turn.
#pragma once

#include <fstream>
#include <map>
#include <string>
#include <vector>

struct SystemCall {
  std::string name;
  int nth;  // 1 for the first call of that name
};

// The calls of the log from the first one whose line holds `from` to the
// end. The exec of the program is not one: its arguments name the profile
// long before the program uses it, and a window begun there would walk the
// loader and the sanitizers' start-up, more than half of all the calls.
inline std::vector<SystemCall> system_calls_in_log(const std::string& log_path,
                                                   const std::string& from) {
  std::ifstream log(log_path);
  std::vector<SystemCall> calls;
  std::map<std::string, int> seen;
  bool in_window = false;
  for (std::string line; std::getline(log, line);) {
    const size_t paren = line.find('(');
    // Signals ("--- SIGSEGV") and the end ("+++ exited") are no calls.
    if (line.empty() || paren == std::string::npos || line[0] == '+' || line[0] == '-') continue;
    const std::string name = line.substr(0, paren);
    const int nth = ++seen[name];
    in_window = in_window || (name != "execve" && line.find(from) != std::string::npos);
    if (in_window) calls.push_back({name, nth});
  }
  return calls;
}

// The strace arguments that deliver `signal_name` at that call.
inline std::vector<std::string> strace_inject(const SystemCall& call, const char* signal_name) {
  return {"-e", "trace=" + call.name, "-e",
          "inject=" + call.name + ":signal=" + signal_name + ":when=" + std::to_string(call.nth)};
}
