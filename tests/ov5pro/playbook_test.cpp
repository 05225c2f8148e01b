// The Ansible example of docs/examples/ansible run as its README says, with
// Debian's ansible-core, on installations that are local directories: a
// profile at the built-in defaults, one that holds the result already, one
// not there yet, and one whose directory is missing. Check mode writes
// nothing, the first run changes what differs, the second changes nothing,
// and the installation that cannot be written is reported failed each time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "package/run_command.h"
#include "support/temp_dir.h"

namespace {

const std::string ov5pro = shell_quoted(OV5PRO_BINARY);

// Each host's counts in the run's PLAY RECAP, as "changed=1 failed=0".
std::map<std::string, std::string> recap(const std::string& output) {
  std::map<std::string, std::string> counts;
  const size_t at = output.find("PLAY RECAP");
  if (at == std::string::npos) return counts;
  size_t start = output.find('\n', at) + 1;
  for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = output.substr(start, end - start);
    const size_t colon = line.find(" : ");
    if (colon == std::string::npos) continue;
    const std::string host = line.substr(0, line.find(' '));
    auto count = [&](const char* name) {
      const size_t p = line.find(name);
      return p == std::string::npos ? std::string("?") : line.substr(p, line.find(' ', p) - p);
    };
    counts[host] = count("changed=") + " " + count("failed=");
  }
  return counts;
}

struct Stamp {
  ino_t inode;
  struct timespec modified;
};

Stamp stamp(const std::filesystem::path& p) {
  struct stat info {};
  EXPECT_EQ(::stat(p.c_str(), &info), 0) << p;
  return {info.st_ino, info.st_mtim};
}

bool same(const Stamp& a, const Stamp& b) {
  return a.inode == b.inode && a.modified.tv_sec == b.modified.tv_sec &&
         a.modified.tv_nsec == b.modified.tv_nsec;
}

TEST(Playbook, TheExampleConvergesChecksWithoutWritingAndReportsAFailedInstallation) {
  if (!have_program("ansible-playbook"))
    GTEST_SKIP() << "ansible-playbook is not installed (Debian's ansible-core; make test "
                    "installs it)";
  TempDir work;
  const std::filesystem::path dir = work.path();
  const std::string settings = "sound=OFF date_format=DD-MM-YYYY";
  ASSERT_EQ(run_command(ov5pro + " new master.pro && " + ov5pro +
                        " set master.pro page_width=132 'color_input=LT CYAN ON BLUE'")
                .status,
            0);
  for (const char* host : {"defaults", "holds", "missing"})
    std::filesystem::create_directory(dir / host);
  ASSERT_EQ(run_command(ov5pro + " new defaults/OV5.PRO && " + ov5pro +
                        " copy master.pro holds/OV5.PRO " + settings)
                .status,
            0);
  std::string inventory = "[orvanta]\n";
  for (const char* host : {"defaults", "holds", "missing", "broken"})
    inventory += std::string(host) + " orvanta_dir=" + (dir / host).string() + "\n";
  inventory += "[orvanta:vars]\nansible_connection=local\nansible_python_interpreter=auto_silent\n";
  write_file(dir / "hosts.ini", std::vector<unsigned char>(inventory.begin(), inventory.end()));

  // Ansible's own files in the test's directory, and no configuration of
  // the user's.
  write_file(dir / "ansible.cfg", {});
  const std::string playbook =
      "ANSIBLE_HOME=" + shell_quoted((dir / "ansible").string()) +
      " ANSIBLE_LOCAL_TEMP=" + shell_quoted((dir / "ansible/tmp").string()) +
      " ANSIBLE_REMOTE_TEMP=" + shell_quoted((dir / "ansible/tmp").string()) +
      " ANSIBLE_CONFIG=" + shell_quoted((dir / "ansible.cfg").string()) +
      " ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 "
      "ansible-playbook -i hosts.ini " +
      shell_quoted(OV5_SOURCE_DIR "/docs/examples/ansible/playbook.yml") +
      " -e master=master.pro -e ov5pro=" + ov5pro + " -e '{\"settings\": [\"sound=OFF\", " +
      "\"date_format=DD-MM-YYYY\"]}'";
  const auto run = [&](const char* options, const char* what) {
    const CommandResult r = run_command(playbook + " " + options);
    const size_t at = r.output.find("PLAY RECAP");
    std::cout << what << ":\n" << r.output.substr(at == std::string::npos ? 0 : at) << "\n";
    return r;
  };
  const Stamp defaults = stamp(dir / "defaults/OV5.PRO");
  const Stamp holds = stamp(dir / "holds/OV5.PRO");

  CommandResult r = run("--check --diff", "check mode");
  EXPECT_EQ(r.status, 2) << r.output;  // a dry run tells a save that would fail
  EXPECT_EQ(recap(r.output),
            (std::map<std::string, std::string>{{"broken", "changed=0 failed=1"},
                                                {"defaults", "changed=1 failed=0"},
                                                {"holds", "changed=0 failed=0"},
                                                {"missing", "changed=1 failed=0"}}))
      << r.output;
  EXPECT_NE(r.output.find("\"sound=OFF  # was: ON\""), std::string::npos) << r.output;
  EXPECT_TRUE(same(stamp(dir / "defaults/OV5.PRO"), defaults));
  EXPECT_TRUE(same(stamp(dir / "holds/OV5.PRO"), holds));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing/OV5.PRO"));

  r = run("", "first run");
  EXPECT_EQ(r.status, 2) << r.output;  // a host failed
  const std::map<std::string, std::string> first = {{"broken", "changed=0 failed=1"},
                                                    {"defaults", "changed=1 failed=0"},
                                                    {"holds", "changed=0 failed=0"},
                                                    {"missing", "changed=1 failed=0"}};
  EXPECT_EQ(recap(r.output), first) << r.output;
  EXPECT_TRUE(same(stamp(dir / "holds/OV5.PRO"), holds));
  // Each now holds the master with the settings on top.
  for (const char* host : {"defaults", "holds", "missing"})
    EXPECT_EQ(run_command(ov5pro + " copy -n master.pro " + host + "/OV5.PRO " + settings).status,
              0)
        << host;

  const Stamp converged = stamp(dir / "defaults/OV5.PRO");
  r = run("", "second run");
  EXPECT_EQ(r.status, 2) << r.output;
  std::map<std::string, std::string> second = first;
  second["defaults"] = second["missing"] = "changed=0 failed=0";
  EXPECT_EQ(recap(r.output), second) << r.output;
  EXPECT_TRUE(same(stamp(dir / "defaults/OV5.PRO"), converged));
  EXPECT_TRUE(same(stamp(dir / "holds/OV5.PRO"), holds));
}

}  // namespace
