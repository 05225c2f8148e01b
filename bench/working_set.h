// The memory a program touches for a key: the cache lines and pages of code
// and of data between the end of one wait for the terminal and the start of
// the next, read from valgrind lackey's trace of every access and system
// call. What a key costs after a sleep is mostly fetching these again, so
// their number is the measure of a key's working set, counted exactly on a
// machine whose processor counts no cache misses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace bench {

// One wake-up: from a wait's return to the next wait.
struct WakeUp {
  uint64_t instructions = 0;
  size_t code_lines = 0, data_lines = 0;  // 64-byte lines
  size_t code_pages = 0, data_pages = 0;  // 4 KiB pages
  // The bytes of the distinct instructions run: the lines a layout that
  // packed only the code this key runs would touch, times 64.
  size_t code_bytes = 0;
  // The lines themselves (their addresses >> 6), kept only when asked for:
  // to tell which functions and objects a key touches.
  std::vector<uint64_t> code, data;
  std::vector<std::pair<uint64_t, size_t>> instructions_run;  // address, size
};

// Takes the trace in pieces as it comes (`--trace-mem=yes
// --trace-syscalls=yes`) and splits it at the waits: ppoll, poll, select
// and pselect6.
class WorkingSetReader {
 public:
  explicit WorkingSetReader(bool keep_lines = false) : keep_lines_(keep_lines) {}
  void feed(const char* bytes, size_t length);
  // The wake-ups, the last one ended by the end of the trace.
  std::vector<WakeUp> finish();

 private:
  void line(const char* text, size_t length);
  void close();

  bool keep_lines_;
  std::string partial_;  // a line cut by a piece's end
  bool awake_ = false;
  WakeUp current_;
  std::unordered_map<uint64_t, size_t> instructions_;
  std::unordered_set<uint64_t> code_lines_, data_lines_, code_pages_, data_pages_;
  std::vector<WakeUp> done_;
};

}  // namespace bench
