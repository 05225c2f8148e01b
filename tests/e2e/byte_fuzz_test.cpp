// Random bytes typed at the real program in a pseudo-terminal: whatever a
// terminal, a paste or line noise delivers goes through the key decoder into
// the program, which must neither crash nor let a byte of its screen reach
// the terminal as a control character, and must still leave on Esc, Y.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "e2e_fixture.h"
#include "output_check.h"
#include "profile/profile.h"
#include "profile/writer.h"
#include "pty_terminal.h"

namespace {

using e2e::step_ms;

// Ctrl-C and Ctrl-Z end or stop the program by design, and Ctrl-\ is SIGQUIT
// again the moment the program gives the terminal back while keys are still
// arriving; everything else goes.
std::string random_chunk(std::mt19937& rng) {
  std::string chunk;
  const int length = std::uniform_int_distribution<int>(1, 8)(rng);
  for (int i = 0; i < length; ++i) {
    int b;
    do {
      b = std::uniform_int_distribution<int>(0, 255)(rng);
    } while (b == 0x03 || b == 0x1A || b == 0x1C);
    chunk.push_back(static_cast<char>(b));
  }
  // Now and then a well-formed key sequence, so that the pages are reached.
  static const char* const sequences[] = {"\x1b[B", "\x1b[6~", "\r", " ", "\x1b[21~", "\x1bOB"};
  if (std::uniform_int_distribution<int>(0, 3)(rng) == 0)
    chunk += sequences[std::uniform_int_distribution<size_t>(0, std::size(sequences) - 1)(rng)];
  return chunk;
}

TEST(ByteFuzz, RandomTerminalInputNeverBreaksTheProgram) {
  // A fixed set of seeds, not as many as fit in a time, so that every
  // machine, busy or not, types the same sessions.
  constexpr unsigned sessions = 30;
  for (unsigned seed = 1; seed <= sessions; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempDir dir;
    // Sound off: a refused key's error tone lasts two clock ticks, and a
    // stream of random keys typed ahead would spend most of its time there.
    Profile quiet;
    quiet.sound = 0;
    unsigned char image[profile_file_size];
    encode_profile(quiet, image);
    write_file(dir.path() / "OV5.PRO", std::vector<unsigned char>(image, image + sizeof image));
    e2e::PtyTerminal term;
    e2e::PtyOptions o;
    o.directory = dir.path().string();
    // A sanitizer report must not pass for a failed save's status 1.
    o.environment = {"ASAN_OPTIONS=exitcode=86", "UBSAN_OPTIONS=halt_on_error=1:exitcode=87"};
    ASSERT_TRUE(term.start(o)) << term.error();
    ASSERT_TRUE(e2e::wait_for_title(term)) << term.dump();

    std::mt19937 rng(seed);
    const int chunks = std::uniform_int_distribution<int>(20, 200)(rng);
    for (int i = 0; i < chunks && term.running(); ++i) {
      term.send(random_chunk(rng));
      term.wait_quiet(5, step_ms);
    }
    // Esc and Y in turn lead every state of the program to its exit.
    for (int i = 0; i < 200 && term.running(); ++i) {
      term.send(i % 2 == 0 ? "\x1b" : "y");
      term.wait_quiet(40, step_ms);
    }
    ASSERT_TRUE(term.wait_exit(step_ms)) << term.dump();
    const e2e::ExitStatus status = *term.exit_status();
    ASSERT_TRUE(status.exited) << "signal " << status.signal << "\n" << term.dump();
    EXPECT_EQ(status.code, 0) << term.dump();
    // Once the normal screen is back, the terminal echoes what is still
    // being typed; only what the program sent before that is its own.
    const std::string& out = term.output();
    const size_t restored = out.rfind(e2e::alternate_off);
    EXPECT_EQ(e2e::find_stray_control(std::string_view(out).substr(0, restored)), "");
  }
  std::printf("%u sessions of random terminal input\n", sessions);
}

}  // namespace
