// Runs the built ov5pro with its standard streams in temporary files (or
// a pipe for standard input), and reads back what it wrote.
#include "ov5pro_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

namespace {

std::string contents_of(int fd) {
  std::string text;
  ::lseek(fd, 0, SEEK_SET);
  char chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<size_t>(n));
  return text;
}

int scratch_file() {
  char name[] = "/tmp/ov5pro-stream-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd >= 0) ::unlink(name);
  return fd;
}

// The program is opened before any test runs, while the test may still be
// root: after a drop to another user its path may lead through a directory
// only root may enter (a clone in a home of mode 0700), but an open file
// runs all the same.
const int binary = ::open(OV5PRO_BINARY, O_PATH | O_CLOEXEC);

}  // namespace

Outcome ov5pro(const std::vector<std::string>& args, const RunInput& input) {
  Outcome run;
  const int out = scratch_file();
  const int err = scratch_file();
  int in = -1;
  int pipe_ends[2] = {-1, -1};
  if (input.as_pipe) {
    // Small inputs only: the whole text waits in the pipe's buffer.
    if (::pipe(pipe_ends) != 0 || input.bytes.size() > 60000 ||
        ::write(pipe_ends[1], input.bytes.data(), input.bytes.size()) !=
            static_cast<ssize_t>(input.bytes.size())) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return run;
    }
    ::close(pipe_ends[1]);
    in = pipe_ends[0];
  } else {
    in = scratch_file();
    if (in >= 0 && (::write(in, input.bytes.data(), input.bytes.size()) !=
                        static_cast<ssize_t>(input.bytes.size()) ||
                    ::lseek(in, 0, SEEK_SET) != 0))
      in = -1;
  }
  if (out < 0 || err < 0 || in < 0) {
    ADD_FAILURE() << "scratch files: " << std::strerror(errno);
    return run;
  }

  std::vector<std::string> storage = {OV5PRO_BINARY};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  if (binary < 0) {
    ADD_FAILURE() << "cannot open " << OV5PRO_BINARY;
    return run;
  }
  int gone[2] = {-1, -1};
  if (input.out_reader_gone && ::pipe(gone) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return run;
  }
  if (gone[0] >= 0) ::close(gone[0]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in, 0);
    std::signal(SIGPIPE, input.sigpipe_ignored ? SIG_IGN : SIG_DFL);
    if (input.out_closed) {
      ::close(1);
    } else if (input.out_reader_gone) {
      ::dup2(gone[1], 1);
    } else if (input.out != nullptr) {
      const int file = ::open(input.out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (file < 0) ::_exit(126);
      ::dup2(file, 1);
    } else {
      ::dup2(out, 1);
    }
    ::dup2(err, 2);
    ::fexecve(binary, argv.data(), environ);
    ::_exit(127);
  }
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
  } else {
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  if (gone[1] >= 0) ::close(gone[1]);
  run.out = contents_of(out);
  run.err = contents_of(err);
  ::close(out);
  ::close(err);
  ::close(in);
  return run;
}
