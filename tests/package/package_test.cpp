// The Debian package of the release tree, made as `make package` makes it,
// through lintian: no error, no warning, and none of the notes of a package
// that a distribution would send back (unhardened or unstripped binaries).
// Only where lintian and dpkg-dev are installed, as `make package` does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "run_command.h"

namespace {

TEST(Package, LintianReportsNothing) {
  if (!have_program("lintian") || !have_program("dpkg-shlibdeps"))
    GTEST_SKIP() << "lintian and dpkg-dev are not installed (make package installs them)";
  char pattern[] = "/tmp/ov5package-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path work = pattern;

  const CommandResult made =
      run_command(std::string("cd ") + shell_quoted(OV5_RELEASE_TREE) + " && " +
                  shell_quoted(CPACK_COMMAND_PATH) + " -G DEB -B " + shell_quoted(work.string()));
  ASSERT_EQ(made.status, 0) << made.output;
  std::filesystem::path deb;
  for (const auto& entry : std::filesystem::directory_iterator(work))
    if (entry.path().extension() == ".deb") deb = entry.path();
  ASSERT_FALSE(deb.empty()) << made.output;

  // Notes (I:) too, as the hardening and stripping checks are notes.
  const CommandResult lint = run_command(
      "lintian -I --fail-on error,warning --tag-display-limit 0 " + shell_quoted(deb.string()));
  EXPECT_EQ(lint.status, 0) << lint.output;
  size_t start = 0;
  for (size_t end; (end = lint.output.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = lint.output.substr(start, end - start);
    EXPECT_TRUE(line.rfind("E: ", 0) != 0 && line.rfind("W: ", 0) != 0 && line.rfind("I: ", 0) != 0)
        << line;
  }

  // What the package holds beyond `make install`.
  const CommandResult contents = run_command("dpkg-deb -c " + shell_quoted(deb.string()));
  for (const char* path :
       {"./usr/share/doc/ov5setup/copyright", "./usr/share/doc/ov5setup/changelog.gz",
        "./usr/share/man/man1/ov5setup.1.gz", "./usr/share/man/man1/ov5pro.1.gz",
        "./usr/share/bash-completion/completions/ov5pro"})
    EXPECT_NE(contents.output.find(path), std::string::npos) << path;
  std::filesystem::remove_all(work);
}

}  // namespace
