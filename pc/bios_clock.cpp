// The BIOS time of day of the emulated PC (interrupt 1Ah): the tick count
// since midnight and the midnight flag, as the backend keeps them.
#include "pc/backend.h"
#include "pc/pc.h"

namespace pc {

void int1a(Registers& r) {
  backend().interrupt_called(interrupt::clock, r);
  switch (r.a.h()) {
    case 0x00: {  // AH=00h: read tick count into CX:DX, AL = midnight flag
      bool midnight_passed = false;
      const uint32_t ticks = backend().read_clock(midnight_passed);
      r.c.x = static_cast<uint16_t>(ticks >> 16);
      r.d.x = static_cast<uint16_t>(ticks & 0xFFFF);
      r.a.set_l(midnight_passed ? 1 : 0);
      break;
    }
    default:  // a function this BIOS lacks
      break;
  }
}

}  // namespace pc
