// The console's two sounds through the PC speaker: interval timer channel 2
// drives it, the BIOS clock times it. Silent while the profile's sound
// setting is off.
#include "console/tones.h"

#include "pc/pc.h"
#include "profile/profile.h"

namespace {

constexpr uint8_t timer2_square_wave = 0xB6;  // channel 2, low then high byte, mode 3, binary
constexpr uint8_t speaker_on_bits = 0x03;     // timer 2 gate and speaker data
constexpr uint8_t speaker_off_mask = 0xFC;

// The BIOS tick count since midnight, and whether midnight passed since
// the last reading (the BIOS clears that flag as it answers).
uint32_t read_clock(bool& midnight_passed) {
  pc::Registers r;
  r.a.set_h(0x00);
  pc::int1a(r);
  midnight_passed = r.a.l() != 0;
  return static_cast<uint32_t>(r.c.x) << 16 | r.d.x;
}

}  // namespace

void blip() {
  if (profile.sound != 0) tone(500, 0.25);
}

void error_beep() {
  if (profile.sound == 0) return;
  tone(700, 1.0);
  tone(400, 1.0);
}

void tone(uint16_t frequency_hz, double duration_ticks) {
  set_tone_frequency(frequency_hz);
  pc::port_out(pc::port::speaker, pc::port_in(pc::port::speaker) | speaker_on_bits);
  wait_ticks(duration_ticks);
  pc::port_out(pc::port::speaker, pc::port_in(pc::port::speaker) & speaker_off_mask);
}

void set_tone_frequency(uint16_t frequency_hz) {
  // Below 19 Hz the divisor no longer fits the counter's 16 bits; 0 is the
  // counter's own 65536, its lowest tone, and stands in for those.
  uint32_t divisor = frequency_hz != 0 ? pc::timer_clock_hz / frequency_hz : 0;
  if (divisor > 0xFFFF) divisor = 0;
  pc::port_out(pc::port::timer_command, timer2_square_wave);
  pc::port_out(pc::port::timer2_data, static_cast<uint8_t>(divisor & 0xFF));
  pc::port_out(pc::port::timer2_data, static_cast<uint8_t>(divisor >> 8));
}

// Counts the ticks that pass rather than comparing with an end time, so a
// wait that starts on a reading with the midnight flag, crosses midnight,
// or sees the clock set back still ends at the next change of the count:
// each change counts as at least one tick.
void wait_ticks(double duration_ticks) {
  bool midnight = false;
  uint32_t previous = read_clock(midnight);
  double passed = 0;
  do {
    const uint32_t now = read_clock(midnight);
    if (now == previous) continue;
    int64_t step = static_cast<int64_t>(now) - previous;
    if (step < 0 && midnight) step += pc::ticks_per_day;
    passed += static_cast<double>(step > 0 ? step : 1);
    previous = now;
  } while (passed < duration_ticks);
}
