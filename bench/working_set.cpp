/*
 * Turns the text of a memory trace into one record per wake-up. feed cuts the incoming pieces into
 * lines, and line sorts each into a memory access or a system call. Accesses go into the sets of
 * distinct lines and pages only while awake_ is set; a wait's result sets it, and the start of the
 * next wait has close turn the sets into counts and empty them. finish comes last, as it ends the
 * wake-up still open and moves the results out.
 */
#include "working_set.h"

#include <cstring>

namespace bench {
namespace {

// x86-64 system call numbers of the ways a program sleeps on its terminal.
constexpr const char* wait_calls[] = {"(271)", "(7)", "(23)", "(270)"};

bool starts_with(const char* text, size_t length, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return length >= n && std::memcmp(text, prefix, n) == 0;
}

bool contains(const char* text, size_t length, const char* needle) {
  const size_t n = std::strlen(needle);
  // Written as i + n so that a needle longer than the text ends the loop at once; length - n would
  // wrap round.
  for (size_t i = 0; i + n <= length; ++i)
    if (std::memcmp(text + i, needle, n) == 0) return true;
  return false;
}

// The hexadecimal address after the access kind, up to its comma.
bool address_of(const char* text, size_t length, uint64_t& address) {
  size_t i = 2;
  while (i < length && text[i] == ' ') ++i;
  address = 0;
  size_t digits = 0;
  for (; i < length && text[i] != ','; ++i, ++digits) {
    const char c = text[i];
    const int v = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (v < 0) return false;
    address = address << 4 | static_cast<uint64_t>(v);
  }
  // i < length holds only if a comma stopped the loop, so an address cut short or without digits
  // is refused.
  return digits > 0 && i < length;
}

// The size an access line ends with: "I  0010a2f0,3".
size_t size_after_comma(const char* text, size_t length) {
  const char* comma = static_cast<const char*>(std::memchr(text, ',', length));
  size_t size = 0;
  if (comma == nullptr) return 0;
  for (const char* c = comma + 1; c < text + length && *c >= '0' && *c <= '9'; ++c)
    size = size * 10 + static_cast<size_t>(*c - '0');
  return size;
}

}  // namespace

void WorkingSetReader::feed(const char* bytes, size_t length) {
  const char* end = bytes + length;
  while (bytes < end) {
    const char* newline = static_cast<const char*>(std::memchr(bytes, '\n', end - bytes));
    if (newline == nullptr) {
      partial_.append(bytes, end);
      return;
    }
    if (!partial_.empty()) {
      partial_.append(bytes, newline);
      line(partial_.data(), partial_.size());
      partial_.clear();
    } else {
      line(bytes, static_cast<size_t>(newline - bytes));
    }
    bytes = newline + 1;
  }
}

std::vector<WakeUp> WorkingSetReader::finish() {
  if (!partial_.empty()) line(partial_.data(), partial_.size());
  partial_.clear();
  close();
  return std::move(done_);
}

void WorkingSetReader::close() {
  // Nothing is open before the first wait has returned, so a wait that begins then adds no empty
  // record.
  if (!awake_) return;
  current_.code_lines = code_lines_.size();
  current_.data_lines = data_lines_.size();
  current_.code_pages = code_pages_.size();
  current_.data_pages = data_pages_.size();
  if (keep_lines_) {
    current_.code.assign(code_lines_.begin(), code_lines_.end());
    current_.data.assign(data_lines_.begin(), data_lines_.end());
    current_.instructions_run.assign(instructions_.begin(), instructions_.end());
  }
  done_.push_back(std::move(current_));
  current_ = {};
  instructions_.clear();
  code_lines_.clear();
  data_lines_.clear();
  code_pages_.clear();
  data_pages_.clear();
  awake_ = false;
}

void WorkingSetReader::line(const char* text, size_t length) {
  if (length >= 4 && (text[0] == 'I' || text[0] == ' ') && text[2] == ' ') {
    if (!awake_) return;
    uint64_t address = 0;
    if (!address_of(text, length, address)) return;
    if (text[0] == 'I') {
      ++current_.instructions;
      const size_t size = size_after_comma(text, length);
      // emplace succeeds only for an address not yet seen in this wake-up: "I  0010a2f0,3" run
      // twice adds 2 to instructions but 3 to code_bytes. Its line is 0x428b and its page 0x10a.
      if (instructions_.emplace(address, size).second) current_.code_bytes += size;
      code_lines_.insert(address >> 6);
      code_pages_.insert(address >> 12);
    } else if (text[1] == 'L' || text[1] == 'S' || text[1] == 'M') {
      data_lines_.insert(address >> 6);
      data_pages_.insert(address >> 12);
    }
    return;
  }
  if (!starts_with(text, length, "SYSCALL[")) return;
  // The call's number follows the process and thread: "SYSCALL[12,1](271)".
  const char* bracket = static_cast<const char*>(std::memchr(text, ']', length));
  if (bracket == nullptr) return;
  const size_t at = static_cast<size_t>(bracket + 1 - text);
  bool wait = false;
  // The closing parenthesis is part of the match, so "(7)" does not take "(72)" for a wait.
  for (const char* call : wait_calls) wait = wait || starts_with(text + at, length - at, call);
  if (!wait) return;
  // "sys_ppoll ( ... )" begins a wait; "... [async] --> Success(...)", or a
  // result on the line that began it, ends it.
  const bool begins = contains(text, length, " sys_");
  const bool still_waiting =
      length >= 12 && std::memcmp(text + length - 12, "[async] ... ", 12) == 0;
  // Closing comes before awake_ is set, because close clears it: a wait that begins and returns on
  // one line ends one wake-up and opens the next.
  if (begins) close();
  if (contains(text, length, "-->") && !still_waiting) awake_ = true;
}

}  // namespace bench
