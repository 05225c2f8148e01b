// Two byte images compared offset by offset, with a readable list of the
// differences: a failure shows "offset 197: 70 vs 18", not 467 bytes.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

inline std::string byte_differences(const std::vector<unsigned char>& got,
                                    const std::vector<unsigned char>& want) {
  std::string out;
  if (got.size() != want.size())
    out += "size " + std::to_string(got.size()) + " vs " + std::to_string(want.size()) + "\n";
  for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
    if (got[i] != want[i])
      out += "offset " + std::to_string(i) + ": " + std::to_string(got[i]) + " vs " +
             std::to_string(want[i]) + "\n";
  return out;
}

#define EXPECT_SAME_BYTES(got, want) EXPECT_EQ(byte_differences(got, want), "")
