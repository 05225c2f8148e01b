// The scripted PC for tests: a backend whose keys come from a queue, whose
// clock moves a tick every few reads, and which records every interrupt,
// port write and tone, with the screen readable as text afterwards.
#include "scripted/scripted.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "pc/us_keyboard.h"
#include "text/cp437.h"

namespace pc::scripted {
namespace {

// The message printed when the drain runs dry spells this number out, so the two must change
// together.
constexpr int drain_limit = 1000;
constexpr int exit_out_of_keys = 3;

struct Entry {
  bool key;  // false: a push_no_key entry
  uint16_t bios;
};

// The functions further down fill the queue and the settings of one such object, and the pc layer
// drives it through the overrides. Time passes only inside read_clock, so every tick and read
// number in the logs depends on how often the program looks at the clock.
class Script final : public Backend {
 public:
  uint8_t mode = 3;
  std::deque<Entry> queue;
  bool drain = false;
  std::function<void()> key_hook;
  std::function<void(uint8_t, const Registers&)> call_hook;
  int drain_given = 0;
  uint32_t ticks = 0;
  bool midnight_pending = false;
  int reads_per_tick = 4;
  int reads_in_tick = 0;
  uint64_t reads = 0;
  bool jump_pending = false;
  uint64_t jump_read = 0;
  uint32_t jump_ticks = 0;
  bool jump_midnight = false;
  std::vector<Call> call_log;
  std::vector<PortWrite> port_log;
  std::vector<Tone> tone_log;

  uint8_t video_mode() override { return mode; }

  // A push_no_key entry is used up by the check that reports it, so one entry answers one check.
  // Otherwise ensure_key either leaves an entry at the front or ends the process. The key itself
  // stays queued for read_key.
  bool key_waiting() override {
    if (!queue.empty() && !queue.front().key) {
      queue.pop_front();
      return false;
    }
    ensure_key();
    return true;
  }

  uint16_t read_key() override {
    while (!queue.empty() && !queue.front().key) queue.pop_front();
    ensure_key();
    // The front entry is fetched only after the hook has run: the hook may queue more keys behind
    // it but must not leave the queue empty.
    if (key_hook) key_hook();
    const uint16_t k = queue.front().bios;
    queue.pop_front();
    return k;
  }

  void set(uint32_t new_ticks, bool midnight) {
    // The remainder keeps ticks below ticks_per_day, and clearing reads_in_tick gives the new time
    // its full number of reads.
    ticks = new_ticks % ticks_per_day;
    midnight_pending = midnight;
    reads_in_tick = 0;
  }

  uint32_t read_clock(bool& midnight_passed) override {
    // With >= a jump whose read number has already passed still happens, at the next read.
    if (jump_pending && reads >= jump_read) {
      jump_pending = false;
      set(jump_ticks, jump_midnight);
    }
    // The answer is taken before the clock moves. From tick 0 with 4 reads per tick, reads one to
    // four answer 0 and the fifth answers 1. The read that wraps the day still answers the last
    // tick, and the midnight flag comes with the following read.
    const uint32_t now = ticks;
    midnight_passed = midnight_pending;
    midnight_pending = false;
    ++reads;
    if (++reads_in_tick >= reads_per_tick) {
      reads_in_tick = 0;
      if (++ticks >= ticks_per_day) {
        ticks = 0;
        midnight_pending = true;
      }
    }
    return now;
  }

  void speaker_changed(bool sounding, uint16_t divisor) override {
    // Closing the running tone first makes a change of divisor two log entries, and leaves at most
    // the last entry sounding.
    end_tone();
    if (sounding) tone_log.push_back(Tone{divisor, ticks, 0, reads, 0, true});
  }

  void interrupt_called(uint8_t number, const Registers& in) override {
    // The hook runs before the call is logged, so calls() does not yet hold it there.
    if (call_hook) call_hook(number, in);
    call_log.push_back(Call{number, in});
  }

  void port_written(uint16_t number, uint8_t value) override {
    port_log.push_back(PortWrite{number, value, ticks});
  }

 private:
  void end_tone() {
    // Nothing is left to close when the speaker was silent, or when clear_log emptied the log in
    // the middle of a tone.
    if (tone_log.empty() || !tone_log.back().sounding) return;
    tone_log.back().sounding = false;
    tone_log.back().end_tick = ticks;
    tone_log.back().end_read = reads;
  }

  // A key at the front of the queue, from the drain if it is on; otherwise
  // the run is over.
  void ensure_key() {
    if (!queue.empty()) return;
    if (drain && drain_given < drain_limit) {
      // Even counts give Esc, odd counts "Y". The high byte is the scan code and the low byte the
      // character, so 0x1559 is 15h and 59h.
      const uint16_t k = drain_given % 2 == 0 ? 0x011B : 0x1559;  // Esc, "Y"
      ++drain_given;
      queue.push_back(Entry{true, k});
      return;
    }
    std::fprintf(stderr, "scripted PC: the program asked for a key and %s\n%s",
                 drain ? "the drain ran dry after 1000 keys" : "the script has none left",
                 screen_dump().c_str());
    std::fflush(stderr);
    std::exit(exit_out_of_keys);
  }
};

Script script;

}  // namespace

void start(uint8_t video_mode) {
  pc::reset();
  script.mode = video_mode;
  script.queue.clear();
  script.drain = false;
  script.drain_given = 0;
  script.key_hook = nullptr;
  script.call_hook = nullptr;
  script.ticks = 0;
  script.midnight_pending = false;
  script.reads_per_tick = 4;
  script.reads_in_tick = 0;
  script.reads = 0;
  // The other jump fields may keep old values, since they are used only while this flag is set.
  script.jump_pending = false;
  clear_log();
  set_backend(&script);
}

void set_video_mode(uint8_t video_mode) {
  script.mode = video_mode;
}

void push_bios_key(uint8_t al, uint8_t ah) {
  script.queue.push_back(Entry{true, static_cast<uint16_t>(ah << 8 | al)});
}

void push_key(int key_code) {
  // For example, 315 becomes AH 59 with AL 0, the F1 key. Codes above 511 would lose their upper
  // bits in the cast.
  if (key_code >= 256) {
    push_bios_key(0, static_cast<uint8_t>(key_code - 256));
  } else if (key_code == 3 || key_code <= 0) {
    push_bios_key(0, 0);  // the entry Ctrl-Break leaves in the buffer
  } else {
    push_bios_key(static_cast<uint8_t>(key_code), us_scan_code(key_code));
  }
}

void push_keys(std::initializer_list<int> key_codes) {
  for (int k : key_codes) push_key(k);
}

void push_text(const char* text) {
  // Without the cast, bytes from 128 up could be negative where char is signed, and push_key would
  // turn them into Ctrl-Break entries.
  for (const char* p = text; *p != 0; ++p) push_key(static_cast<unsigned char>(*p));
}

void push_no_key() {
  script.queue.push_back(Entry{false, 0});
}

size_t keys_left() {
  size_t n = 0;
  for (const Entry& e : script.queue) n += e.key ? 1 : 0;
  return n;
}

void set_key_hook(std::function<void()> hook) {
  script.key_hook = std::move(hook);
}

void set_call_hook(std::function<void(uint8_t, const Registers&)> hook) {
  script.call_hook = std::move(hook);
}

void set_drain_when_empty(bool drain) {
  // drain_given is kept, so the limit and drained() cover everything since start(), even if the
  // drain is switched off and on.
  script.drain = drain;
}
bool drained() {
  return script.drain_given > 0;
}

void set_clock(uint32_t ticks, bool midnight) {
  script.set(ticks, midnight);
}

void set_clock_at_read(uint64_t read, uint32_t ticks, bool midnight) {
  // There is one pending jump, and a second call replaces it. The number is compared before the
  // read is counted, so 0 means the first read after start() and 5 the sixth.
  script.jump_pending = true;
  script.jump_read = read;
  script.jump_ticks = ticks;
  script.jump_midnight = midnight;
}

void set_reads_per_tick(int reads) {
  script.reads_per_tick = reads < 1 ? 1 : reads;
  script.reads_in_tick = 0;
}

uint32_t clock_ticks() {
  return script.ticks;
}
uint64_t clock_reads() {
  return script.reads;
}

void set_port61(uint8_t value) {
  pc::set_speaker_port(value);
}

const std::vector<Call>& calls() {
  return script.call_log;
}

std::vector<Call> calls_of(uint8_t number, uint8_t ah) {
  // These are copies, which outlast clear_log, unlike the reference that calls() returns.
  std::vector<Call> out;
  for (const Call& c : script.call_log)
    if (c.number == number && c.in.a.h() == ah) out.push_back(c);
  return out;
}

const std::vector<PortWrite>& port_writes() {
  return script.port_log;
}
const std::vector<Tone>& tones() {
  return script.tone_log;
}

void clear_log() {
  script.call_log.clear();
  script.port_log.clear();
  script.tone_log.clear();
}

uint8_t char_at(int row, int column) {
  return pc::screen_char(row, column);
}
uint8_t attr_at(int row, int column) {
  return pc::screen_attr(row, column);
}

std::string row_text(int row) {
  return text_at(row, 0, screen_columns);
}

// Cells on from (row, column) in screen order, past the end of a row into
// the next, ending at the end of the screen.
std::string text_at(int row, int column, int count) {
  std::string out;
  // The position becomes one running cell number, so column 80 of row 0 is column 0 of row 1. A
  // start outside the screen gives an empty text.
  for (int cell = row * screen_columns + column, n = 0;
       n < count && cell >= 0 && cell < screen_rows * screen_columns; ++cell, ++n)
    out += static_cast<char>(pc::screen_char(cell / screen_columns, cell % screen_columns));
  return out;
}

std::string screen_dump() {
  const CursorState& c = pc::cursor();
  char line[160];
  std::snprintf(line, sizeof line,
                "screen of video mode %u at segment %04Xh; cursor at row %u, column %u, "
                "lines %u-%u%s\n",
                static_cast<unsigned>(script.mode), static_cast<unsigned>(pc::screen_segment()),
                static_cast<unsigned>(c.row), static_cast<unsigned>(c.column),
                static_cast<unsigned>(c.start_line), static_cast<unsigned>(c.end_line),
                (c.start_line & 0x20) != 0 ? " (hidden)" : "");
  std::string out = line;
  for (int row = 0; row < screen_rows; ++row) {
    std::snprintf(line, sizeof line, "%2d|", row);
    out += line;
    for (int column = 0; column < screen_columns; ++column)
      text::append_utf8(out, text::cp437_glyphs[pc::screen_char(row, column)]);
    out += "|\n";
  }
  return out;
}

}  // namespace pc::scripted
