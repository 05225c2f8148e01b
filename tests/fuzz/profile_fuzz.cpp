// Fuzz target of the profile reader: any bytes as "OV5.PRO", loaded by the
// file format alone. Whatever they are, the reader must not crash, must leave
// every field within what its checks promise and every text terminated, and
// a profile it saved must load back as the same profile.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_target.h"
#include "profile/profile.h"
#include "profile/reader.h"
#include "profile/writer.h"

namespace {

// A reader's promise is loose on purpose: a field the file never reached
// keeps its built-in default, and the cross-field rules only hold between
// fields read together, so each field is held to its own row alone.
bool within_promise(const ProfileRow& row, int16_t value) {
  switch (row.check) {
    case ItemCheck::Range:
    case ItemCheck::MonitorType:
      return (value >= row.low && value <= row.high) || value == row.fallback;
    case ItemCheck::PadChar:
      return value > 0 && value < 256 && std::strchr(pad_characters, value) != nullptr;
    case ItemCheck::MoneySign:
      return value == '$' || value == 156 || value == 157;
    case ItemCheck::OpeningBracket:
      return value == '(' || value == '<' || value == '[';
    case ItemCheck::ClosingBracket:
      return value == ')' || value == '>' || value == ']';
    case ItemCheck::CappedRange:
    case ItemCheck::MarginRange:
    case ItemCheck::TopMargin:
      // Their replacements come from fields that are 0 or more.
      return value >= 0 && value <= row.high;
    default:
      return true;
  }
}

void fail(const char* what, const ProfileRow* row = nullptr) {
  std::fprintf(stderr, "profile fuzz: %s%s%s\n", what, row != nullptr ? ": " : "",
               row != nullptr ? row->field : "");
  std::abort();
}

void check_fields() {
  for (const ProfileRow& row : profile_rows) {
    if (row.number && !within_promise(row, row.number(profile)))
      fail("value outside its row's promise", &row);
    if (row.text && std::memchr(row.text(profile), 0, row.size) == nullptr)
      fail("text without its zero byte", &row);
  }
  const char* drive = profile.data_drive;
  const bool drive_ok =
      drive[0] == 0 || (drive[0] >= 'A' && drive[0] <= 'Z') || std::strcmp(drive, "  ") == 0;
  if (!drive_ok) fail("data_drive neither empty nor a letter");
  if (profile.monitor_type == 1 && profile.border_type != 0) fail("monochrome with a border");
}

Bytes image() {
  unsigned char bytes[profile_file_size];
  encode_profile(profile, bytes);
  return Bytes(bytes, bytes + sizeof bytes);
}

void write_profile_bytes(const uint8_t* data, size_t size) {
  const int fd = ::open(profile_file_name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail("cannot write the input");
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) fail("cannot write the input");
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

// The file format's own start-up read: no screen, no key wait.
int16_t load_fresh() {
  return read_start_profile() == ProfileLoad::Read ? 0 : -1;
}

// Every input is loaded in a directory of its own, in memory when the
// machine has a tmpfs so that the saves' flushes cost nothing. The fuzzer's
// own directory is current again between inputs, for its relative paths.
class WorkDirectory {
 public:
  WorkDirectory() {
    if (path[0] == 0) make();
    outside_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (outside_ < 0 || ::chdir(path) != 0) fail("no working directory");
  }
  ~WorkDirectory() {
    if (::fchdir(outside_) != 0) fail("cannot go back to the fuzzer's directory");
    ::close(outside_);
  }
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;

 private:
  // Plain characters, as the exit handler runs after static objects are gone.
  static inline char path[4096] = "";

  static void make() {
    const char* base = std::getenv("TMPDIR");
    const char* parent = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                         : base != nullptr               ? base
                                                         : "/tmp";
    std::snprintf(path, sizeof path, "%s/ov5-profile-fuzz-XXXXXX", parent);
    if (::mkdtemp(path) == nullptr) fail("no working directory");
    std::atexit(remove_work);
  }

  // Between inputs the directory holds nothing but the profile.
  static void remove_work() {
    char file[sizeof path + sizeof profile_file_name + 1];
    std::snprintf(file, sizeof file, "%s/%s", path, profile_file_name);
    ::unlink(file);
    ::rmdir(path);
  }

  int outside_ = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const WorkDirectory here;
  write_profile_bytes(data, size);
  profile = Profile{};
  const int16_t first = load_fresh();
  check_fields();
  const Bytes loaded = image();

  // What was saved loads without failure; when the input itself was read
  // whole, it comes back exactly as loaded.
  if (save_profile() != 0) fail(save_error());
  profile = Profile{};
  if (load_fresh() != 0) fail("a saved profile does not load");
  check_fields();
  const Bytes reloaded = image();
  if (first == 0 && reloaded != loaded) fail("a loaded profile changed on its way through a save");

  // And once saved, a profile is a fixed point of loading.
  if (save_profile() != 0) fail(save_error());
  profile = Profile{};
  if (load_fresh() != 0) fail("a saved profile does not load");
  if (image() != reloaded) fail("a saved profile is not a fixed point of loading");
  return 0;
}
