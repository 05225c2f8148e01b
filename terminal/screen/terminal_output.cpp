// The output buffer: one write per update, padding through terminfo, and
// adjacent renditions merged into one SGR.
#include "terminal/screen/terminal_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "terminal/terminfo/terminal_terminfo.h"

namespace pc::terminal::render {

Output out;

void output_start(int fd, bool padding) {
  out.length = 0;
  out.sgr_start = SIZE_MAX;
  out.fd = fd;
  out.padding = padding;
}

namespace {

// A descriptor left non-blocking by another program: the terminal is only
// slow, and the shadow copy counts on the whole update. False when the
// wait fails.
[[gnu::cold]] bool wait_writable() {
  pollfd ready{out.fd, POLLOUT, 0};
  return poll(&ready, 1, -1) >= 0 || errno == EINTR;
}

// A write that wrote nothing: whether to write again. Rare, and out of
// line, its wait's frame too, so that the lines every update's write runs
// hold only the write.
[[gnu::cold, gnu::noinline]] bool write_again(ssize_t written) {
  if (written < 0 && errno == EINTR) return true;
  if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return wait_writable();
  return false;  // the terminal is gone; the input side notices
}

}  // namespace

void flush() {
  size_t done = 0;
  while (done < out.length) {
    const ssize_t written = write(out.fd, out.bytes + done, out.length - done);
    if (written > 0) [[likely]]
      done += static_cast<size_t>(written);
    else if (!write_again(written))
      break;
  }
  out.length = 0;
  out.sgr_start = SIZE_MAX;
}

namespace {

int append_char(int c) {
  const char byte = static_cast<char>(c);
  append(&byte, 1);
  return c;
}

bool padded(const char* s) {
  return out.padding && has_padding(s);
}

}  // namespace

bool is_plain_sgr(const char* s, size_t length) {
  if (length < 3 || s[0] != '\x1b' || s[1] != '[' || s[length - 1] != 'm') return false;
  for (size_t i = 2; i + 1 < length; ++i)
    if ((s[i] < '0' || s[i] > '9') && s[i] != ';') return false;
  return true;
}

void put(const char* s) {
  if (s == nullptr) return;
  if (padded(s)) {
    terminfo_put_padded(s, append_char);
    out.sgr_start = SIZE_MAX;
    return;
  }
  append(s, text_length(s));
}

void put_sgr(const char* s) {
  if (s == nullptr) return;
  const size_t length = text_length(s);
  if (padded(s)) {
    put(s);
    return;
  }
  if (out.sgr_start != SIZE_MAX && is_plain_sgr(s, length) &&
      out.length + length <= Output::capacity) {
    out.bytes[out.length - 1] = ';';  // the first one's final m
    copy_bytes(out.bytes + out.length, s + 2, length - 2);
    out.length += length - 2;
    return;  // sgr_start stays: the merged sequence still ends the buffer
  }
  append(s, length);
  // A capability that ends in a plain SGR (sgr0 is often "ESC ( B ESC [ m")
  // can take the next one's parameters.
  size_t last_escape = length;
  while (last_escape > 0 && s[last_escape - 1] != '\x1b') --last_escape;
  if (last_escape > 0 && is_plain_sgr(s + last_escape - 1, length - last_escape + 1))
    out.sgr_start = out.length - (length - last_escape + 1);
}

}  // namespace pc::terminal::render
