// The emulated PC as the console sees it: registers, the BIOS and DOS
// services it calls, the I/O ports it touches and the two text video
// memories. The machine behind it is a backend (pc/backend.h): a terminal for
// the real program, a script for the tests. Nothing here knows which.
#pragma once

#include <cstdint>

namespace pc {

// A 16-bit register with its two 8-bit halves, as AX is AH and AL.
struct Reg {
  uint16_t x = 0;

  uint8_t l() const { return static_cast<uint8_t>(x & 0xFF); }
  uint8_t h() const { return static_cast<uint8_t>(x >> 8); }
  void set_l(uint8_t v) { x = static_cast<uint16_t>((x & 0xFF00) | v); }
  void set_h(uint8_t v) { x = static_cast<uint16_t>((x & 0x00FF) | (v << 8)); }
};

// AX, BX, CX, DX: all the BIOS calls of this program need.
struct Registers {
  Reg a, b, c, d;
};

namespace segment {
constexpr uint16_t mono = 0xB000;   // monochrome adapter, video mode 7
constexpr uint16_t color = 0xB800;  // colour adapter, every other text mode
}  // namespace segment

namespace port {
constexpr uint16_t timer2_data = 0x42;    // interval timer channel 2 divisor
constexpr uint16_t timer_command = 0x43;  // interval timer mode register
constexpr uint16_t speaker = 0x61;        // bit 0 timer 2 gate, bit 1 speaker data
constexpr uint16_t cga_status = 0x3DA;    // bit 0 set while the display retraces
}  // namespace port

namespace interrupt {
constexpr uint8_t video = 0x10;
constexpr uint8_t keyboard = 0x16;
constexpr uint8_t clock = 0x1A;
constexpr uint8_t dos = 0x21;
}  // namespace interrupt

constexpr uint32_t timer_clock_hz = 1193180;
constexpr uint32_t ticks_per_day = 0x1800B0;  // 24 * 65536 + 176
constexpr int screen_rows = 25;
constexpr int screen_columns = 80;
constexpr uint8_t mono_video_mode = 7;

constexpr uint32_t mono_memory_bytes = 4096;    // MDA: one page
constexpr uint32_t color_memory_bytes = 16384;  // CGA: four 80-column pages

// Software interrupts. Functions that the machine does not provide leave the
// registers as they were, as a BIOS does for a function it lacks.
void int10(Registers& r);  // video: AH = 0Fh, 01h, 02h, 03h, 06h, 07h, 09h
void int16(Registers& r);  // keyboard: AH = 00h
void int1a(Registers& r);  // clock: AH = 00h
void int21(Registers& r);  // DOS: AH = 0Bh

// I/O ports. Reading a port the machine lacks gives 0xFF, as an open bus does.
uint8_t port_in(uint16_t number);
void port_out(uint16_t number, uint8_t value);

// The interrupt flag (CLI and STI).
void disable_interrupts();
void enable_interrupts();
bool interrupts_enabled();

// Memory at segment:offset. Only the two text video memories exist; a byte
// written anywhere else is dropped and a byte read from there is 0xFF.
uint8_t peek(uint16_t seg, uint16_t offset);
void poke(uint16_t seg, uint16_t offset, uint8_t value);
void poke16(uint16_t seg, uint16_t offset, uint16_t value);  // low byte first
// The `length` bytes from segment:offset as one store, for a run of cells
// written at once: null unless every one of them lies inside a memory (a run
// that would wrap or leave it is stored byte by byte through poke instead).
uint8_t* memory_run(uint16_t seg, uint16_t offset, uint32_t length);

// What the video BIOS keeps about the cursor of page 0 (its data area).
struct CursorState {
  uint8_t row = 0;
  uint8_t column = 0;
  uint8_t start_line = 6;  // CH of function 01h, bit 5 = cursor off
  uint8_t end_line = 7;    // CL of function 01h
};
const CursorState& cursor();

// The 80 x 25 cells of the page on display: the segment that the reported
// video mode selects, offset 0.
uint8_t screen_char(int row, int column);
uint8_t screen_attr(int row, int column);
uint16_t screen_segment();
// The same cells at once, character then attribute, row by row: the
// 4000 bytes a backend compares with what it last showed.
const uint8_t* screen_cells();
// The rows of that page stored into since the last call (bit r for row r),
// whether or not what they hold changed; the call forgets them. A backend
// that keeps a copy of the screen compares only these rows again.
uint32_t screen_take_written_rows();

// Interval timer channel 2 and the speaker gate, as the ports left them.
struct SpeakerState {
  uint16_t divisor = 0;   // last divisor written in full to port 42h
  uint8_t port61 = 0x30;  // bits 4 and 5 as a PC/AT shows them at rest
};
const SpeakerState& speaker();

// Back to power-on: blank video memories, cursor at 0,0 with lines 6-7,
// timer and speaker at rest, interrupts enabled. The backend stays.
void reset();

// Port 61h as the machine shows it before the program touches it; for a
// backend whose speaker port starts with other bits set. Not a port write:
// nothing is reported to the backend.
void set_speaker_port(uint8_t value);

// The pieces of reset(), one per service group.
namespace detail {
void reset_video_memory();
void reset_video_bios();
void reset_ports();
}  // namespace detail

}  // namespace pc
