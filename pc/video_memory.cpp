// The two text video memories of the emulated PC, the monochrome adapter's at
// B000h and the colour adapter's at B800h, and the only memory it has.
// Every access is checked against the memory's size: a store outside is
// dropped and a load from outside reads 0xFF, as on a bus with nothing there.
#include <array>
#include <cstddef>

#include "pc/backend.h"
#include "pc/pc.h"

namespace pc {
namespace {

std::array<uint8_t, mono_memory_bytes> mono_memory;
std::array<uint8_t, color_memory_bytes> color_memory;

// The memory behind a segment, or none. Only offsets from the start of a
// video segment are mapped; a segment inside one (B800h + n) is not.
uint8_t* memory_of(uint16_t seg, uint32_t& size) {
  switch (seg) {
    case segment::mono:
      size = mono_memory.size();
      return mono_memory.data();
    case segment::color:
      size = color_memory.size();
      return color_memory.data();
    default:
      size = 0;
      return nullptr;
  }
}

// A power-on screen: spaces in light grey on black.
template <size_t N>
void blank(std::array<uint8_t, N>& memory) {
  for (size_t i = 0; i + 1 < N; i += 2) {
    memory[i] = ' ';
    memory[i + 1] = 0x07;
  }
}

}  // namespace

uint8_t peek(uint16_t seg, uint16_t offset) {
  uint32_t size = 0;
  const uint8_t* memory = memory_of(seg, size);
  if (memory == nullptr || offset >= size) return 0xFF;
  return memory[offset];
}

void poke(uint16_t seg, uint16_t offset, uint8_t value) {
  uint32_t size = 0;
  uint8_t* memory = memory_of(seg, size);
  if (memory == nullptr || offset >= size) return;
  memory[offset] = value;
}

uint8_t* memory_run(uint16_t seg, uint16_t offset, uint32_t length) {
  uint32_t size = 0;
  uint8_t* memory = memory_of(seg, size);
  if (memory == nullptr || length > size || offset > size - length) return nullptr;
  return memory + offset;
}

// A word store that would straddle the end of the memory keeps only its
// low byte, as the bus would.
void poke16(uint16_t seg, uint16_t offset, uint16_t value) {
  poke(seg, offset, static_cast<uint8_t>(value & 0xFF));
  if (offset != 0xFFFF)
    poke(seg, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

uint16_t screen_segment() {
  return backend().video_mode() == mono_video_mode ? segment::mono : segment::color;
}

uint8_t screen_char(int row, int column) {
  if (row < 0 || row >= screen_rows || column < 0 || column >= screen_columns) return 0xFF;
  return peek(screen_segment(), static_cast<uint16_t>((row * screen_columns + column) * 2));
}

uint8_t screen_attr(int row, int column) {
  if (row < 0 || row >= screen_rows || column < 0 || column >= screen_columns) return 0xFF;
  return peek(screen_segment(), static_cast<uint16_t>((row * screen_columns + column) * 2 + 1));
}

const uint8_t* screen_cells() {
  uint32_t size = 0;
  return memory_of(screen_segment(), size);  // both memories hold a whole page
}

namespace detail {
void reset_video_memory() {
  blank(mono_memory);
  blank(color_memory);
}
}  // namespace detail

}  // namespace pc
