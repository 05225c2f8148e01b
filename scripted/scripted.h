// The scripted PC for tests: keys come from a queue, the clock advances by
// itself while the program reads it, and every call, port write, cell and
// cursor register can be looked at afterwards. When the program asks for a
// key and the queue is empty, the run ends loudly with the screen printed,
// never a hang.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/pc.h"

namespace pc::scripted {

// Resets the PC (pc::reset) and installs the scripted backend, reporting the
// given video mode. Call at the start of every test.
void start(uint8_t video_mode = 3);
void set_video_mode(uint8_t video_mode);  // what int 10h AH=0Fh reports from now on

// Keys, in the order the program will read them.
void push_bios_key(uint8_t al, uint8_t ah);  // a raw keyboard BIOS entry
void push_key(int key_code);                 // a KeyCode: below 256 a character, 256 + scan
                                             // code for an extended key, 3 for Ctrl-Break
void push_keys(std::initializer_list<int> key_codes);
void push_text(const char* text);  // each byte as a character key
void push_no_key();                // the next check of input status (int 21h AH=0Bh) finds
                                   // no key; a read (int 16h) passes over it
size_t keys_left();                // keys still queued, not counting push_no_key entries

// Called each time the program reads a key (int 16h), before the key is
// handed over: a test can look at the screen at every wait for input, or
// change what the program will find there.
void set_key_hook(std::function<void()> hook);

// Called before every software interrupt is served, with the registers the
// caller set: the screen is still as it was before the call.
void set_call_hook(std::function<void(uint8_t number, const Registers& in)> hook);

// A hook for one scope of a test, taken away again when the scope ends.
class ScopedKeyHook {
 public:
  explicit ScopedKeyHook(std::function<void()> hook) { set_key_hook(std::move(hook)); }
  ~ScopedKeyHook() { set_key_hook(nullptr); }
  ScopedKeyHook(const ScopedKeyHook&) = delete;
  ScopedKeyHook& operator=(const ScopedKeyHook&) = delete;
};

// What happens when the program wants a key and none is queued. By default
// the run stops: the screen and the cursor go to standard error and the
// process ends with status 3 (each test runs in its own process, so this
// fails the test that ran out). With drain on, Esc and "Y" are given in turn,
// which leads every state of the program to its exit; after 1000 such keys
// the run stops as above.
void set_drain_when_empty(bool drain);
bool drained();  // a drain key was handed out

// The clock: ticks since midnight, advanced by one every `reads_per_tick`
// reads of int 1Ah (default 4). `midnight` raises the flag once.
void set_clock(uint32_t ticks, bool midnight = false);
void set_reads_per_tick(int reads);
uint32_t clock_ticks();
uint64_t clock_reads();  // reads of int 1Ah since start(): finer than a tick
// Sets the clock as set_clock does once clock_reads() reaches `read`, before
// that read answers: a clock set back, or midnight, in the middle of a wait.
void set_clock_at_read(uint64_t read, uint32_t ticks, bool midnight = false);

// Port 61h as the program finds it (the other bits must survive a tone).
void set_port61(uint8_t value);

// Observations.
struct Call {
  uint8_t number;  // interrupt number
  Registers in;    // registers as the caller set them
};
const std::vector<Call>& calls();
std::vector<Call> calls_of(uint8_t number, uint8_t ah);  // those with that AH

struct PortWrite {
  uint16_t number;
  uint8_t value;
  uint32_t tick;  // clock_ticks() at the time of the write
};
const std::vector<PortWrite>& port_writes();

struct Tone {
  uint16_t divisor;
  uint32_t start_tick;
  uint32_t end_tick;    // 0 while still sounding
  uint64_t start_read;  // clock_reads() when it began
  uint64_t end_read;    // and when it ended
  bool sounding;        // not ended yet
};
const std::vector<Tone>& tones();  // every time the speaker sounded
void clear_log();                  // forgets calls, port writes and tones

// The screen on display (segment by the video mode, offset 0).
uint8_t char_at(int row, int column);
uint8_t attr_at(int row, int column);
std::string row_text(int row);  // the 80 character bytes of the row (CP437)
std::string text_at(int row, int column, int count);
std::string screen_dump();  // 25 rows as UTF-8 with the cursor, readable

}  // namespace pc::scripted
