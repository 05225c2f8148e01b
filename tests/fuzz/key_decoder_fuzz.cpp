// Fuzz target of the terminal's key decoder: any bytes, cut into reads at
// any places and handed in at any times. Whatever they are, every key it
// hands out is one the backend acts on, never more than one key more than
// the bytes of a read, the bytes it keeps fit its buffer, and reads cut
// anywhere within the escape delay decode as the bytes in one read do.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz_target.h"
#include "terminal/input/terminal_input.h"

namespace {

using namespace pc::terminal;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "key decoder: %s\n", what);
  std::abort();
}

void check_and_take(const DecodedKeys& out, size_t bytes, std::vector<DecodedKey>& keys) {
  if (out.count > bytes + 1) broken("more keys than bytes");
  for (size_t i = 0; i < out.count; ++i) {
    const DecodedKey k = out.keys[i];
    switch (k.action) {
      case KeyAction::Bios:
        if (k.bios == 0) broken("an empty BIOS entry");
        break;
      case KeyAction::Refuse:
      case KeyAction::Interrupt:
      case KeyAction::Suspend:
      case KeyAction::Redraw:
      case KeyAction::CursorStyle:
        break;
      default:
        broken("a key the backend does not act on");
    }
    keys.push_back(k);
  }
}

void check_state(const KeyDecoder& d, int64_t now) {
  if (d.pending_length > KeyDecoder::max_pending) broken("pending beyond its buffer");
  const int64_t deadline = key_decoder_deadline(d);
  if ((d.pending_length == 0) != (deadline == no_key_deadline)) broken("deadline without bytes");
  if (deadline != no_key_deadline && deadline > now + d.escape_delay_us) broken("deadline late");
}

// The clock of a decoder that asks for the time itself: the time of the read.
int64_t clock_now = 0;
int64_t read_clock() {
  return clock_now;
}

bool same(const std::vector<DecodedKey>& a, const std::vector<DecodedKey>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].action != b[i].action || a[i].bios != b[i].bios || a[i].style != b[i].style)
      return false;
  return true;
}

}  // namespace

// The input: a control byte (the read's length less one in its low five
// bits, the gap before it in 5 ms steps in its high three), then the read's
// bytes; again and again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  struct Read {
    const char* bytes;
    size_t length;
    int64_t gap_us;
  };
  std::vector<Read> reads;
  std::vector<char> stream;
  for (size_t i = 0; i < size;) {
    const uint8_t control = data[i++];
    size_t length = (control & 0x1F) + 1u;
    if (length > size - i) length = size - i;
    reads.push_back(
        {reinterpret_cast<const char*>(data + i), length, int64_t{control >> 5} * 5000});
    stream.insert(stream.end(), data + i, data + i + length);
    i += length;
  }

  // At the times given: only the promises of every call; and a decoder
  // that reads the clock when it needs the time decodes the same.
  KeyDecoder timed = key_decoder_new(nullptr, default_escape_delay_ms);
  KeyDecoder clocked = key_decoder_new(nullptr, default_escape_delay_ms);
  int64_t now = 1000000;
  std::vector<DecodedKey> keys, clocked_keys;
  DecodedKeys out;
  for (const Read& r : reads) {
    now += r.gap_us;
    if (now >= key_decoder_deadline(timed)) {
      key_decoder_expire(timed, now, out);
      check_and_take(out, 0, keys);
      key_decoder_expire(clocked, now, out);
      check_and_take(out, 0, clocked_keys);
    }
    key_decoder_feed(timed, r.bytes, r.length, now, out);
    check_and_take(out, r.length, keys);
    check_state(timed, now);
    clock_now = now;
    key_decoder_feed_by_clock(clocked, r.bytes, r.length, read_clock, out);
    check_and_take(out, r.length, clocked_keys);
    if (key_decoder_deadline(clocked) != key_decoder_deadline(timed))
      broken("a decoder that reads the clock waits otherwise");
  }
  if (!same(keys, clocked_keys)) broken("a decoder that reads the clock decodes otherwise");

  // All at one time: the same keys as one read.
  KeyDecoder cut = key_decoder_new(nullptr, default_escape_delay_ms);
  std::vector<DecodedKey> cut_keys;
  for (const Read& r : reads) {
    key_decoder_feed(cut, r.bytes, r.length, now, out);
    check_and_take(out, r.length, cut_keys);
  }
  key_decoder_expire(cut, no_key_deadline - 1, out);
  check_and_take(out, 0, cut_keys);

  KeyDecoder whole = key_decoder_new(nullptr, default_escape_delay_ms);
  std::vector<DecodedKey> whole_keys;
  for (size_t i = 0; i < stream.size(); i += key_read_size) {
    const size_t length = stream.size() - i < key_read_size ? stream.size() - i : key_read_size;
    key_decoder_feed(whole, stream.data() + i, length, now, out);
    check_and_take(out, length, whole_keys);
  }
  key_decoder_expire(whole, no_key_deadline - 1, out);
  check_and_take(out, 0, whole_keys);
  if (!same(cut_keys, whole_keys)) broken("a cut read decodes otherwise");
  return 0;
}
