// `make install` and `make uninstall` in small: the build tree installed
// into a scratch DESTDIR holds both programs, both manual pages and ov5pro's
// bash completion where users and bash-completion look for them, and the
// uninstall takes away those and nothing else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace {

// Runs a program with DESTDIR set in its environment, and PATH first taking
// `path_before` where given; its exit status.
int run_with_destdir(std::vector<std::string> args, const std::string& destdir,
                     const std::string& path_before = "") {
  std::vector<std::string> environment = {"DESTDIR=" + destdir};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string variable = *e;
    if (variable.rfind("DESTDIR=", 0) == 0) continue;
    if (!path_before.empty() && variable.rfind("PATH=", 0) == 0)
      environment.push_back("PATH=" + path_before + ":" + variable.substr(5));
    else
      environment.push_back(variable);
  }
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

// The files `make install` puts under PREFIX.
const char* const installed_files[] = {"bin/ov5setup", "bin/ov5pro", "share/man/man1/ov5setup.1",
                                       "share/man/man1/ov5pro.1"};

int install_into(const std::string& destdir, const std::string& prefix) {
  return run_with_destdir({CMAKE_COMMAND_PATH, "--install", BUILD_TREE, "--prefix", prefix},
                          destdir);
}

int uninstall_from(const std::string& destdir, const std::string& prefix,
                   const std::string& path_before = "") {
  return run_with_destdir({"env", "CMAKE=" CMAKE_COMMAND_PATH, "sh",
                           OV5_SOURCE_DIR "/tools/uninstall.sh", BUILD_TREE, prefix},
                          destdir, path_before);
}

// An install into one DESTDIR, then a staged one into another, which writes
// the build tree's manifest over: the uninstall of the first still takes
// its files, and leaves the user's own beside them and the other stage.
TEST(Install, UninstallTakesWhatWasInstalledAndNothingElse) {
  TempDir work;
  const std::string first = (work.path() / "first").string();
  const std::string second = (work.path() / "second").string();
  ASSERT_EQ(install_into(first, "/usr/local"), 0);
  ASSERT_EQ(install_into(second, "/usr"), 0);
  const std::filesystem::path local = std::filesystem::path(first) / "usr/local";
  write_file(local / "bin/mine", {'#', '!'});
  for (const char* file : installed_files) ASSERT_TRUE(std::filesystem::exists(local / file));

  ASSERT_EQ(uninstall_from(first, "/usr/local"), 0);
  for (const char* file : installed_files) EXPECT_FALSE(std::filesystem::exists(local / file));
  EXPECT_TRUE(std::filesystem::exists(local / "bin/mine"));
  EXPECT_TRUE(std::filesystem::is_directory(local / "share/man/man1"));
  for (const char* file : installed_files)
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(second) / "usr" / file)) << file;
  // Nothing left to take: a second run changes nothing and succeeds.
  EXPECT_EQ(uninstall_from(first, "/usr/local"), 0);
}

// Without DESTDIR a file that a Debian package owns stays: `make uninstall
// PREFIX=/usr` beside the installed package leaves the package whole. The
// package database is a stand-in that claims ov5pro.
TEST(Install, UninstallLeavesWhatAPackageOwns) {
  TempDir work;
  const std::filesystem::path prefix = work.path() / "usr";
  ASSERT_EQ(install_into("", prefix.string()), 0);
  const std::filesystem::path bin = work.path() / "stand-ins";
  std::filesystem::create_directory(bin);
  const std::filesystem::path owned = prefix / "bin/ov5pro";
  {
    std::ofstream dpkg_query(bin / "dpkg-query");
    dpkg_query << "#!/bin/sh\n[ \"$2\" = '" << owned.string() << "' ] && echo 'ov5setup: '\"$2\"\n";
  }
  ::chmod((bin / "dpkg-query").c_str(), 0755);

  ASSERT_EQ(uninstall_from("", prefix.string(), bin.string()), 0);
  EXPECT_TRUE(std::filesystem::exists(owned));
  for (const char* file : installed_files)
    EXPECT_EQ(std::filesystem::exists(prefix / file), prefix / file == owned) << file;
}

}  // namespace
