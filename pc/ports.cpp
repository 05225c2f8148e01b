// The I/O ports of the emulated PC: interval timer channel 2 (42h, 43h), the
// speaker gate (61h) and the colour adapter's status register (3DAh), and the
// interrupt flag. The backend hears of every write and of every change of
// what the speaker does.
#include "pc/backend.h"
#include "pc/pc.h"

namespace pc {
namespace {

// Mode register 43h: bits 7-6 select the channel, bits 5-4 how the count is
// written (01 low byte only, 10 high byte only, 11 low then high).
constexpr uint8_t channel_mask = 0xC0;
constexpr uint8_t channel2 = 0x80;
constexpr uint8_t access_mask = 0x30;
constexpr uint8_t access_low = 0x10;
constexpr uint8_t access_high = 0x20;
constexpr uint8_t access_low_high = 0x30;

// Port 61h: both bits set let channel 2's square wave reach the speaker.
constexpr uint8_t speaker_gate_bits = 0x03;

// The status register's retrace bit toggles every this many reads, so a
// wait for either state of it always ends, and always after the same reads.
constexpr unsigned reads_per_retrace_phase = 2;
constexpr uint8_t retrace_bits = 0x09;  // bit 0 display enable, bit 3 vertical

SpeakerState speaker_state;
uint8_t timer2_access = access_low_high;
bool timer2_low_next = true;  // in low-then-high access, the next byte is the low one
uint8_t timer2_low = 0;
bool sounding = false;
unsigned status_reads = 0;
bool interrupt_flag = true;

void update_speaker(uint16_t old_divisor) {
  const bool now_sounding = (speaker_state.port61 & speaker_gate_bits) == speaker_gate_bits;
  if (now_sounding != sounding || (now_sounding && speaker_state.divisor != old_divisor)) {
    sounding = now_sounding;
    backend().speaker_changed(sounding, speaker_state.divisor);
  }
}

void write_timer2(uint8_t value) {
  const uint16_t old_divisor = speaker_state.divisor;
  switch (timer2_access) {
    case access_low:
      speaker_state.divisor = value;
      break;
    case access_high:
      speaker_state.divisor = static_cast<uint16_t>(value << 8);
      break;
    default:  // low byte, then high byte
      if (timer2_low_next) {
        timer2_low = value;
        timer2_low_next = false;
        return;
      }
      speaker_state.divisor = static_cast<uint16_t>(timer2_low | (value << 8));
      timer2_low_next = true;
      break;
  }
  update_speaker(old_divisor);
}

}  // namespace

uint8_t port_in(uint16_t number) {
  switch (number) {
    case port::speaker:
      return speaker_state.port61;
    case port::cga_status: {
      const bool retrace = (status_reads++ / reads_per_retrace_phase) % 2 == 1;
      return retrace ? retrace_bits : 0x00;
    }
    default:  // nothing on the bus; 42h and 43h are write-only here
      return 0xFF;
  }
}

void port_out(uint16_t number, uint8_t value) {
  switch (number) {
    case port::timer_command:
      // A mode word for channel 2 restarts its count loading; a latch
      // command (access bits 00) or another channel leaves it alone.
      if ((value & channel_mask) == channel2 && (value & access_mask) != 0) {
        timer2_access = value & access_mask;
        timer2_low_next = true;
      }
      break;
    case port::timer2_data:
      write_timer2(value);
      break;
    case port::speaker: {
      speaker_state.port61 = value;
      update_speaker(speaker_state.divisor);
      break;
    }
    default:  // no device answers
      break;
  }
  backend().port_written(number, value);
}

void disable_interrupts() {
  interrupt_flag = false;
}
void enable_interrupts() {
  interrupt_flag = true;
}
bool interrupts_enabled() {
  return interrupt_flag;
}

const SpeakerState& speaker() {
  return speaker_state;
}

void set_speaker_port(uint8_t value) {
  speaker_state.port61 = value;
  sounding = (value & speaker_gate_bits) == speaker_gate_bits;
}

namespace detail {
void reset_ports() {
  speaker_state = SpeakerState{};
  timer2_access = access_low_high;
  timer2_low_next = true;
  timer2_low = 0;
  sounding = false;
  status_reads = 0;
  interrupt_flag = true;
}
}  // namespace detail

}  // namespace pc
