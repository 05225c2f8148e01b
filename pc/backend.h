// The machine behind the emulated PC: where keys come from, how time passes,
// what the speaker does and which video mode the adapter reports. Two
// backends exist, the terminal (terminal/backend/terminal.h) and the script (scripted/scripted.h);
// the BIOS services of pc/pc.h call the one installed here.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace pc {

// The calls a key makes come first: their slots then share one cache line
// of each backend's table of virtual functions.
class Backend {
 public:
  // The mode that int 10h AH=0Fh reports: 7 for a monochrome adapter.
  virtual uint8_t video_mode() = 0;

  // int 21h AH=0Bh: is a keystroke waiting? A backend may release the
  // processor here while none is, as a multitasking DOS host does.
  virtual bool key_waiting() = 0;

  // int 16h AH=00h: the next keystroke, scan code in the high byte and
  // character in the low byte; waits for one.
  virtual uint16_t read_key() = 0;

  // Seen before every software interrupt is served, with the registers as
  // the caller set them; for the scripted PC's call log.
  virtual void interrupt_called(uint8_t /*number*/, const Registers& /*in*/) {}

  virtual ~Backend() = default;

  // int 1Ah AH=00h: ticks since midnight, and whether midnight has passed
  // since the last call (the flag is cleared by this call).
  virtual uint32_t read_clock(bool& midnight_passed) = 0;

  // The speaker's state changed: sounding (gate bits 0 and 1 both set) at the
  // channel 2 divisor, or silent.
  virtual void speaker_changed(bool sounding, uint16_t divisor) = 0;

  // Seen after every write to an I/O port.
  virtual void port_written(uint16_t /*number*/, uint8_t /*value*/) {}
};

// The backend the BIOS services use. There is always one: until a backend is
// installed, a machine with no keyboard that stops the program loudly when
// it asks for a key.
void set_backend(Backend* backend);
Backend& backend();

}  // namespace pc
