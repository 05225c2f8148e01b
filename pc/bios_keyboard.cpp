// The keyboard services of the emulated PC: the keyboard BIOS's read-key call
// (interrupt 16h) and DOS's check of keyboard input status (interrupt 21h).
// Both ask the backend, which owns the keys.
#include "pc/backend.h"
#include "pc/pc.h"

namespace pc {

void int16(Registers& r) {
  backend().interrupt_called(interrupt::keyboard, r);
  switch (r.a.h()) {
    case 0x00:  // AH=00h: read key, scan code in AH, character in AL
      r.a.x = backend().read_key();
      break;
    default:  // a function this BIOS lacks
      break;
  }
}

void int21(Registers& r) {
  backend().interrupt_called(interrupt::dos, r);
  switch (r.a.h()) {
    case 0x0B:  // AH=0Bh: check keyboard input status, AL = FFh when a key waits
      r.a.set_l(backend().key_waiting() ? 0xFF : 0x00);
      break;
    default:  // a function this DOS lacks
      break;
  }
}

}  // namespace pc
