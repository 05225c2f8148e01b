// The built ov5pro run as a user runs it, in the current directory: what it
// printed on each stream and its exit status.
#pragma once

#include <string>
#include <vector>

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

struct RunInput {
  std::string bytes;          // standard input (empty: an empty file)
  bool as_pipe = false;       // a pipe instead of a regular file
  const char* out = nullptr;  // standard output to this file (not captured)
  bool out_closed = false;    // standard output closed (not captured)
};

Outcome ov5pro(const std::vector<std::string>& args, const RunInput& input = {});
