// A stand-in for libFuzzer where the compiler has none: runs a fuzz target
// over its seeds and then over pseudo-random mutations of them, the same
// sequence every time, until a run count or a time limit is reached. A
// failing input is written to "<program>-crash.bin" in the starting
// directory before the process dies.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_target.h"

extern "C" {
// Present when a sanitizer is linked in: its report ends the process
// without a signal, so it is asked to call back first.
__attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));
}

namespace {

constexpr size_t max_input = 4096;

unsigned char current[max_input];
size_t current_size = 0;
char crash_path[4096] = "";

// Async-signal-safe: open, write and close only.
void save_current_input() {
  const int fd = ::open(crash_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  for (size_t done = 0; done < current_size;) {
    const ssize_t n = ::write(fd, current + done, current_size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

void on_fatal_signal(int number) {
  save_current_input();
  ::signal(number, SIG_DFL);
  ::raise(number);
}

// splitmix64: small, fast and the same on every machine.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }
};

constexpr int16_t interesting16[] = {-32768, -1,  0,   1,   2,   3,   4,    5,    9,
                                     10,     18,  40,  58,  66,  70,  99,   100,  127,
                                     128,    156, 157, 255, 256, 999, 1000, 32767};
constexpr unsigned char interesting8[] = {0,   1,   ' ', '(',  '<',  '[',
                                          'a', 'z', 'A', 0x7F, 0x80, 0xFF};

// One to four changes of the kinds that matter to a reader of fixed
// fields: bytes and 16-bit words set, bits flipped, the input cut or grown,
// a block copied elsewhere.
void mutate(Bytes& input, Random& random) {
  const size_t changes = 1 + random.below(4);
  for (size_t i = 0; i < changes; ++i) {
    switch (random.below(7)) {
      case 0:
        if (!input.empty())
          input[random.below(input.size())] ^= static_cast<unsigned char>(1u << random.below(8));
        break;
      case 1:
        if (!input.empty())
          input[random.below(input.size())] = interesting8[random.below(sizeof interesting8)];
        break;
      case 2:
        if (input.size() >= 2) {
          const size_t at = random.below(input.size() - 1);
          const auto v =
              static_cast<uint16_t>(interesting16[random.below(std::size(interesting16))]);
          input[at] = static_cast<unsigned char>(v & 0xFF);
          input[at + 1] = static_cast<unsigned char>(v >> 8);
        }
        break;
      case 3:
        input.resize(random.below(input.size() + 1));
        break;
      case 4:
        if (input.size() < max_input)
          input.insert(input.begin() + static_cast<long>(random.below(input.size() + 1)),
                       static_cast<unsigned char>(random.next()));
        break;
      case 5:
        if (!input.empty())
          input.erase(input.begin() + static_cast<long>(random.below(input.size())));
        break;
      case 6:
        if (input.size() >= 2) {
          const size_t length = 1 + random.below(input.size() / 2);
          const size_t from = random.below(input.size() - length + 1);
          const size_t to = random.below(input.size() - length + 1);
          std::memmove(input.data() + to, input.data() + from, length);
        }
        break;
    }
  }
  if (input.size() > max_input) input.resize(max_input);
}

void run_one(const Bytes& input) {
  current_size = input.size() < max_input ? input.size() : max_input;
  if (current_size > 0) std::memcpy(current, input.data(), current_size);
  LLVMFuzzerTestOneInput(current, current_size);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  long runs = 1000000;
  uint64_t seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0)
      seconds = std::atof(argv[i + 1]);
    else if (std::strcmp(argv[i], "--runs") == 0)
      runs = std::atol(argv[i + 1]);
    else if (std::strcmp(argv[i], "--seed") == 0)
      seed = std::strtoull(argv[i + 1], nullptr, 10);
  }

  const char* slash = std::strrchr(argv[0], '/');
  char start[2048];
  if (::getcwd(start, sizeof start) == nullptr) return 2;
  std::snprintf(crash_path, sizeof crash_path, "%s/%s-crash.bin", start,
                slash != nullptr ? slash + 1 : argv[0]);
  ::signal(SIGABRT, on_fatal_signal);
  ::signal(SIGSEGV, on_fatal_signal);
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(save_current_input);

  std::vector<Bytes> pool = fuzz_seeds();
  for (const Bytes& s : pool) run_one(s);
  const size_t seeds = pool.size();

  Random random{seed};
  const auto begin = std::chrono::steady_clock::now();
  long done = 0;
  double reported = 0;
  for (; done < runs; ++done) {
    if ((done & 63) == 0) {
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      if (elapsed >= seconds) break;
      // Each second the runs so far, as libFuzzer counts them, for
      // `make fuzz`'s progress line.
      if (elapsed >= reported + 1) {
        reported = elapsed;
        std::printf("#%ld runs\n", done);
        std::fflush(stdout);
      }
    }
    Bytes input = pool[random.below(pool.size())];
    mutate(input, random);
    run_one(input);
    // A few inputs kept to mutate further, so that changes add up.
    if (pool.size() < 64)
      pool.push_back(input);
    else
      pool[seeds + random.below(pool.size() - seeds)] = input;
  }
  std::printf("%s: %zu seeds and %ld mutations, no failure\n", argv[0], seeds, done);
  return 0;
}
