// What every fuzz target of this directory provides: the libFuzzer entry
// point, and a few small inputs to start from. The same target builds as a
// libFuzzer binary with clang, or runs under fuzz_driver.cpp elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<unsigned char>;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The target's seed inputs.
std::vector<Bytes> fuzz_seeds();
