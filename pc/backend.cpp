// The backend in use and the machine that stands in until one is installed:
// no keyboard, a clock that moves as it is read, a silent speaker. Also
// reset(), which brings every service group back to power-on.
#include "pc/backend.h"

#include <cstdio>
#include <cstdlib>

namespace pc {
namespace {

// Asking it for a key is a fault of the caller that installed nothing, and
// waiting would hang for ever, so the process ends loudly.
class NoKeyboard final : public Backend {
 public:
  uint8_t video_mode() override { return 3; }
  bool key_waiting() override { stop(); }
  uint16_t read_key() override { stop(); }
  uint32_t read_clock(bool& midnight_passed) override {
    midnight_passed = false;
    ticks_ = (ticks_ + 1) % ticks_per_day;
    return ticks_;
  }
  void speaker_changed(bool, uint16_t) override {}

 private:
  [[noreturn]] static void stop() {
    std::fputs("pc: the program asked for a key, but no backend with a keyboard is installed\n",
               stderr);
    std::exit(3);
  }
  uint32_t ticks_ = 0;
};

NoKeyboard no_keyboard;
Backend* current = &no_keyboard;

}  // namespace

void set_backend(Backend* b) {
  current = b != nullptr ? b : &no_keyboard;
}
Backend& backend() {
  return *current;
}

void reset() {
  detail::reset_video_memory();
  detail::reset_video_bios();
  detail::reset_ports();
}

}  // namespace pc
