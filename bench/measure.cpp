// The benchmark's readings: /proc for the counters, a timed pump of the
// pseudo-terminal for answers, and the count of the bytes a screen change
// needs at the least.
#include "measure.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace bench {
namespace {

// The number after "Name:" in a /proc status file, or -1.
long status_field(const std::string& path, const char* name) {
  std::ifstream in(path);
  std::string line;
  const size_t length = std::strlen(name);
  while (std::getline(in, line))
    if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
      return std::strtol(line.c_str() + length + 1, nullptr, 10);
  return -1;
}

// What one cell looks like apart from its character.
struct Style {
  int foreground = -1;  // terminal colour index, -1 the terminal's default
  int background = -1;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const Style&) const = default;
};

Style style_of(const e2e::Cell& cell) {
  return {cell.terminal_foreground,
          cell.terminal_background,
          cell.bold,
          cell.underline,
          cell.blink,
          cell.reverse};
}

bool same_cell(const e2e::Cell& a, const e2e::Cell& b) {
  return a.text == b.text && style_of(a) == style_of(b);
}

size_t digits(int n) {
  size_t count = 1;
  while (n >= 10) {
    n /= 10;
    ++count;
  }
  return count;
}

// The SGR parameter that sets a colour: 30-37 or 90-97 (40-47 or 100-107),
// 38;5;n for the others, 39 (49) for the default.
size_t colour_parameter(int index, bool foreground) {
  if (index < 0) return 2;
  if (index < 8) return 2;
  if (index < 16) return foreground ? 2 : 3;
  return 5 + digits(index);
}

// The shortest SGR from one style to another: only what differs
// ("\x1b[" parameters joined by ';' "m"), or a reset to the terminal's
// default followed by what the new style has, whichever is shorter.
size_t sgr_bytes(const Style& from, const Style& to) {
  if (from == to) return 0;
  const Style plain;
  if (to == plain) return 3;  // "\x1b[m"
  auto parameters = [](const Style& a, const Style& b, size_t& count) {
    size_t length = 0;
    auto add = [&](size_t n) {
      length += n;
      ++count;
    };
    if (a.foreground != b.foreground) add(colour_parameter(b.foreground, true));
    if (a.background != b.background) add(colour_parameter(b.background, false));
    if (a.bold != b.bold) add(b.bold ? 1 : 2);
    if (a.underline != b.underline) add(b.underline ? 1 : 2);
    if (a.blink != b.blink) add(b.blink ? 1 : 2);
    if (a.reverse != b.reverse) add(b.reverse ? 1 : 2);
    return length;
  };
  size_t changed_count = 0;
  const size_t changed = parameters(from, to, changed_count);
  const size_t incremental = 3 + changed + (changed_count - 1);
  size_t fresh_count = 0;
  const size_t fresh = parameters(plain, to, fresh_count);
  const size_t reset = 3 + 1 + fresh + fresh_count;  // "\x1b[0;...m"
  return incremental < reset ? incremental : reset;
}

size_t relative_move(int distance) {
  return distance == 1 ? 3 : 3 + digits(distance);  // "\x1b[C" or "\x1b[12C"
}

// The cheapest of xterm's cursor movements from (from_row, from_column) to
// (row, column), all 0-based.
size_t move_bytes(int from_row, int from_column, int row, int column) {
  if (from_row == row && from_column == column) return 0;
  size_t best = row == 0 && column == 0 ? 3                    // "\x1b[H"
                : column == 0           ? 3 + digits(row + 1)  // "\x1b[5H"
                                        : 4 + digits(row + 1) + digits(column + 1);
  auto take = [&](size_t n) {
    if (n < best) best = n;
  };
  if (row == from_row) {
    take(3 + digits(column + 1));  // HPA "\x1b[12G"
    if (column == 0) take(1);      // CR
    const int distance = column - from_column;
    take(relative_move(distance > 0 ? distance : -distance));
    if (distance < 0) take(static_cast<size_t>(-distance));  // backspaces
  }
  if (column == from_column) {
    take(3 + digits(row + 1));  // VPA "\x1b[5d"
    const int distance = row - from_row;
    take(relative_move(distance > 0 ? distance : -distance));
    if (distance > 0) take(static_cast<size_t>(distance));  // line feeds
  }
  if (column == 0 && row == from_row + 1) take(2);  // CR LF
  return best;
}

}  // namespace

double milliseconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

TaskCounters task_counters(pid_t pid) {
  TaskCounters counters;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* directory = opendir(tasks.c_str());
  if (directory == nullptr) return counters;
  counters.valid = true;
  while (const dirent* entry = readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + entry->d_name;
    std::ifstream schedstat(task + "/schedstat");
    uint64_t on_cpu = 0;
    if (schedstat >> on_cpu) {
      counters.cpu_ns += on_cpu;
    } else {
      counters.valid = false;
    }
    const long voluntary = status_field(task + "/status", "voluntary_ctxt_switches");
    const long involuntary = status_field(task + "/status", "nonvoluntary_ctxt_switches");
    if (voluntary < 0 || involuntary < 0) counters.valid = false;
    counters.switches += static_cast<uint64_t>(voluntary) + static_cast<uint64_t>(involuntary);
  }
  closedir(directory);
  return counters;
}

long peak_resident_kib(pid_t pid) {
  return status_field("/proc/" + std::to_string(pid) + "/status", "VmHWM");
}

std::optional<Clock::time_point> wait_answer(e2e::PtyTerminal& terminal, int quiet_ms,
                                             int first_byte_ms) {
  std::optional<Clock::time_point> last;
  size_t seen = terminal.output().size();
  int window = first_byte_ms;
  // Each wait returns as soon as new bytes have been read; the terminal
  // notes when it read them, before its emulated screen took them in.
  while (terminal.wait_until([&] { return terminal.output().size() > seen; }, window)) {
    last = terminal.last_output_time();
    seen = terminal.output().size();
    window = quiet_ms;
  }
  return last;
}

Snapshot snapshot(const e2e::VtScreen& screen) {
  Snapshot s;
  s.rows = screen.rows();
  s.columns = screen.columns();
  s.cells.reserve(static_cast<size_t>(s.rows * s.columns));
  for (int row = 0; row < s.rows; ++row)
    for (int column = 0; column < s.columns; ++column) s.cells.push_back(screen.cell(row, column));
  s.cursor = screen.cursor();
  return s;
}

size_t lower_bound_bytes(const Snapshot& before, const Snapshot& after) {
  size_t bytes = 0;
  int row_at = before.cursor.row;
  int column_at = before.cursor.column;
  // An update begins and ends with the terminal's default attributes, as a
  // curses program leaves them whenever it waits.
  Style pen;
  for (int row = 0; row < after.rows; ++row) {
    int column = 0;
    while (column < after.columns) {
      if (same_cell(before.at(row, column), after.at(row, column))) {
        ++column;
        continue;
      }
      bytes += move_bytes(row_at, column_at, row, column);
      while (column < after.columns && !same_cell(before.at(row, column), after.at(row, column))) {
        const e2e::Cell& cell = after.at(row, column);
        const Style style = style_of(cell);
        bytes += sgr_bytes(pen, style);
        pen = style;
        // The same cell k times over: written k times, or once and repeated
        // (REP "\x1b[nb"); blanks erased (ECH "\x1b[kX" and a move past
        // them, or EL "\x1b[K" to the end of the row).
        int k = 1;
        while (column + k < after.columns &&
               !same_cell(before.at(row, column + k), after.at(row, column + k)) &&
               after.at(row, column + k).text == cell.text &&
               style_of(after.at(row, column + k)) == style)
          ++k;
        size_t cost = cell.text.size() * static_cast<size_t>(k);
        if (k > 1) cost = std::min(cost, cell.text.size() + 3 + digits(k - 1));
        if (cell.text == " " && !style.underline && !style.reverse) {
          if (column + k == after.columns)
            cost = std::min<size_t>(cost, 3);
          else
            cost = std::min(cost, 3 + digits(k) + relative_move(k));
        }
        bytes += cost;
        column += k;
      }
      row_at = row;
      // After the last column the cursor waits there to wrap.
      column_at = column < after.columns ? column : after.columns - 1;
    }
  }
  bytes += sgr_bytes(pen, Style{});
  if (after.cursor.visible)
    bytes += move_bytes(row_at, column_at, after.cursor.row, after.cursor.column);
  if (after.cursor.visible != before.cursor.visible) bytes += 6;  // "\x1b[?25h" or "\x1b[?25l"
  return bytes;
}

}  // namespace bench
