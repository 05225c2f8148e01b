// The terminal benchmark: ov5setup against whiptail and dialog in the same
// 80 x 25 pseudo-terminal, rounds interleaved so that a noisy machine hits
// every program alike; start-up, idle cost, bytes and latency per key, the
// lower bound of ov5setup's bytes, peak memory, and the instruction count of
// the whole-program sessions. Figures are printed, never judged pass or fail.
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/pty_terminal.h"
#include "measure.h"
#include "workloads.h"

#ifndef OV5_BENCH_BUILD
#define OV5_BENCH_BUILD "unknown"
#endif

namespace bench {
namespace {

constexpr int first_frame_quiet_ms = 50;
constexpr int answer_quiet_ms = 20;
constexpr int first_byte_timeout_ms = 1000;
constexpr int idle_ms = 5000;

struct Options {
  int rounds = 5;
  std::string ov5setup = e2e::ov5setup_path;
  std::string whiptail = "/usr/bin/whiptail";
  std::string dialog = "/usr/bin/dialog";
#ifdef OV5_SESSION_TEST_PATH
  std::string session_test = OV5_SESSION_TEST_PATH;
#else
  std::string session_test;
#endif
  std::string markdown;  // a copy of the report, when named
  bool keys = false;     // every key of every run on standard error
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
  options.rows = 25;
  options.columns = 80;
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

Run run_once(const Program& program, bool show_keys) {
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

  // Idle: waiting for a key.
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

  // The workload, key by key. The last key ends the program and gives the
  // screen back: it is typed, but left out of the figures per key.
  std::vector<double> latencies;
  size_t bytes = 0;
  size_t bound = 0;
  const int bells_before = terminal.bells();
  Snapshot shown = snapshot(terminal.screen());
  const size_t measured_keys = program.workload.size() - 1;
  std::vector<double> key_ratios;
  const TaskCounters work_start = task_counters(terminal.pid());
  for (size_t i = 0; i < measured_keys; ++i) {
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
  run.bells = terminal.bells() - bells_before;
  run.peak_rss_kib = static_cast<double>(peak_resident_kib(terminal.pid()));
  press(terminal, program.workload.back());
  if (!terminal.wait_exit(5000)) run.error = "did not end after its last key";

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

// ---- Counts per key: user instructions, system calls and writes.

struct Counts {
  bool valid = false;
  double instructions = 0, syscalls = 0, writes = 0, user_cycles = 0, kernel_cycles = 0;
  double keys = 0;
};

// The events counted, each with where its count goes. Cycles are not
// repeatable as instructions are, but say where the processor time goes:
// the program's own code or the kernel's work for it.
struct CountedEvent {
  const char* name;
  double Counts::*count;
};
constexpr CountedEvent counted[] = {
    {"instructions:u", &Counts::instructions},     {"raw_syscalls:sys_enter", &Counts::syscalls},
    {"syscalls:sys_enter_write", &Counts::writes}, {"cycles:u", &Counts::user_cycles},
    {"cycles:k", &Counts::kernel_cycles},
};
constexpr const char* counted_events =
    "instructions:u,raw_syscalls:sys_enter,syscalls:sys_enter_write,cycles:u,cycles:k";

// The program under `perf stat` in the pseudo-terminal, typed the keys as in
// a timed round; the counters of the whole run, from its exec to its end.
Counts counted_run(const Program& program, const std::vector<Press>& presses) {
  Counts counts;
  const std::string directory = make_directory();
  const std::string counters = make_directory();
  if (directory.empty() || counters.empty()) return counts;
  const std::string file = counters + "/perf.csv";
  e2e::PtyOptions options = terminal_options(program, directory);
  options.program = "/usr/bin/perf";
  options.arguments = {"stat", "-x,", "-o", file, "-e", counted_events, "--", program.path};
  options.arguments.insert(options.arguments.end(), program.arguments.begin(),
                           program.arguments.end());
  {
    e2e::PtyTerminal terminal;
    if (terminal.start(options) && wait_answer(terminal, first_frame_quiet_ms, 5000)) {
      for (const Press& p : presses) {
        press(terminal, p);
        wait_answer(terminal, answer_quiet_ms, first_byte_timeout_ms);
      }
      if (terminal.wait_exit(5000)) {
        std::ifstream in(file);
        std::string line;
        int found = 0;
        while (std::getline(in, line)) {
          const size_t comma = line.find(',');
          if (comma == std::string::npos || line.empty() || line[0] == '#') continue;
          // "<not supported>": a counter this machine lacks (a virtual
          // machine without the processor's counters), not a count of 0.
          const double value = line[0] == '<' ? -1 : std::strtod(line.c_str(), nullptr);
          for (const CountedEvent& event : counted)
            if (line.find(std::string(",") + event.name + ",") != std::string::npos) {
              counts.*event.count = value;
              ++found;
            }
        }
        counts.valid = found == static_cast<int>(std::size(counted));
        counts.keys = static_cast<double>(presses.size());
      }
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  std::filesystem::remove_all(counters, ignored);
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
    per_key.*event.count = full.*event.count < 0 || least.*event.count < 0
                               ? -1
                               : (full.*event.count - least.*event.count) / keys;
  return per_key;
}

// ---- The report.

struct Row {
  const char* label;
  std::function<double(const Run&)> value;
  int decimals;
  bool ratio;  // ov5setup / peer is worth printing
};

const Row rows[] = {
    {"start-up to the first frame, ms", [](const Run& r) { return r.startup_ms; }, 1, true},
    {"first frame, bytes", [](const Run& r) { return r.first_frame_bytes; }, 0, true},
    {"idle 5 s: processor time, µs", [](const Run& r) { return r.idle_cpu_us; }, 1, true},
    {"idle 5 s: wake-ups", [](const Run& r) { return r.idle_wakeups; }, 0, true},
    {"idle 5 s: bytes written", [](const Run& r) { return r.idle_bytes; }, 0, false},
    {"keys measured", [](const Run& r) { return r.keys; }, 0, false},
    {"bytes per key", [](const Run& r) { return r.bytes_per_key; }, 1, true},
    {"lower bound, bytes per key", [](const Run& r) { return r.bound_per_key; }, 1, true},
    {"bytes / lower bound", [](const Run& r) { return r.bytes_over_bound; }, 2, false},
    {"bytes / lower bound, median key", [](const Run& r) { return r.key_over_bound_median; }, 2,
     false},
    {"key latency, median, ms", [](const Run& r) { return r.latency_median_ms; }, 2, true},
    {"key latency, 90th percentile, ms", [](const Run& r) { return r.latency_p90_ms; }, 2, true},
    {"key latency, slowest key, ms", [](const Run& r) { return r.latency_max_ms; }, 2, true},
    {"processor time per key, µs", [](const Run& r) { return r.cpu_per_key_us; }, 1, true},
    {"user instructions per key (perf)", [](const Run& r) { return r.instructions_per_key; }, 0,
     true},
    {"system calls per key (perf)", [](const Run& r) { return r.syscalls_per_key; }, 2, true},
    {"write() calls per key (perf)", [](const Run& r) { return r.writes_per_key; }, 2, true},
    {"user-space cycles per key (perf)", [](const Run& r) { return r.user_cycles_per_key; }, 0,
     true},
    {"kernel cycles per key (perf)", [](const Run& r) { return r.kernel_cycles_per_key; }, 0, true},
    {"keys without an answer", [](const Run& r) { return r.unanswered_keys; }, 0, false},
    {"bells", [](const Run& r) { return r.bells; }, 0, false},
    {"peak resident memory, KiB", [](const Run& r) { return r.peak_rss_kib; }, 0, true},
};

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

std::string shown_ratio(const std::vector<Run>& ours, const std::vector<Run>& theirs,
                        const Row& row) {
  if (!row.ratio || theirs.empty()) return "";
  const double a = spread_of(ours, row.value).median;
  const double b = spread_of(theirs, row.value).median;
  if (a < 0 || b < 0) return "";
  if (b == 0) return a == 0 ? "=" : "–";
  return fixed(a / b, 2);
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

std::string goals(const std::vector<Run>& ours, const std::vector<Run>& whiptail) {
  auto median = [](const std::vector<Run>& runs, double Run::*field) {
    return spread_of(runs, [field](const Run& r) { return r.*field; }).median;
  };
  const bool peer = !whiptail.empty();
  auto ratio = [&](double Run::*field) {
    const double theirs = peer ? median(whiptail, field) : 0;
    return theirs > 0 ? median(ours, field) / theirs : 0;
  };
  std::string out;
  const double cpu = ratio(&Run::cpu_per_key_us);
  out += goal_line("processor time per key ≤ 0.6 × whiptail's", peer, cpu <= 0.6,
                   "ratio " + fixed(cpu, 2));
  const double instructions = median(ours, &Run::instructions_per_key);
  const bool counted = instructions >= 0;
  out += goal_line("user instructions per key (beside whiptail's; ≤ 0.25 × before: RESULTS.md)",
                   counted && peer, true,
                   counted ? fixed(instructions, 0) + ", ratio to whiptail's " +
                                 fixed(ratio(&Run::instructions_per_key), 2)
                           : "perf counts no instructions on this machine");
  const double latency = ratio(&Run::latency_median_ms);
  out += goal_line("median key latency ≤ 0.85 × whiptail's", peer, latency <= 0.85,
                   "ratio " + fixed(latency, 2));
  const double p90 = ratio(&Run::latency_p90_ms);
  out += goal_line("90th percentile of key latency ≤ whiptail's", peer, p90 <= 1.0,
                   "ratio " + fixed(p90, 2));
  const double writes = median(ours, &Run::writes_per_key);
  out += goal_line("exactly one write per key", writes >= 0, writes > 0.995 && writes < 1.005,
                   fixed(writes, 2) + " per key");
  const double syscalls = median(ours, &Run::syscalls_per_key);
  out += goal_line("at most 4 system calls per key", syscalls >= 0, syscalls <= 4.0,
                   fixed(syscalls, 2) + " per key");
  const double over = median(ours, &Run::bytes_over_bound);
  out += goal_line("bytes per key ≤ 1.0 × the lower bound over the workload", true, over <= 1.0,
                   fixed(over, 2) + " × the bound");
  const double over_median = median(ours, &Run::key_over_bound_median);
  out += goal_line("median key ≤ 1.2 × its lower bound", true, over_median <= 1.2,
                   fixed(over_median, 2) + " × the bound");
  const double start_ratio = ratio(&Run::startup_ms);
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
  const double memory = ratio(&Run::peak_rss_kib);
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
    else if (name == "--session-test")
      options.session_test = value;
    else if (name == "--markdown")
      options.markdown = value;
    else
      return false;
  }
  return true;
}

int run_bench(const Options& options) {
  std::vector<Program> programs;
  // Opening keys: ov5setup's first passes the title; closing: Esc and Y, or
  // the peers' Enter.
  programs.push_back({"ov5setup", options.ov5setup, {}, ov5setup_workload(), 1, 2});
  std::string missing;
  for (const auto& [name, path] :
       {std::pair<std::string, std::string>{"whiptail", options.whiptail},
        {"dialog", options.dialog}}) {
    if (access(path.c_str(), X_OK) == 0)
      programs.push_back({name, path, checklist_arguments(), checklist_workload(), 0, 1});
    else
      missing += " " + name;
  }

  std::string report = "## Terminal benchmark\n\n" + machine_description() + "\n";
  std::fputs(report.c_str(), stdout);
  std::fprintf(stdout, "%d round%s, %s, interleaved%s...\n", options.rounds,
               options.rounds == 1 ? "" : "s",
               programs.size() == 1 ? "ov5setup alone" : "ov5setup and its peers",
               missing.empty() ? "" : (" (not installed:" + missing + ")").c_str());
  std::fflush(stdout);

  for (const Program& program : programs) warm_up(program);
  // The counters first, in runs of their own: perf costs the timed rounds
  // nothing.
  std::vector<Counts> counts;
  for (const Program& program : programs) counts.push_back(counted_per_key(program));
  std::vector<std::vector<Run>> runs(programs.size());
  for (int round = 0; round < options.rounds; ++round) {
    for (size_t p = 0; p < programs.size(); ++p) {
      Run run = run_once(programs[p], options.keys);
      if (counts[p].valid) {
        run.instructions_per_key = counts[p].instructions;
        run.syscalls_per_key = counts[p].syscalls;
        run.writes_per_key = counts[p].writes;
        run.user_cycles_per_key = counts[p].user_cycles;
        run.kernel_cycles_per_key = counts[p].kernel_cycles;
      }
      if (!run.error.empty())
        std::fprintf(stdout, "  round %d, %s: %s\n", round + 1, programs[p].name.c_str(),
                     run.error.c_str());
      runs[p].push_back(std::move(run));
    }
    std::fprintf(stdout, "  round %d of %d done\n", round + 1, options.rounds);
    std::fflush(stdout);
  }

  std::string table = "\nMedians of " + std::to_string(options.rounds) +
                      " rounds, (min–max) where they differ.\n\n| measure |";
  for (const Program& program : programs) table += " " + program.name + " |";
  for (size_t p = 1; p < programs.size(); ++p) table += " ov5setup / " + programs[p].name + " |";
  table += "\n|---|";
  for (size_t p = 1; p < 2 * programs.size(); ++p) table += "---|";
  table += "\n";
  for (const Row& row : rows) {
    table += std::string("| ") + row.label + " |";
    for (size_t p = 0; p < programs.size(); ++p) table += " " + shown_spread(runs[p], row) + " |";
    for (size_t p = 1; p < programs.size(); ++p)
      table += " " + shown_ratio(runs[0], runs[p], row) + " |";
    table += "\n";
  }
  table +=
      "\nGoals, in this run:\n\n" +
      goals(runs[0],
            programs.size() > 1 && programs[1].name == "whiptail" ? runs[1] : std::vector<Run>{});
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
        "                      [--session-test PATH] [--markdown FILE] [--keys]\n",
        stderr);
    return 2;
  }
  return bench::run_bench(options);
}
