// tools/install-deps.sh as a user who is not root meets it: the command it
// prints, pasted into a shell, installs the missing packages, with sudo
// where the machine has it. dpkg-query, apt-get and sudo are stand-ins on a
// PATH of the test's own: apt-get writes down each run and whether it ran
// under sudo, and nothing is installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_command.h"
#include "support/temp_dir.h"

namespace {

// Who runs the script where the test is root: an ordinary user, as a user
// without root meets it.
constexpr int ordinary_user = 65534;

void write_program(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << "#!/bin/sh\n" << text;
  ::chmod(path.c_str(), 0755);
}

// A PATH of stand-ins, the script and the record of apt-get's runs in a
// directory that every user may read; `installed` are the packages the
// stand-in dpkg-query reports installed.
class Machine {
 public:
  Machine(bool with_sudo, const std::string& installed) {
    ::chmod(dir_.path().c_str(), 0755);
    bin_ = dir_.path() / "bin";
    std::filesystem::create_directory(bin_);
    for (const char* tool : {"grep", "id"}) {
      std::string found = run_command(std::string("command -v ") + tool).output;
      found.erase(found.find_last_not_of('\n') + 1);
      std::filesystem::create_symlink(found, bin_ / tool);
    }
    // Asked about each package once, it writes them down in the order asked.
    write_program(bin_ / "dpkg-query", "for p; do :; done\necho \"$p\" >> " +
                                           shell_quoted(asked_path().string()) + "\ncase ' " +
                                           installed +
                                           " ' in *\" $p \"*) printf 'install ok installed' ;; "
                                           "*) exit 1 ;; esac\n");
    write_program(bin_ / "apt-get", "echo \"${UNDER_SUDO:-alone}: apt-get $*\" >> " +
                                        shell_quoted(log().string()) + "\n");
    if (with_sudo) write_program(bin_ / "sudo", "UNDER_SUDO=sudo exec \"$@\"\n");
    for (const std::filesystem::path& record : {log(), asked_path()}) {
      std::ofstream(record).flush();
      ::chmod(record.c_str(), 0666);
    }
    std::filesystem::copy_file(OV5_SOURCE_DIR "/tools/install-deps.sh",
                               dir_.path() / "install-deps.sh");
    ::chmod((dir_.path() / "install-deps.sh").c_str(), 0644);
  }

  // A shell command as `user` (-1: as the test is), on the stand-ins' PATH.
  std::string as(int user, const std::string& command) const {
    const std::string drop = user < 0 ? ""
                                      : "setpriv --reuid=" + std::to_string(user) +
                                            " --regid=" + std::to_string(user) + " --clear-groups ";
    return drop + "env PATH=" + shell_quoted(bin_.string()) + " /bin/sh -c " +
           shell_quoted(command);
  }

  std::string script(const std::string& groups) const {
    return "/bin/sh " + shell_quoted((dir_.path() / "install-deps.sh").string()) + " " + groups;
  }

  std::filesystem::path log() const { return dir_.path() / "apt-get.log"; }
  std::filesystem::path asked_path() const { return dir_.path() / "asked"; }

  static std::string text_of(const std::filesystem::path& path) {
    const std::vector<unsigned char> bytes = read_file(path);
    return {bytes.begin(), bytes.end()};
  }

  std::string runs() const { return text_of(log()); }

  // The packages asked about that the stand-in did not report installed, in
  // the order asked: what the command must install.
  std::string missing(const std::string& installed) const {
    std::string words;
    for (const std::string& p : lines_of(text_of(asked_path())))
      if ((" " + installed + " ").find(" " + p + " ") == std::string::npos)
        words += (words.empty() ? "" : " ") + p;
    return words;
  }

 private:
  TempDir dir_;
  std::filesystem::path bin_;
};

TEST(InstallDeps, TheCommandGivenToAUserWithoutRootWorksAsPasted) {
  const bool root = ::geteuid() == 0;
  const int user = root ? ordinary_user : -1;
  const struct {
    bool sudo;
    const char* groups;
    const char* installed;
    const char* among;  // one package the groups need
  } cases[] = {
      {true, "build", "", "libncurses-dev"},
      {true, "build test package bench", "", "lintian"},
      {true, "build", "cmake libacl1-dev", "g++"},
      {false, "build", "", "libncurses-dev"},
      {false, "build test package bench", "", "valgrind"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sudo ? "with sudo: " : "without sudo: ") + c.groups);
    const Machine machine(c.sudo, c.installed);
    const CommandResult told = run_command(machine.as(user, machine.script(c.groups)));
    EXPECT_EQ(told.status, 1) << told.output;
    EXPECT_EQ(machine.runs(), "") << "nothing runs before the user says so";
    const std::string missing = machine.missing(c.installed);
    EXPECT_NE((" " + missing + " ").find(std::string(" ") + c.among + " "), std::string::npos);
    for (const char* left_out : {"cmake", "libacl1-dev"})
      EXPECT_EQ(std::string(c.installed).find(left_out) != std::string::npos,
                (" " + missing + " ").find(std::string(" ") + left_out + " ") == std::string::npos)
          << missing;

    // The command is the lines set in by two spaces, after what to do with it.
    std::string pasted;
    const std::vector<std::string> lines = lines_of(told.output);
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), 80u) << line;
      if (line.rfind("  ", 0) == 0) pasted += line + "\n";
    }
    ASSERT_GE(lines.size(), 3u) << told.output;
    EXPECT_EQ(lines[1], c.sudo ? "Run this:" : "Run this as root:") << told.output;

    // Pasted by the same user with sudo, by root without it.
    const CommandResult ran = run_command(machine.as(c.sudo ? user : -1, pasted));
    EXPECT_EQ(ran.status, 0) << ran.output;
    const std::string how = c.sudo ? "sudo: " : "alone: ";
    EXPECT_EQ(machine.runs(), how + "apt-get update\n" + how +
                                  "apt-get install -y --no-install-recommends " + missing + "\n")
        << pasted;
  }
}

// Root is not sent anywhere: apt-get runs at once, and only for what is
// missing; with nothing missing nothing runs at all.
TEST(InstallDeps, RootInstallsWhatIsMissingAtOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "the installer's own path is root's";
  {
    const Machine machine(true, "cmake");
    const CommandResult r = run_command(machine.as(-1, machine.script("build")));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(machine.runs(),
              "alone: apt-get update -q\nalone: apt-get install -q -y --no-install-recommends " +
                  machine.missing("cmake") + "\n");
    EXPECT_EQ(machine.runs().find(" cmake"), std::string::npos);
  }
  // Everything there: asked about every package, and reporting each installed.
  std::string everything;
  {
    const Machine asked(true, "");
    run_command(asked.as(-1, asked.script("build")));
    everything = asked.missing("");
  }
  const Machine machine(true, everything);
  const CommandResult r = run_command(machine.as(-1, machine.script("build")));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(machine.runs(), "");
}

}  // namespace
