/* The floor of the terminal benchmark: the least a program can do for a key
 * and still answer it as ov5setup did. It writes ov5setup's first frame,
 * then for every read from the terminal writes, in one call, exactly the
 * bytes ov5setup wrote for the key in that place of the workload, and ends
 * after the last. It has no screen, no decoder and no state but a position in
 * the recording, so what it costs is the kernel's part of a key: the sleep,
 * the wake-up, the read and the write. With --ppoll it waits as ov5setup
 * waits, in ppoll with the signals it handles let in only there, and then
 * reads: the price of that wait beside the bare blocking read. With
 * --touch LINES PAGES it also reads, for every key, LINES cache lines spread
 * over PAGES pages of memory of its own: the price of a working set of that
 * size fetched again after each sleep.
 *
 * The recording (written by the benchmark): one record for the first frame
 * and one for each key, each a 4-byte length in the machine's byte order
 * followed by that many bytes. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

static volatile sig_atomic_t arrived;

static void on_signal(int signal_number) {
  arrived = signal_number;
}

/* The whole recording, read once before the first frame. */
static char* load(const char* path, size_t* size) {
  const int fd = open(path, O_RDONLY);
  struct stat about;
  if (fd < 0 || fstat(fd, &about) != 0) return NULL;
  char* bytes = malloc((size_t)about.st_size + 1);
  size_t done = 0;
  while (bytes != NULL && done < (size_t)about.st_size) {
    const ssize_t got = read(fd, bytes + done, (size_t)about.st_size - done);
    if (got <= 0) {
      free(bytes);
      bytes = NULL;
    } else {
      done += (size_t)got;
    }
  }
  close(fd);
  *size = done;
  return bytes;
}

/* The next record, or 0 when there is none. */
static int next_record(const char* bytes, size_t size, size_t* at, const char** record,
                       uint32_t* length) {
  if (*at + sizeof *length > size) return 0;
  memcpy(length, bytes + *at, sizeof *length);
  *at += sizeof *length;
  if (*length > size - *at) return 0;
  *record = bytes + *at;
  *at += *length;
  return 1;
}

/* One write of the whole answer, as ov5setup makes it. */
static void answer(const char* record, uint32_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t written = write(STDOUT_FILENO, record + done, length - done);
    if (written > 0)
      done += (size_t)written;
    else if (written < 0 && errno == EINTR)
      continue;
    else
      exit(1);
  }
}

/* Waits for the next key and reads it: 0 when the terminal is gone or a
 * signal asks to end. A resize or a continue is waited through. */
static int read_key(int with_ppoll, const sigset_t* wait_mask) {
  for (;;) {
    if (with_ppoll) {
      struct pollfd input = {STDIN_FILENO, POLLIN, 0};
      if (ppoll(&input, 1, NULL, wait_mask) < 0) {
        if (errno == EINTR && (arrived == SIGWINCH || arrived == SIGCONT)) continue;
        return 0;
      }
    }
    char key[64];
    const ssize_t got = read(STDIN_FILENO, key, sizeof key);
    // A device control string is no key but the terminal's answer to the
    // first frame's question about its cursor: ov5setup writes nothing for
    // it, and neither does the floor.
    if (got >= 2 && key[0] == '\x1b' && key[1] == 'P') continue;
    if (got > 0) return 1;
    if (got == 0 || errno != EINTR) return 0;
  }
}

/* The working set a key touches: `lines` lines over `pages` pages. */
static unsigned char* touched;
static long touch_lines, touch_pages;
volatile unsigned touched_sum; /* so that the reads are made */

static void touch(void) {
  if (touched == NULL) return;
  const long per_page = (touch_lines + touch_pages - 1) / touch_pages;
  long left = touch_lines;
  unsigned total = 0;
  for (long page = 0; page < touch_pages && left > 0; ++page)
    for (long line = 0; line < per_page && left > 0; ++line, --left)
      total += touched[page * 4096 + line * 64];
  touched_sum = total;
}

int main(int argc, char** argv) {
  int with_ppoll = 0;
  int first = 1;
  if (argc > first && strcmp(argv[first], "--ppoll") == 0) {
    with_ppoll = 1;
    ++first;
  }
  if (argc > first + 2 && strcmp(argv[first], "--touch") == 0) {
    touch_lines = strtol(argv[first + 1], NULL, 10);
    touch_pages = strtol(argv[first + 2], NULL, 10);
    first += 3;
    if (touch_lines <= 0 || touch_pages <= 0 || touch_pages > 4096 ||
        touch_lines > touch_pages * 64) {
      fputs("bench_floor: --touch takes 1 to 64 lines a page, 1 to 4096 pages\n", stderr);
      return 2;
    }
    touched = malloc((size_t)touch_pages * 4096);
    if (touched == NULL) {
      perror("bench_floor");
      return 1;
    }
    memset(touched, 1, (size_t)touch_pages * 4096);
  }
  if (argc != first + 1) {
    fputs("usage: bench_floor [--ppoll] [--touch LINES PAGES] RECORDING\n", stderr);
    return 2;
  }
  size_t size = 0;
  char* bytes = load(argv[first], &size);
  if (bytes == NULL) {
    perror(argv[first]);
    return 1;
  }

  /* The terminal's modes as ov5setup sets them: every byte as it comes, no
   * echo, no signals from the keyboard, output as sent. */
  struct termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) == 0) {
    modes.c_iflag &= ~(tcflag_t)(IXON | IXOFF | BRKINT | PARMRK | ICRNL | INLCR | IGNCR | ISTRIP);
    modes.c_oflag &= ~(tcflag_t)OPOST;
    modes.c_lflag &= ~(tcflag_t)(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
  }

  /* The same signals as ov5setup's, blocked but while it waits. */
  sigset_t wait_mask;
  sigemptyset(&wait_mask);
  if (with_ppoll) {
    static const int handled[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
    sigset_t blocked;
    sigemptyset(&blocked);
    for (size_t i = 0; i < sizeof handled / sizeof handled[0]; ++i) sigaddset(&blocked, handled[i]);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    action.sa_mask = blocked;
    for (size_t i = 0; i < sizeof handled / sizeof handled[0]; ++i)
      sigaction(handled[i], &action, NULL);
    sigprocmask(SIG_BLOCK, &blocked, &wait_mask);
    for (size_t i = 0; i < sizeof handled / sizeof handled[0]; ++i)
      sigdelset(&wait_mask, handled[i]);
  }

  size_t at = 0;
  const char* record = NULL;
  uint32_t length = 0;
  if (!next_record(bytes, size, &at, &record, &length)) return 1;
  answer(record, length);
  while (next_record(bytes, size, &at, &record, &length)) {
    if (!read_key(with_ppoll, &wait_mask)) return 0;
    touch();
    if (length > 0) answer(record, length);
  }
  return 0;
}
