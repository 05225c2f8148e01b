// The terminal benchmark: ov5setup against whiptail and dialog in the same
// 80 x 25 pseudo-terminal, and against its floor (a program that answers each
// key with one write of the bytes ov5setup wrote for it, and nothing else),
// rounds interleaved so that a noisy machine hits every program alike;
// start-up, idle cost, bytes and latency per key, the lower bound of
// ov5setup's bytes, peak memory, the cost per key on terminals of other
// sizes and in a paste, and the instruction count of the whole-program
// sessions. Figures are printed, never judged pass or fail.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "e2e/pty_terminal.h"
#include "measure.h"
#include "working_set.h"
#include "workloads.h"

#ifndef OV5_BENCH_BUILD
#define OV5_BENCH_BUILD "unknown"
#endif
#ifndef OV5_BENCH_FLOOR_PATH
#define OV5_BENCH_FLOOR_PATH ""
#endif

namespace bench {
namespace {

constexpr int first_frame_quiet_ms = 50;
constexpr int answer_quiet_ms = 20;
constexpr int first_byte_timeout_ms = 1000;
constexpr int idle_ms = 5000;
// A paste is over when nothing has come for this long.
constexpr int paste_quiet_ms = 200;
constexpr int paste_keys_count = 1000;
constexpr int paste_typed_keys = 100;
// Under callgrind a key takes milliseconds: the next is typed only after.
constexpr int callgrind_quiet_ms = 150;

struct Options {
  int rounds = 5;
  std::string ov5setup = e2e::ov5setup_path;
  std::string whiptail = "/usr/bin/whiptail";
  std::string dialog = "/usr/bin/dialog";
  std::string floor = OV5_BENCH_FLOOR_PATH;
#ifdef OV5_SESSION_TEST_PATH
  std::string session_test = OV5_SESSION_TEST_PATH;
#else
  std::string session_test;
#endif
  std::string markdown;  // a copy of the report, when named
  bool keys = false;     // every key of every run on standard error
  bool counts = true;    // the runs under perf and callgrind before the rounds
  // When named: only the working sets of ov5setup's keys, each line they
  // touch written to this name with "-workload" or "-one-cell" after it.
  std::string working_set;
};

// One program's figures in one round.
struct Run {
  std::string error;  // empty when the run went through
  double startup_ms = 0;
  double first_frame_bytes = 0;
  double idle_cpu_us = 0;
  double idle_wakeups = 0;
  double idle_bytes = 0;
  double keys = 0;
  double bytes_per_key = 0;
  double latency_median_ms = 0;
  double latency_p90_ms = 0;
  double latency_max_ms = 0;
  double unanswered_keys = 0;
  double bound_per_key = 0;
  double bytes_over_bound = 0;
  double key_over_bound_median = 0;  // the same ratio key by key, the median key
  double cpu_per_key_us = 0;
  double peak_rss_kib = 0;
  double bells = 0;
  // Counted once per program, under perf (see counted_per_key): -1 when not.
  double instructions_per_key = -1;
  double syscalls_per_key = -1;
  double writes_per_key = -1;
  double user_cycles_per_key = -1;
  double kernel_cycles_per_key = -1;
  double migrations_per_key = -1;
  // A key's working set, under lackey: -1 when not measured.
  double code_lines_per_key = -1;
  double data_lines_per_key = -1;
  double pages_per_key = -1;
};

double median_of(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double percentile_of(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

std::string make_directory() {
  char pattern[] = "/tmp/ov5bench-XXXXXX";
  const char* made = mkdtemp(pattern);
  return made != nullptr ? made : "";
}

e2e::PtyOptions terminal_options(const Program& program, const std::string& directory) {
  e2e::PtyOptions options;
  options.program = program.path;
  options.arguments = program.arguments;
  options.directory = directory;
  options.rows = program.rows;
  options.columns = program.columns;
  options.term = "xterm-256color";
  options.locale = "C.UTF-8";
  return options;
}

void press(e2e::PtyTerminal& terminal, const Press& p) {
  if (p.named)
    terminal.press(p.key);
  else
    terminal.send(p.bytes);
}

// Starts the program once and ends it, so that the first measured start
// does not pay for reading it from disk.
void warm_up(const Program& program) {
  const std::string directory = make_directory();
  {
    e2e::PtyTerminal terminal;
    if (terminal.start(terminal_options(program, directory)))
      wait_answer(terminal, first_frame_quiet_ms, 5000);
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
}

std::string press_name(const Press& p) {
  if (!p.named) return p.bytes == " " ? "Space" : p.bytes;
  static const char* const names[] = {"Enter", "Tab",  "ShiftTab", "Backspace", "Esc",    "Up",
                                      "Down",  "Left", "Right",    "Home",      "End",    "PgUp",
                                      "PgDn",  "Ins",  "Del",      "CtrlHome",  "CtrlEnd"};
  const int k = static_cast<int>(p.key);
  if (k < static_cast<int>(std::size(names))) return names[k];
  return "F" + std::to_string(k - static_cast<int>(e2e::Key::F1) + 1);
}

// Bytes as a C string literal would show them, for reading an answer.
std::string escaped(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      out += "\\e";
    } else if (c < 0x20 || c == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// What a program wrote: its first frame, then its answer to each key, the
// last ending with what it wrote on its way out. The floor replays it.
using Recording = std::vector<std::string>;

Run run_once(const Program& program, bool show_keys, Recording* recording = nullptr) {
  Run run;
  const std::string directory = make_directory();
  if (directory.empty()) {
    run.error = "no temporary directory";
    return run;
  }
  e2e::PtyTerminal terminal;

  // Start-up: from the spawn to the last byte of the first frame.
  const Clock::time_point spawned = Clock::now();
  if (!terminal.start(terminal_options(program, directory))) {
    run.error = terminal.error();
    return run;
  }
  const std::optional<Clock::time_point> frame = wait_answer(terminal, first_frame_quiet_ms, 5000);
  if (!frame) {
    run.error = "no first frame";
    return run;
  }
  run.startup_ms = milliseconds_between(spawned, *frame);
  run.first_frame_bytes = static_cast<double>(terminal.output().size());
  if (recording != nullptr) recording->push_back(terminal.output());

  // Idle: waiting for a key.
  if (program.idle) {
    const size_t before_idle = terminal.output().size();
    const TaskCounters idle_start = task_counters(terminal.pid());
    terminal.wait_until([] { return false; }, idle_ms);
    const TaskCounters idle_end = task_counters(terminal.pid());
    if (!idle_start.valid || !idle_end.valid) {
      run.error = "no per-task counters";
      return run;
    }
    run.idle_cpu_us = static_cast<double>(idle_end.cpu_ns - idle_start.cpu_ns) / 1000.0;
    run.idle_wakeups = static_cast<double>(idle_end.switches - idle_start.switches);
    run.idle_bytes = static_cast<double>(terminal.output().size() - before_idle);
  } else {
    run.idle_cpu_us = run.idle_wakeups = run.idle_bytes = -1;
  }

  // The keys that only lead to the measured ones, or out.
  const auto unmeasured_key = [&](size_t i) {
    const size_t before = terminal.output().size();
    press(terminal, program.workload[i]);
    wait_answer(terminal, answer_quiet_ms, first_byte_timeout_ms);
    if (recording != nullptr) recording->push_back(terminal.output().substr(before));
  };
  for (size_t i = 0; i < program.skipped_keys; ++i) unmeasured_key(i);

  // The workload, key by key. The last key ends the program and gives the
  // screen back: it is typed, but left out of the figures per key, as are
  // the trailing keys before it.
  std::vector<double> latencies;
  size_t bytes = 0;
  size_t bound = 0;
  const int bells_before = terminal.bells();
  Snapshot shown = snapshot(terminal.screen());
  const size_t measured_end = program.workload.size() - program.trailing_keys;
  const size_t measured_keys = measured_end - program.skipped_keys;
  std::vector<double> key_ratios;
  const TaskCounters work_start = task_counters(terminal.pid());
  for (size_t i = program.skipped_keys; i < measured_end; ++i) {
    const size_t before = terminal.output().size();
    const Clock::time_point sent = Clock::now();
    press(terminal, program.workload[i]);
    const std::optional<Clock::time_point> answered =
        wait_answer(terminal, answer_quiet_ms, first_byte_timeout_ms);
    bytes += terminal.output().size() - before;
    if (answered)
      latencies.push_back(milliseconds_between(sent, *answered));
    else
      run.unanswered_keys += 1;
    if (recording != nullptr) recording->push_back(terminal.output().substr(before));
    Snapshot now = snapshot(terminal.screen());
    const size_t key_bound = lower_bound_bytes(shown, now);
    bound += key_bound;
    if (key_bound > 0)
      key_ratios.push_back(static_cast<double>(terminal.output().size() - before) /
                           static_cast<double>(key_bound));
    shown = std::move(now);
    if (show_keys)
      std::fprintf(stderr, "%s key %zu %s: %zu bytes, bound %zu, %.3f ms: %s\n",
                   program.name.c_str(), i, press_name(program.workload[i]).c_str(),
                   terminal.output().size() - before, key_bound,
                   answered ? milliseconds_between(sent, *answered) : -1.0,
                   escaped(std::string_view(terminal.output()).substr(before, 240)).c_str());
  }
  const TaskCounters work_end = task_counters(terminal.pid());
  // A program that ended before its last measured key has no counters left
  // to read: its figures would be the difference with nothing.
  if (!work_start.valid || !work_end.valid || work_end.cpu_ns < work_start.cpu_ns)
    run.error = "ended before its last measured key";
  run.bells = terminal.bells() - bells_before;
  run.peak_rss_kib = static_cast<double>(peak_resident_kib(terminal.pid()));
  for (size_t i = measured_end; i + 1 < program.workload.size(); ++i) unmeasured_key(i);
  const size_t before_last = terminal.output().size();
  press(terminal, program.workload.back());
  if (!terminal.wait_exit(5000)) run.error = "did not end after its last key";
  if (recording != nullptr) {
    // Its last bytes may still be on their way when its end is seen.
    terminal.wait_quiet(first_frame_quiet_ms, 1000);
    recording->push_back(terminal.output().substr(before_last));
  }

  run.keys = static_cast<double>(measured_keys);
  run.bytes_per_key = static_cast<double>(bytes) / run.keys;
  run.bound_per_key = static_cast<double>(bound) / run.keys;
  run.bytes_over_bound = bound > 0 ? static_cast<double>(bytes) / static_cast<double>(bound) : 0;
  run.key_over_bound_median = median_of(key_ratios);
  run.cpu_per_key_us = static_cast<double>(work_end.cpu_ns - work_start.cpu_ns) / 1000.0 / run.keys;
  run.latency_median_ms = median_of(latencies);
  run.latency_p90_ms = percentile_of(latencies, 0.9);
  run.latency_max_ms =
      latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());

  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  return run;
}

// The recording as the floor reads it: each answer as a 4-byte length in
// the machine's byte order and its bytes.
bool write_recording(const Recording& recording, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& answer : recording) {
    const uint32_t length = static_cast<uint32_t>(answer.size());
    out.write(reinterpret_cast<const char*>(&length), sizeof length);
    out.write(answer.data(), static_cast<std::streamsize>(answer.size()));
  }
  return static_cast<bool>(out);
}

// ---- A paste: keys typed one by one, then as many again at once.

struct Paste {
  std::string error;
  double typed_cpu_per_key_us = 0;
  double pasted_cpu_per_key_us = 0;
  double pasted_keys_per_second = 0;
  double pasted_bytes_per_key = 0;
};

Paste paste_once(const Program& program) {
  Paste paste;
  const std::string directory = make_directory();
  e2e::PtyTerminal terminal;
  if (directory.empty() || !terminal.start(terminal_options(program, directory)) ||
      !wait_answer(terminal, first_frame_quiet_ms, 5000)) {
    paste.error = "no first frame";
    return paste;
  }
  for (const Press& p : paste_opening()) {
    press(terminal, p);
    wait_answer(terminal, answer_quiet_ms, first_byte_timeout_ms);
  }
  // The same keys typed, as a user types them.
  const TaskCounters typed_start = task_counters(terminal.pid());
  for (const Press& p : paste_keys(paste_typed_keys)) {
    press(terminal, p);
    wait_answer(terminal, answer_quiet_ms, first_byte_timeout_ms);
  }
  const TaskCounters typed_end = task_counters(terminal.pid());
  // Then all in one write, as a terminal passes a paste on.
  std::string bytes;
  for (const Press& p : paste_keys(paste_keys_count))
    bytes += p.named ? terminal.key_bytes(p.key) : p.bytes;
  const size_t before = terminal.output().size();
  const TaskCounters pasted_start = task_counters(terminal.pid());
  const Clock::time_point sent = Clock::now();
  terminal.send(bytes);
  const std::optional<Clock::time_point> answered =
      wait_answer(terminal, paste_quiet_ms, first_byte_timeout_ms);
  const TaskCounters pasted_end = task_counters(terminal.pid());
  if (!typed_start.valid || !pasted_end.valid || !answered) {
    paste.error = !answered ? "no answer to the paste" : "no per-task counters";
    return paste;
  }
  paste.typed_cpu_per_key_us =
      static_cast<double>(typed_end.cpu_ns - typed_start.cpu_ns) / 1000.0 / paste_typed_keys;
  paste.pasted_cpu_per_key_us =
      static_cast<double>(pasted_end.cpu_ns - pasted_start.cpu_ns) / 1000.0 / paste_keys_count;
  paste.pasted_keys_per_second =
      paste_keys_count / (milliseconds_between(sent, *answered) / 1000.0);
  paste.pasted_bytes_per_key =
      static_cast<double>(terminal.output().size() - before) / paste_keys_count;
  terminal.press(e2e::Key::Esc);
  wait_answer(terminal, answer_quiet_ms, first_byte_timeout_ms);
  terminal.send("y");
  if (!terminal.wait_exit(5000)) paste.error = "did not end after the paste";
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  return paste;
}

// The first line a command prints, or an empty string.
std::string command_line_output(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  char line[512] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  if (!got) return "";
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// ---- Counts per key: user instructions, system calls and writes.

// A count that was not taken (a processor without counters for perf, as in
// many virtual machines) stays negative.
struct Counts {
  bool valid = false;
  double instructions = -1, syscalls = -1, writes = -1, user_cycles = -1, kernel_cycles = -1,
         migrations = -1;
  double keys = 0;
};

// The events counted, each with where its count goes. Cycles are not
// repeatable as instructions are, but say where the processor time goes:
// the program's own code or the kernel's work for it; a change of processor
// means caches left behind.
struct CountedEvent {
  const char* name;
  double Counts::*count;
};
constexpr CountedEvent counted[] = {
    {"instructions:u", &Counts::instructions},     {"raw_syscalls:sys_enter", &Counts::syscalls},
    {"syscalls:sys_enter_write", &Counts::writes}, {"cycles:u", &Counts::user_cycles},
    {"cycles:k", &Counts::kernel_cycles},          {"cpu-migrations", &Counts::migrations},
};
constexpr const char* counted_events =
    "instructions:u,raw_syscalls:sys_enter,syscalls:sys_enter_write,cycles:u,cycles:k,"
    "cpu-migrations";

// A program run under a counting tool in the pseudo-terminal, typed the keys
// as in a timed round, with the tool's report in `report`; false when it did
// not end. With `stream`, the report is a pipe (a trace too large for a
// file) that `stream` reads to its end, beside the run.
bool tool_run(const Program& program, const std::vector<Press>& presses,
              const std::vector<std::string>& tool, int quiet_ms, std::string& report,
              const std::function<void(int fd)>& stream = nullptr) {
  const std::string directory = make_directory();
  const std::string counters = make_directory();
  if (directory.empty() || counters.empty()) return false;
  const std::string file = counters + "/report";
  std::thread reader;
  std::atomic<bool> read_to_end{false};
  if (stream) {
    if (mkfifo(file.c_str(), 0600) != 0) {
      std::error_code ignored;
      std::filesystem::remove_all(directory, ignored);
      std::filesystem::remove_all(counters, ignored);
      return false;
    }
    reader = std::thread([&] {
      const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        stream(fd);
        close(fd);
      }
      read_to_end = true;
    });
  }
  e2e::PtyOptions options = terminal_options(program, directory);
  options.program = tool[0];
  options.arguments.clear();
  // "@" at the end of an argument stands for the report's file.
  for (size_t i = 1; i < tool.size(); ++i)
    options.arguments.push_back(!tool[i].empty() && tool[i].back() == '@'
                                    ? tool[i].substr(0, tool[i].size() - 1) + file
                                    : tool[i]);
  options.arguments.push_back(program.path);
  options.arguments.insert(options.arguments.end(), program.arguments.begin(),
                           program.arguments.end());
  bool ended = false;
  {
    e2e::PtyTerminal terminal;
    if (terminal.start(options) && wait_answer(terminal, first_frame_quiet_ms, 10000)) {
      for (const Press& p : presses) {
        press(terminal, p);
        wait_answer(terminal, quiet_ms, first_byte_timeout_ms * 5);
      }
      ended = terminal.wait_exit(10000);
    }
  }
  if (reader.joinable()) {
    // A tool that never opened the pipe leaves the reader waiting for it:
    // an end of its own lets it go.
    while (!read_to_end) {
      const int fd = open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) close(fd);
      usleep(10000);
    }
    reader.join();
  } else if (ended) {
    std::ifstream in(file);
    report.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  std::filesystem::remove_all(counters, ignored);
  return ended;
}

// The counters of perf stat over the whole run, from the exec to the end;
// without hardware counters the instructions come from callgrind.
Counts counted_run(const Program& program, const std::vector<Press>& presses) {
  Counts counts;
  std::string report;
  if (!tool_run(program, presses,
                {"/usr/bin/perf", "stat", "-x,", "-o", "@", "-e", counted_events, "--"},
                answer_quiet_ms, report))
    return counts;
  std::istringstream lines(report);
  std::string line;
  int found = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#' || line.find(',') == std::string::npos) continue;
    for (const CountedEvent& event : counted)
      if (line.find(std::string(",") + event.name + ",") != std::string::npos) {
        ++found;
        // "<not supported>" or "<not counted>" where the value would be.
        if (line[0] != '<') counts.*event.count = std::strtod(line.c_str(), nullptr);
      }
  }
  counts.valid = found == static_cast<int>(std::size(counted));
  counts.keys = static_cast<double>(presses.size());
  if (counts.valid && counts.instructions < 0 &&
      !command_line_output("command -v valgrind").empty() &&
      tool_run(program, presses,
               {"/usr/bin/valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                "--log-file=@"},
               callgrind_quiet_ms, report)) {
    const size_t at = report.find("Collected :");
    if (at != std::string::npos)
      counts.instructions = std::strtod(report.c_str() + at + std::strlen("Collected :"), nullptr);
  }
  return counts;
}

// Per key: a run of the whole workload less a run of only its opening and
// closing keys (past the title or the first frame, and out), over the keys
// between, so that start-up and exit are not charged to the keys.
Counts counted_per_key(const Program& program) {
  if (access("/usr/bin/perf", X_OK) != 0) return {};
  std::vector<Press> short_run(program.workload.begin(),
                               program.workload.begin() + static_cast<long>(program.opening_keys));
  short_run.insert(short_run.end(),
                   program.workload.end() - static_cast<long>(program.closing_keys),
                   program.workload.end());
  const Counts full = counted_run(program, program.workload);
  const Counts least = counted_run(program, short_run);
  Counts per_key;
  if (!full.valid || !least.valid || full.keys <= least.keys) return per_key;
  const double keys = full.keys - least.keys;
  per_key.valid = true;
  per_key.keys = keys;
  for (const CountedEvent& event : counted)
    if (full.*event.count >= 0 && least.*event.count >= 0)
      per_key.*event.count = (full.*event.count - least.*event.count) / keys;
  return per_key;
}

// ---- The working set per key, under valgrind lackey.

struct KeySet {
  double code_lines = -1, data_lines = -1, pages = -1, code_bytes = -1;
};

// Means over the wake-ups of the keys measured: past the first frame and
// the keys that only bring the program there, before the keys that end it.
// Measured for the programs that wait for each key in one ppoll, so that a
// wake-up is a key: ov5setup and the floor with ppoll.
// Given a file, writes there each line the keys touched, one a row: "code"
// or "data", its address and in how many of the keys.
KeySet working_set_per_key(const Program& program, const std::string& lines_file = "") {
  if (access("/usr/bin/valgrind", X_OK) != 0) return {};
  WorkingSetReader trace(!lines_file.empty());
  std::string unused;
  if (!tool_run(program, program.workload,
                {"/usr/bin/valgrind", "--tool=lackey", "--trace-mem=yes", "--trace-syscalls=yes",
                 "--log-file=@"},
                callgrind_quiet_ms, unused, [&trace](int fd) {
                  static char buffer[1 << 16];
                  ssize_t got = 0;
                  while ((got = read(fd, buffer, sizeof buffer)) > 0)
                    trace.feed(buffer, static_cast<size_t>(got));
                }))
    return {};
  const std::vector<WakeUp> wake_ups = trace.finish();
  const size_t first = program.skipped_keys + 2, last = program.trailing_keys + 2;
  if (wake_ups.size() < first + last + 10) return {};
  KeySet set{0, 0, 0, 0};
  const double keys = static_cast<double>(wake_ups.size() - first - last);
  for (size_t i = first; i + last < wake_ups.size(); ++i) {
    set.code_lines += static_cast<double>(wake_ups[i].code_lines) / keys;
    set.code_bytes += static_cast<double>(wake_ups[i].code_bytes) / keys;
    set.data_lines += static_cast<double>(wake_ups[i].data_lines) / keys;
    set.pages += static_cast<double>(wake_ups[i].code_pages + wake_ups[i].data_pages) / keys;
  }
  if (!lines_file.empty()) {
    std::map<std::pair<int, uint64_t>, int> keys_of;
    std::map<std::pair<uint64_t, size_t>, int> keys_of_instruction;
    for (size_t i = first; i + last < wake_ups.size(); ++i) {
      for (uint64_t line : wake_ups[i].code) ++keys_of[{0, line}];
      for (uint64_t line : wake_ups[i].data) ++keys_of[{1, line}];
      for (const auto& instruction : wake_ups[i].instructions_run)
        ++keys_of_instruction[instruction];
    }
    std::ofstream out(lines_file);
    out << "# " << program.name << ", " << (wake_ups.size() - first - last) << " keys\n";
    for (const auto& [line, count] : keys_of)
      out << (line.first == 0 ? "code " : "data ") << std::hex << (line.second << 6) << std::dec
          << ' ' << count << '\n';
    for (const auto& [instruction, count] : keys_of_instruction)
      out << "instruction " << std::hex << instruction.first << std::dec << ' '
          << instruction.second << ' ' << count << '\n';
  }
  return set;
}

// ---- The report.

struct Row {
  const char* label;
  std::function<double(const Run&)> value;
  int decimals;
  bool ratio;    // ov5setup / another program is worth printing
  bool per_key;  // a figure of the keys, beside the floor's
};

const Row rows[] = {
    {"start-up to the first frame, ms", [](const Run& r) { return r.startup_ms; }, 1, true, false},
    {"first frame, bytes", [](const Run& r) { return r.first_frame_bytes; }, 0, true, false},
    {"idle 5 s: processor time, µs", [](const Run& r) { return r.idle_cpu_us; }, 1, true, false},
    {"idle 5 s: wake-ups", [](const Run& r) { return r.idle_wakeups; }, 0, true, false},
    {"idle 5 s: bytes written", [](const Run& r) { return r.idle_bytes; }, 0, false, false},
    {"keys measured", [](const Run& r) { return r.keys; }, 0, false, false},
    {"bytes per key", [](const Run& r) { return r.bytes_per_key; }, 1, true, true},
    {"lower bound, bytes per key", [](const Run& r) { return r.bound_per_key; }, 1, true, false},
    {"bytes / lower bound", [](const Run& r) { return r.bytes_over_bound; }, 2, false, false},
    {"bytes / lower bound, median key", [](const Run& r) { return r.key_over_bound_median; }, 2,
     false, false},
    {"key latency, median, ms", [](const Run& r) { return r.latency_median_ms; }, 3, true, true},
    {"key latency, 90th percentile, ms", [](const Run& r) { return r.latency_p90_ms; }, 3, true,
     true},
    {"key latency, slowest key, ms", [](const Run& r) { return r.latency_max_ms; }, 2, true, true},
    {"processor time per key, µs", [](const Run& r) { return r.cpu_per_key_us; }, 1, true, true},
    {"user instructions per key", [](const Run& r) { return r.instructions_per_key; }, 0, true,
     true},
    {"system calls per key (perf)", [](const Run& r) { return r.syscalls_per_key; }, 2, true, true},
    {"write() calls per key (perf)", [](const Run& r) { return r.writes_per_key; }, 2, true, true},
    {"user-space cycles per key (perf)", [](const Run& r) { return r.user_cycles_per_key; }, 0,
     true, true},
    {"kernel cycles per key (perf)", [](const Run& r) { return r.kernel_cycles_per_key; }, 0, true,
     true},
    {"processor changes per key (perf)", [](const Run& r) { return r.migrations_per_key; }, 2, true,
     true},
    {"code lines touched per key (lackey)", [](const Run& r) { return r.code_lines_per_key; }, 0,
     true, true},
    {"data lines touched per key (lackey)", [](const Run& r) { return r.data_lines_per_key; }, 0,
     true, true},
    {"pages touched per key (lackey)", [](const Run& r) { return r.pages_per_key; }, 0, true, true},
    {"keys without an answer", [](const Run& r) { return r.unanswered_keys; }, 0, false, false},
    {"bells", [](const Run& r) { return r.bells; }, 0, false, false},
    {"peak resident memory, KiB", [](const Run& r) { return r.peak_rss_kib; }, 0, true, false},
};

// The rows of the smaller tables: what a key costs.
const char* const key_rows[] = {"keys measured",
                                "bytes per key",
                                "key latency, median, ms",
                                "key latency, 90th percentile, ms",
                                "processor time per key, µs",
                                "keys without an answer"};

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

struct Spread {
  double median = 0, low = 0, high = 0;
};

Spread spread_of(const std::vector<Run>& runs, const std::function<double(const Run&)>& value) {
  std::vector<double> values;
  for (const Run& run : runs)
    if (run.error.empty()) values.push_back(value(run));
  if (values.empty()) return {};
  return {median_of(values), *std::min_element(values.begin(), values.end()),
          *std::max_element(values.begin(), values.end())};
}

std::string shown_spread(const std::vector<Run>& runs, const Row& row) {
  const Spread s = spread_of(runs, row.value);
  if (s.median < 0) return "not measured";
  if (s.low == s.high) return fixed(s.median, row.decimals);
  return fixed(s.median, row.decimals) + " (" + fixed(s.low, row.decimals) + "–" +
         fixed(s.high, row.decimals) + ")";
}

double median_figure(const std::vector<Run>& runs, const std::function<double(const Run&)>& value) {
  return spread_of(runs, value).median;
}

std::string shown_ratio(const std::vector<Run>& ours, const std::vector<Run>& theirs,
                        const Row& row) {
  if (!row.ratio || theirs.empty()) return "";
  const double a = median_figure(ours, row.value);
  const double b = median_figure(theirs, row.value);
  if (a < 0 || b < 0) return "";
  if (b == 0) return a == 0 ? "=" : "–";
  return fixed(a / b, 2);
}

// A column of figures: one program's runs.
struct Column {
  std::string name;
  const std::vector<Run>* runs;
};

// A column of ratios: the medians of one column over another's.
struct RatioColumn {
  size_t over, under;
  bool per_key_only;  // only the figures of the keys
};

std::string table_of(const std::vector<Column>& columns, const std::vector<RatioColumn>& ratios,
                     const std::function<bool(const Row&)>& shown_row) {
  std::string table = "| measure |";
  for (const Column& column : columns) table += " " + column.name + " |";
  for (const RatioColumn& ratio : ratios)
    table += " " + columns[ratio.over].name + " / " + columns[ratio.under].name + " |";
  table += "\n|---|";
  for (size_t i = 0; i < columns.size() + ratios.size(); ++i) table += "---|";
  table += "\n";
  for (const Row& row : rows) {
    if (!shown_row(row)) continue;
    table += std::string("| ") + row.label + " |";
    for (const Column& column : columns) table += " " + shown_spread(*column.runs, row) + " |";
    for (const RatioColumn& ratio : ratios)
      table += " " +
               (ratio.per_key_only && !row.per_key
                    ? std::string()
                    : shown_ratio(*columns[ratio.over].runs, *columns[ratio.under].runs, row)) +
               " |";
    table += "\n";
  }
  return table;
}

bool is_key_row(const Row& row) {
  for (const char* label : key_rows)
    if (std::strcmp(label, row.label) == 0) return true;
  return false;
}

// The paste's figures over the rounds.
std::string paste_table(const std::vector<Paste>& pastes) {
  struct PasteRow {
    const char* label;
    double Paste::*field;
    int decimals;
  };
  const PasteRow paste_rows[] = {
      {"typed: processor time per key, µs", &Paste::typed_cpu_per_key_us, 1},
      {"pasted: processor time per key, µs", &Paste::pasted_cpu_per_key_us, 1},
      {"pasted: keys per second", &Paste::pasted_keys_per_second, 0},
      {"pasted: bytes per key", &Paste::pasted_bytes_per_key, 1},
  };
  std::string table = "| measure | ov5setup |\n|---|---|\n";
  for (const PasteRow& row : paste_rows) {
    std::vector<Run> as_runs;  // the spread as the other tables show it
    for (const Paste& paste : pastes) {
      Run run;
      run.error = paste.error;
      run.cpu_per_key_us = paste.*row.field;
      as_runs.push_back(run);
    }
    const Row shown{row.label, [](const Run& r) { return r.cpu_per_key_us; }, row.decimals, false,
                    false};
    table += std::string("| ") + row.label + " | " + shown_spread(as_runs, shown) + " |\n";
  }
  return table;
}

std::string file_field(const char* path, const char* name) {
  std::ifstream in(path);
  std::string line;
  const size_t length = std::strlen(name);
  while (std::getline(in, line))
    if (line.compare(0, length, name) == 0) {
      size_t start = line.find_first_of(":=", length);
      if (start == std::string::npos) continue;
      ++start;
      while (start < line.size() &&
             (line[start] == ' ' || line[start] == '\t' || line[start] == '"'))
        ++start;
      std::string value = line.substr(start);
      while (!value.empty() && value.back() == '"') value.pop_back();
      return value;
    }
  return "unknown";
}

std::string machine_description() {
  utsname names{};
  uname(&names);
  std::ostringstream out;
  out << "- processor: " << file_field("/proc/cpuinfo", "model name") << ", "
      << sysconf(_SC_NPROCESSORS_ONLN) << " online\n";
  out << "- memory: " << file_field("/proc/meminfo", "MemTotal") << "\n";
  out << "- system: " << file_field("/etc/os-release", "PRETTY_NAME") << ", " << names.sysname
      << " " << names.release << "\n";
  out << "- ov5setup: " << OV5_BENCH_BUILD << "\n";
  // The tree measured, as git names it when the run starts ("-dirty": with
  // changes not committed).
  const std::string tree =
      command_line_output("git -C '" OV5_SOURCE_DIR "' describe --always --dirty 2>/dev/null");
  out << "- tree: " << (tree.empty() ? "not known (no git)" : tree) << "\n";
  for (const char* package : {"whiptail", "dialog", "libtinfo6", "libncursesw6", "libslang2"}) {
    const std::string version = command_line_output(std::string("dpkg-query -W -f='${Version}' ") +
                                                    package + " 2>/dev/null");
    out << "- " << package << ": " << (version.empty() ? "not installed" : version) << "\n";
  }
  return out.str();
}

// ---- The deterministic figure: instructions of the whole-program sessions.

struct InstructionCount {
  std::string error;
  int tests = 0;
  unsigned long long instructions = 0;
};

// Every test of the session binary runs in a process of its own, as ctest
// runs them, each under callgrind; the totals are added up. The
// environment is fixed, so that the same binary counts the same anywhere.
InstructionCount session_instructions(const std::string& binary) {
  InstructionCount count;
  if (binary.empty() || access(binary.c_str(), X_OK) != 0) {
    count.error = "no session test binary";
    return count;
  }
  if (command_line_output("command -v valgrind").empty()) {
    count.error = "valgrind is not installed";
    return count;
  }
  std::vector<std::string> tests;
  {
    std::FILE* pipe = popen((binary + " --gtest_list_tests").c_str(), "r");
    if (pipe == nullptr) {
      count.error = "cannot list the tests";
      return count;
    }
    char line[512];
    std::string suite;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      std::string text = line;
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      if (text.empty()) continue;
      if (text[0] != ' ') {
        suite = text;
        continue;
      }
      const size_t start = text.find_first_not_of(' ');
      const size_t end = text.find(' ', start);
      tests.push_back(suite + text.substr(start, end - start));
    }
    pclose(pipe);
  }
  for (const std::string& test : tests) {
    const std::string command =
        "cd /tmp && env -i PATH=/usr/bin:/bin LANG=C valgrind "
        "--tool=callgrind --callgrind-out-file=/dev/null '" +
        binary + "' --gtest_filter='" + test + "' 2>&1 >/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      count.error = "cannot run valgrind";
      return count;
    }
    char line[1024];
    unsigned long long collected = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      const char* at = std::strstr(line, "Collected :");
      if (at != nullptr) {
        collected = std::strtoull(at + std::strlen("Collected :"), nullptr, 10);
        found = true;
      }
    }
    const int status = pclose(pipe);
    if (!found || status != 0) {
      count.error = "test " + test + " failed under callgrind";
      return count;
    }
    count.instructions += collected;
    ++count.tests;
  }
  return count;
}

std::string with_thousands(unsigned long long n) {
  std::string digits = std::to_string(n);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<size_t>(i), ",");
  return digits;
}

// ---- Goals: said in words, never turned into a failure.

std::string goal_line(const char* goal, bool known, bool met, const std::string& figures) {
  return std::string("- ") + goal + ": " +
         (!known ? "not measured"
          : met  ? "met"
                 : "NOT met") +
         " (" + figures + ")\n";
}

// The runs of every program of the rounds, for the goals; a program that
// was not measured has none.
struct Measured {
  std::vector<Run> ours, whiptail, dialog, floor, floor_ppoll;
  std::vector<Run> one_cell, one_cell_floor, one_cell_floor_ppoll;
  // The floor with ppoll reading as many lines more as ov5setup touches.
  std::vector<Run> floor_touch, one_cell_floor_touch;
  std::vector<Run> rows24, rows60;
  // The floor with ppoll on the large terminal, replaying what ov5setup
  // wrote there: what the size costs a program that does nothing else.
  std::vector<Run> rows60_floor_ppoll;
  std::vector<Paste> pastes;
};

std::string goals(const Measured& m) {
  auto median = [](const std::vector<Run>& runs, double Run::*field) {
    return runs.empty() ? -1 : spread_of(runs, [field](const Run& r) { return r.*field; }).median;
  };
  // A ratio of medians, 0 when either is missing.
  auto ratio = [&](const std::vector<Run>& ours, const std::vector<Run>& theirs,
                   double Run::*field) {
    const double a = median(ours, field), b = median(theirs, field);
    return a >= 0 && b > 0 ? a / b : 0;
  };
  const std::vector<Run>& ours = m.ours;
  const bool peer = !m.whiptail.empty();
  const bool floor = !m.floor.empty();
  std::string out;
  const double cpu = ratio(ours, m.whiptail, &Run::cpu_per_key_us);
  out += goal_line("processor time per key ≤ 0.6 × whiptail's", peer, cpu <= 0.6,
                   "ratio " + fixed(cpu, 2));
  const double floor_cpu = ratio(ours, m.floor, &Run::cpu_per_key_us);
  out += goal_line("processor time per key ≤ 1.3 × the floor's", floor, floor_cpu <= 1.3,
                   "ratio " + fixed(floor_cpu, 2) + ", to the floor with ppoll " +
                       fixed(ratio(ours, m.floor_ppoll, &Run::cpu_per_key_us), 2));
  const double floor_latency = ratio(ours, m.floor, &Run::latency_median_ms);
  out += goal_line("median key latency ≤ 1.15 × the floor's", floor, floor_latency <= 1.15,
                   "ratio " + fixed(floor_latency, 2) + ", to the floor with ppoll " +
                       fixed(ratio(ours, m.floor_ppoll, &Run::latency_median_ms), 2));
  const double one_cell = ratio(m.one_cell, m.one_cell_floor, &Run::cpu_per_key_us);
  out += goal_line("one-cell keys: processor time per key at the floor's (≤ 1.1 ×)",
                   !m.one_cell_floor.empty(), one_cell <= 1.1,
                   "ratio " + fixed(one_cell, 2) + ", to the floor with ppoll " +
                       fixed(ratio(m.one_cell, m.one_cell_floor_ppoll, &Run::cpu_per_key_us), 2));
  const double instructions = median(ours, &Run::instructions_per_key);
  const bool counted = instructions >= 0;
  out += goal_line("user instructions per key (beside whiptail's; ≤ 0.25 × before: RESULTS.md)",
                   counted && peer, true,
                   counted ? fixed(instructions, 0) + ", ratio to whiptail's " +
                                 fixed(ratio(ours, m.whiptail, &Run::instructions_per_key), 2)
                           : "perf counts no instructions on this machine");
  const double latency = ratio(ours, m.whiptail, &Run::latency_median_ms);
  out += goal_line("median key latency ≤ 0.85 × whiptail's", peer, latency <= 0.85,
                   "ratio " + fixed(latency, 2));
  const double p90 = ratio(ours, m.whiptail, &Run::latency_p90_ms);
  out += goal_line("90th percentile of key latency ≤ whiptail's", peer, p90 <= 1.0,
                   "ratio " + fixed(p90, 2));
  const double writes = median(ours, &Run::writes_per_key);
  const double syscalls = median(ours, &Run::syscalls_per_key);
  out += goal_line("exactly one write per key", writes >= 0, writes > 0.995 && writes < 1.005,
                   fixed(writes, 2) + " per key");
  out += goal_line("at most 3 system calls per key", syscalls >= 0, syscalls <= 3.0,
                   fixed(syscalls, 2) + " per key");
  for (const auto& [name, runs] :
       {std::pair<const char*, const std::vector<Run>*>{"80 × 24", &m.rows24},
        {"200 × 60", &m.rows60}}) {
    const double size_cpu = ratio(*runs, ours, &Run::cpu_per_key_us);
    const double size_latency = ratio(*runs, ours, &Run::latency_median_ms);
    std::string detail = "ratios " + fixed(size_cpu, 2) + " and " + fixed(size_latency, 2);
    // On the large terminal the floor too: the size's cost apart from the program's.
    if (runs == &m.rows60 && !m.rows60_floor_ppoll.empty())
      detail += "; the floor with ppoll's " +
                fixed(ratio(m.rows60_floor_ppoll, m.floor_ppoll, &Run::cpu_per_key_us), 2) +
                " and " +
                fixed(ratio(m.rows60_floor_ppoll, m.floor_ppoll, &Run::latency_median_ms), 2);
    out += goal_line((std::string("per key at ") + name +
                      ": processor time and median latency ≤ 1.1 × 80 × 25's")
                         .c_str(),
                     !runs->empty(), size_cpu <= 1.1 && size_latency <= 1.1, detail);
  }
  std::vector<double> typed, pasted;
  for (const Paste& paste : m.pastes)
    if (paste.error.empty()) {
      typed.push_back(paste.typed_cpu_per_key_us);
      pasted.push_back(paste.pasted_cpu_per_key_us);
    }
  const double paste_ratio = typed.empty() ? 0 : median_of(pasted) / median_of(typed);
  out += goal_line("a paste of 1,000 taken keys: processor time per key ≤ typed keys'",
                   !typed.empty(), paste_ratio <= 1.0, "ratio " + fixed(paste_ratio, 2));
  const double over = median(ours, &Run::bytes_over_bound);
  out += goal_line("bytes per key ≤ 1.0 × the lower bound over the workload", true, over <= 1.0,
                   fixed(over, 2) + " × the bound");
  const double over_median = median(ours, &Run::key_over_bound_median);
  out += goal_line("median key ≤ 1.2 × its lower bound", true, over_median <= 1.2,
                   fixed(over_median, 2) + " × the bound");
  const double start_ratio = ratio(ours, m.whiptail, &Run::startup_ms);
  out += goal_line("start-up ≤ 0.6 × whiptail's", peer, start_ratio <= 0.6,
                   "ratio " + fixed(start_ratio, 2));
  double idle_cpu = 0, idle_wakeups = 0;
  for (const Run& r : ours) {
    idle_cpu = std::max(idle_cpu, r.idle_cpu_us);
    idle_wakeups = std::max(idle_wakeups, r.idle_wakeups);
  }
  out += goal_line("idle: no processor time, no wake-ups", true, idle_cpu == 0 && idle_wakeups == 0,
                   "at most " + fixed(idle_cpu, 1) + " µs and " + fixed(idle_wakeups, 0) +
                       " wake-ups in 5 s, over every round");
  const double memory = ratio(ours, m.whiptail, &Run::peak_rss_kib);
  out += goal_line("peak resident memory ≤ 0.7 × whiptail's", peer, memory <= 0.7,
                   "ratio " + fixed(memory, 2));
  return out;
}

bool parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--keys") {
      options.keys = true;
      continue;
    }
    if (name == "--no-counts") {
      options.counts = false;
      continue;
    }
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (name == "--rounds")
      options.rounds = std::max(1, std::atoi(value.c_str()));
    else if (name == "--ov5setup")
      options.ov5setup = value;
    else if (name == "--whiptail")
      options.whiptail = value;
    else if (name == "--dialog")
      options.dialog = value;
    else if (name == "--floor")
      options.floor = value;
    else if (name == "--session-test")
      options.session_test = value;
    else if (name == "--markdown")
      options.markdown = value;
    else if (name == "--working-set")
      options.working_set = value;
    else
      return false;
  }
  return true;
}

// The working sets alone, in a minute rather than the whole benchmark's
// quarter of an hour: to judge a change to the code a key runs.
int working_sets_only(const Options& options) {
  Program one_cell{"ov5setup, one-cell keys", options.ov5setup, {}, one_cell_workload(), 1, 2};
  one_cell.skipped_keys = one_cell_skipped;
  one_cell.trailing_keys = one_cell_trailing;
  const Program workload{"ov5setup", options.ov5setup, {}, ov5setup_workload(), 1, 2};
  // The workload centred on a large terminal, whose moves are longer.
  Program large = workload;
  large.name = "ov5setup 200 × 60";
  large.rows = 60;
  large.columns = 200;
  for (const auto& [program, suffix] :
       {std::pair<const Program&, const char*>{workload, "-workload"},
        {one_cell, "-one-cell"},
        {large, "-workload-200x60"}}) {
    const KeySet set = working_set_per_key(program, options.working_set + suffix);
    if (set.pages < 0) {
      std::fprintf(stdout, "%s: not measured\n", program.name.c_str());
      return 1;
    }
    std::fprintf(stdout,
                 "%s: %.1f code + %.1f data = %.1f lines, %.1f pages per key; the code run "
                 "%.0f bytes (%.1f lines packed)\n",
                 program.name.c_str(), set.code_lines, set.data_lines,
                 set.code_lines + set.data_lines, set.pages, set.code_bytes, set.code_bytes / 64);
  }
  return 0;
}

int run_bench(const Options& options) {
  if (!options.working_set.empty()) return working_sets_only(options);
  Measured m;
  // Each program of a round, and where its runs go.
  std::vector<Program> programs;
  std::vector<std::vector<Run>*> runs_of;
  // Opening keys: ov5setup's first passes the title; closing: Esc and Y, or
  // the peers' Enter.
  const Program ov5setup{"ov5setup", options.ov5setup, {}, ov5setup_workload(), 1, 2};
  programs.push_back(ov5setup);
  runs_of.push_back(&m.ours);
  std::string missing;
  for (const auto& [name, path, runs] : {std::tuple<std::string, std::string, std::vector<Run>*>{
                                             "whiptail", options.whiptail, &m.whiptail},
                                         {"dialog", options.dialog, &m.dialog}}) {
    if (access(path.c_str(), X_OK) == 0) {
      programs.push_back({name, path, checklist_arguments(), checklist_workload(), 0, 1});
      runs_of.push_back(runs);
    } else {
      missing += " " + name;
    }
  }
  const size_t counted_programs = programs.size();

  // The floor replays what ov5setup wrote, recorded once before the rounds,
  // for the workload and for the keys of one cell.
  Program one_cell{"ov5setup, one-cell keys", options.ov5setup, {}, one_cell_workload(), 1, 2};
  one_cell.skipped_keys = one_cell_skipped;
  one_cell.trailing_keys = one_cell_trailing;
  one_cell.idle = false;
  const bool floor = !options.floor.empty() && access(options.floor.c_str(), X_OK) == 0;
  if (!floor) missing += " the floor";
  const std::string recordings = make_directory();
  if (floor) {
    const Recording workload_recording = [&] {
      Recording r;
      run_once(ov5setup, false, &r);
      return r;
    }();
    const Recording one_cell_recording = [&] {
      Recording r;
      run_once(one_cell, false, &r);
      return r;
    }();
    write_recording(workload_recording, recordings + "/workload");
    write_recording(one_cell_recording, recordings + "/one-cell");
    for (const auto& [name, arguments, runs] :
         {std::tuple<std::string, std::vector<std::string>, std::vector<Run>*>{
              "floor", {recordings + "/workload"}, &m.floor},
          {"floor with ppoll", {"--ppoll", recordings + "/workload"}, &m.floor_ppoll}}) {
      Program replay = ov5setup;
      replay.name = name;
      replay.path = options.floor;
      replay.arguments = arguments;
      replay.idle = false;
      programs.push_back(replay);
      runs_of.push_back(runs);
    }
    programs.push_back(one_cell);
    runs_of.push_back(&m.one_cell);
    for (const auto& [name, arguments, runs] :
         {std::tuple<std::string, std::vector<std::string>, std::vector<Run>*>{
              "floor, one-cell keys", {recordings + "/one-cell"}, &m.one_cell_floor},
          {"floor with ppoll, one-cell keys",
           {"--ppoll", recordings + "/one-cell"},
           &m.one_cell_floor_ppoll}}) {
      Program replay = one_cell;
      replay.name = name;
      replay.path = options.floor;
      replay.arguments = arguments;
      programs.push_back(replay);
      runs_of.push_back(runs);
    }
  }
  // The same workload on a terminal of 24 rows and on a large one.
  for (const auto& [name, rows, columns, runs] :
       {std::tuple<std::string, int, int, std::vector<Run>*>{"ov5setup 80 × 24", 24, 80, &m.rows24},
        {"ov5setup 200 × 60", 60, 200, &m.rows60}}) {
    Program sized = ov5setup;
    sized.name = name;
    sized.rows = rows;
    sized.columns = columns;
    sized.idle = false;
    programs.push_back(sized);
    runs_of.push_back(runs);
    if (floor && rows == 60) {
      Recording recording;
      run_once(sized, false, &recording);
      write_recording(recording, recordings + "/workload-200x60");
      Program replay = sized;
      replay.name = "floor with ppoll 200 × 60";
      replay.path = options.floor;
      replay.arguments = {"--ppoll", recordings + "/workload-200x60"};
      programs.push_back(replay);
      runs_of.push_back(&m.rows60_floor_ppoll);
    }
  }

  std::string report = "## Terminal benchmark\n\n" + machine_description() + "\n";
  std::fputs(report.c_str(), stdout);
  std::fprintf(stdout, "%d round%s, %s, interleaved%s...\n", options.rounds,
               options.rounds == 1 ? "" : "s",
               counted_programs == 1 ? "ov5setup alone" : "ov5setup and its peers",
               missing.empty() ? "" : (" (not installed:" + missing + ")").c_str());
  std::fflush(stdout);

  for (size_t p = 0; p < counted_programs; ++p) warm_up(programs[p]);
  // The counters first, in runs of their own: perf costs the timed rounds
  // nothing.
  std::vector<Counts> counts;
  for (size_t p = 0; p < counted_programs; ++p)
    counts.push_back(options.counts ? counted_per_key(programs[p]) : Counts{});
  // The working sets of ov5setup's keys and of the floor's with ppoll; then
  // that floor once more, reading for each key as many lines and pages more
  // as ov5setup touches: what the working set alone costs.
  std::vector<KeySet> sets(programs.size());
  for (size_t p = 0; p < programs.size(); ++p)
    if (options.counts &&
        (programs[p].path == options.ov5setup ||
         (!programs[p].arguments.empty() && programs[p].arguments[0] == "--ppoll")))
      if (programs[p].rows == 25 && programs[p].columns == 80)
        sets[p] = working_set_per_key(programs[p]);
  if (floor) {
    const auto index = [&](const std::vector<Run>* runs) {
      return static_cast<size_t>(std::find(runs_of.begin(), runs_of.end(), runs) - runs_of.begin());
    };
    for (const auto& [ours, under, runs] :
         {std::tuple<size_t, size_t, std::vector<Run>*>{0, index(&m.floor_ppoll), &m.floor_touch},
          {index(&m.one_cell), index(&m.one_cell_floor_ppoll), &m.one_cell_floor_touch}}) {
      const KeySet& a = sets[ours];
      const KeySet& b = sets[under];
      if (a.pages < 0 || b.pages < 0) continue;
      const long lines = std::lround(a.code_lines + a.data_lines - b.code_lines - b.data_lines);
      const long pages = std::lround(a.pages - b.pages);
      if (lines <= 0 || pages <= 0) continue;
      Program replay = programs[under];
      replay.name += " and ov5setup's working set";
      replay.arguments.insert(replay.arguments.begin() + 1,
                              {"--touch", std::to_string(lines), std::to_string(pages)});
      programs.push_back(replay);
      runs_of.push_back(runs);
      sets.push_back(KeySet{});
    }
  }
  for (int round = 0; round < options.rounds; ++round) {
    for (size_t p = 0; p < programs.size(); ++p) {
      Run run = run_once(programs[p], options.keys && p == 0);
      run.code_lines_per_key = sets[p].code_lines;
      run.data_lines_per_key = sets[p].data_lines;
      run.pages_per_key = sets[p].pages;
      if (p < counted_programs && counts[p].valid) {
        run.instructions_per_key = counts[p].instructions;
        run.syscalls_per_key = counts[p].syscalls;
        run.writes_per_key = counts[p].writes;
        run.user_cycles_per_key = counts[p].user_cycles;
        run.kernel_cycles_per_key = counts[p].kernel_cycles;
        run.migrations_per_key = counts[p].migrations;
      }
      if (!run.error.empty())
        std::fprintf(stdout, "  round %d, %s: %s\n", round + 1, programs[p].name.c_str(),
                     run.error.c_str());
      runs_of[p]->push_back(std::move(run));
    }
    m.pastes.push_back(paste_once(ov5setup));
    if (!m.pastes.back().error.empty())
      std::fprintf(stdout, "  round %d, paste: %s\n", round + 1, m.pastes.back().error.c_str());
    std::fprintf(stdout, "  round %d of %d done\n", round + 1, options.rounds);
    std::fflush(stdout);
  }
  std::error_code ignored;
  std::filesystem::remove_all(recordings, ignored);

  // The tables: ov5setup beside its peers and its floor; the keys of one
  // cell; other terminal sizes; a paste.
  std::vector<Column> columns = {{"ov5setup", &m.ours}};
  std::vector<RatioColumn> ratios;
  for (const auto& [name, runs] :
       {std::pair<const char*, const std::vector<Run>*>{"whiptail", &m.whiptail},
        {"dialog", &m.dialog}})
    if (!runs->empty()) {
      columns.push_back({name, runs});
      ratios.push_back({0, columns.size() - 1, false});
    }
  if (floor) {
    columns.push_back({"floor", &m.floor});
    ratios.push_back({0, columns.size() - 1, true});
    columns.push_back({"floor with ppoll", &m.floor_ppoll});
    ratios.push_back({0, columns.size() - 1, true});
    if (!m.floor_touch.empty()) {
      columns.push_back({"floor with ppoll and ov5setup's working set", &m.floor_touch});
      ratios.push_back({0, columns.size() - 1, true});
    }
  }
  const std::string medians =
      "Medians of " + std::to_string(options.rounds) + " rounds, (min–max) where they differ.\n\n";
  std::string table = "\n" + medians + table_of(columns, ratios, [](const Row&) { return true; });
  std::vector<Column> one_cell_columns = {{"ov5setup", &m.one_cell},
                                          {"floor", &m.one_cell_floor},
                                          {"floor with ppoll", &m.one_cell_floor_ppoll}};
  std::vector<RatioColumn> one_cell_ratios = {{0, 1, false}, {0, 2, false}};
  if (!m.one_cell_floor_touch.empty()) {
    one_cell_columns.push_back(
        {"floor with ppoll and ov5setup's working set", &m.one_cell_floor_touch});
    one_cell_ratios.push_back({0, 3, false});
  }
  if (floor)
    table += "\nKeys that change one cell (" +
             std::to_string(m.one_cell.empty() ? 0 : static_cast<int>(m.one_cell[0].keys)) +
             " characters typed into a text field and taken back with Backspace):\n\n" +
             table_of(one_cell_columns, one_cell_ratios, [](const Row& row) {
               return is_key_row(row) || std::strstr(row.label, "(lackey)") != nullptr;
             });
  table +=
      "\nThe workload on terminals of other sizes (the screen centred on the larger):\n\n" +
      (m.rows60_floor_ppoll.empty()
           ? table_of({{"80 × 25", &m.ours}, {"80 × 24", &m.rows24}, {"200 × 60", &m.rows60}},
                      {{1, 0, false}, {2, 0, false}}, is_key_row)
           : table_of({{"80 × 25", &m.ours},
                       {"80 × 24", &m.rows24},
                       {"200 × 60", &m.rows60},
                       {"floor with ppoll 80 × 25", &m.floor_ppoll},
                       {"floor with ppoll 200 × 60", &m.rows60_floor_ppoll}},
                      {{1, 0, false}, {2, 0, false}, {4, 3, false}, {2, 4, false}, {0, 3, false}},
                      is_key_row));
  table += "\nA paste of " + std::to_string(paste_keys_count) +
           " keys that are all taken (Space on one list, Down, Space on the next, Up; the last "
           "a Down), in one write, against " +
           std::to_string(paste_typed_keys) + " of them typed one by one:\n\n" +
           paste_table(m.pastes);
  table += "\nGoals, in this run:\n\n" + goals(m);
  std::fputs(table.c_str(), stdout);
  std::fflush(stdout);

  const InstructionCount count = session_instructions(options.session_test);
  std::string instructions = "\nInstructions (callgrind) of the whole-program session test";
  if (count.error.empty())
    instructions += ", " + std::to_string(count.tests) +
                    " tests, each in its own process: " + with_thousands(count.instructions) + "\n";
  else
    instructions += ": not measured, " + count.error + "\n";
  std::fputs(instructions.c_str(), stdout);

  if (!options.markdown.empty()) {
    std::ofstream out(options.markdown);
    out << report << table << instructions;
  }
  return 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  bench::Options options;
  if (!bench::parse_options(argc, argv, options)) {
    std::fputs(
        "usage: terminal_bench [--rounds N] [--ov5setup PATH] [--whiptail PATH] [--dialog PATH]\n"
        "                      [--floor PATH] [--session-test PATH] [--markdown FILE] [--keys]\n"
        "                      [--no-counts] [--working-set FILE]\n",
        stderr);
    return 2;
  }
  return bench::run_bench(options);
}
