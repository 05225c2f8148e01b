// Seeds of the key decoder fuzz target: the common key forms, Alt keys,
// UTF-8 whole, cut and malformed, sequences that are no key and the
// terminal's answer with the cursor style, each read cut somewhere and some
// after a pause.
#include <cstring>

#include "fuzz_target.h"

namespace {

// One read of `bytes` after a gap of `gap` steps of 5 ms.
void read(Bytes& input, const char* bytes, unsigned gap) {
  const size_t length = std::strlen(bytes);
  input.push_back(static_cast<unsigned char>(gap << 5 | (length - 1)));
  input.insert(input.end(), bytes, bytes + length);
}

}  // namespace

std::vector<Bytes> fuzz_seeds() {
  std::vector<Bytes> seeds;
  Bytes keys;
  for (const char* k : {"\x1b[A", "\x1bOB", "\x1b[1;5H", "\x1b[21~", "\x1b[[A", "\x1b[7^", "\x1bOp",
                        "\x1b[Z", "a:\r\t\x7f"})
    read(keys, k, 0);
  seeds.push_back(keys);

  Bytes alt;
  read(alt, "\x1by", 0);
  read(alt, "\x1b", 0);
  read(alt, "x", 4);  // within the delay
  read(alt, "\x1b", 0);
  read(alt, "x", 6);  // after it
  read(alt, "\x1b\x1b[A\x1b", 7);
  seeds.push_back(alt);

  Bytes text;
  read(text, "\xc3\xa9\xe2\x96", 0);
  read(text,
       "\x91\xc3"
       "a\xff\x80\xf0\x9f\x98\x80",
       1);
  read(text, "\xed\xa0\x80\xe0\x80", 6);
  seeds.push_back(text);

  Bytes unknown;
  read(unknown, "\x1b[?1;2c\x1b[200~x\x1b[201~", 0);
  read(unknown, "\x1b[1;;;;;;;;;;;;;;;;;;;;;;;;;", 0);
  read(unknown, ";;;;;;;;5A\x1b[1\x1b[", 2);
  read(unknown, "1;5", 7);
  seeds.push_back(unknown);

  Bytes replies;  // the cursor style's answer, whole, cut, refused, and Alt-P
  read(replies, "\x1bP1$r5 q\x1b\\\x1bP1$", 0);
  read(replies, "r2 q\x1b", 1);
  read(replies, "\\\x1bP0$r\x1b\\\x1bPx\x1bP", 2);
  read(replies, "1", 7);
  seeds.push_back(replies);
  return seeds;
}
