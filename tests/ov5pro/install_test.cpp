// `make install` in small: the build tree installed into a scratch DESTDIR
// holds both programs, both manual pages and ov5pro's bash completion where
// users and bash-completion look for them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace {

// Runs a program with DESTDIR set in its environment; its exit status.
int run_with_destdir(std::vector<std::string> args, const std::string& destdir) {
  std::vector<std::string> environment = {"DESTDIR=" + destdir};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("DESTDIR=", 0) != 0) environment.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool executable(const std::filesystem::path& p) {
  struct stat info {};
  return ::stat(p.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXOTH) != 0;
}

TEST(Install, IntoADestdirHoldsBothProgramsBothManualPagesAndTheCompletion) {
  TempDir destdir;
  ASSERT_EQ(run_with_destdir({CMAKE_COMMAND_PATH, "--install", BUILD_TREE, "--prefix", "/usr"},
                             destdir.path().string()),
            0);
  const std::filesystem::path usr = destdir.path() / "usr";
  EXPECT_TRUE(executable(usr / "bin/ov5setup"));
  EXPECT_TRUE(executable(usr / "bin/ov5pro"));
  for (const char* page : {"share/man/man1/ov5setup.1", "share/man/man1/ov5pro.1"}) {
    const std::vector<unsigned char> text = read_file(usr / page);
    const std::string start(text.begin(), text.begin() + std::min<size_t>(text.size(), 200));
    EXPECT_NE(start.find("\n.TH "), std::string::npos) << page;
  }
  const std::vector<unsigned char> completion =
      read_file(usr / "share/bash-completion/completions/ov5pro");
  EXPECT_NE(
      std::string(completion.begin(), completion.end()).find("\ncomplete -F _ov5pro ov5pro\n"),
      std::string::npos);
  // The installed tool runs from where it was put.
  EXPECT_EQ(run_with_destdir({(usr / "bin/ov5pro").string(), "--version"}, ""), 0);
}

}  // namespace
