// The built ov5pro run as a user runs it, in the current directory: what it
// printed on each stream and its exit status.
#pragma once

#include <string>
#include <vector>

struct Outcome {
  int status = -1;  // the exit status, or 128 and the signal that ended it
  std::string out;
  std::string err;
};

struct RunInput {
  std::string bytes;          // standard input (empty: an empty file)
  bool as_pipe = false;       // a pipe instead of a regular file
  const char* out = nullptr;  // standard output to this file (not captured)
  bool out_closed = false;    // standard output closed (not captured)
  // Standard output a pipe whose reader has gone (not captured), with
  // SIGPIPE as the caller left it or ignored, as some callers leave it.
  bool out_reader_gone = false;
  bool sigpipe_ignored = false;
};

Outcome ov5pro(const std::vector<std::string>& args, const RunInput& input = {});
