// Seeds of the profile fuzz target: each version whole, cut and damaged, so
// that mutations start from files the reader takes far.
#include <cstring>

#include "fuzz_target.h"
#include "profile/profile.h"
#include "profile/reader.h"
#include "profile/writer.h"

namespace {

Bytes image_of(const Profile& p) {
  unsigned char bytes[profile_file_size];
  encode_profile(p, bytes);
  return Bytes(bytes, bytes + sizeof bytes);
}

Bytes tagged(Bytes bytes, const char* tag, size_t size) {
  std::memcpy(bytes.data(), tag, 7);
  bytes.resize(size);
  return bytes;
}

}  // namespace

std::vector<Bytes> fuzz_seeds() {
  const Bytes defaults = image_of(Profile{});

  // Every value at the edge of its check or beyond, and a monochrome set.
  Profile edges;
  edges.monitor_type = 1;
  edges.sound = 2;
  edges.pad_char = 0x012A;
  edges.money_sign = 157;
  edges.color_title = 128;
  edges.label_vertical_spacing = 3;
  edges.label_lines = 50;
  edges.page_width = 74;
  edges.report_left_margin = 80;
  edges.page_length = 66;
  edges.lines_per_page = 58;
  edges.report_top_margin = 20;
  edges.negative_brackets = {'<', 'x'};
  std::strcpy(edges.data_drive, "c:");
  std::memset(edges.startup_database, 'Q', sizeof edges.startup_database);
  std::strcpy(edges.modem_init, "ATZ   ");

  return {
      defaults,
      tagged(defaults, "OV 5.00", 213),
      tagged(image_of(edges), "OV 5.10", 463),
      image_of(edges),
      tagged(defaults, "OV 5.1A", 300),
      tagged(defaults, "OV 4.00", 467),
      Bytes(defaults.begin(), defaults.begin() + 10),
      Bytes{},
  };
}
