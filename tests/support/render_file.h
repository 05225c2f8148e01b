// The renderer's terminal as a memory file, for tests that read back what
// the renderer wrote: the terminfo description of one type loaded over it,
// in the locale asked for, and the bytes written since the last look.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "terminal/terminfo/terminal_terminfo.h"

class RenderFile {
 public:
  RenderFile(const char* type, const char* locale) {
    std::setlocale(LC_ALL, locale);
    fd_ = memfd_create("render", 0);
    if (fd_ < 0 || !pc::terminal::terminfo_load(type, fd_)) std::abort();
  }
  ~RenderFile() {
    pc::terminal::terminfo_unload();
    close(fd_);
  }
  RenderFile(const RenderFile&) = delete;
  RenderFile& operator=(const RenderFile&) = delete;

  int fd() const { return fd_; }

  // What the renderer wrote since the last call.
  std::string take() {
    const off_t end = lseek(fd_, 0, SEEK_END);
    std::string bytes(static_cast<size_t>(end - taken_), '\0');
    if (pread(fd_, bytes.data(), bytes.size(), taken_) != static_cast<ssize_t>(bytes.size()))
      std::abort();
    taken_ = end;
    return bytes;
  }

 private:
  int fd_ = -1;
  off_t taken_ = 0;
};
