// The two text video memories of the emulated PC, the monochrome adapter's at
// B000h and the colour adapter's at B800h, and the only memory it has.
// Every access is checked against the memory's size: a store outside is
// dropped and a load from outside reads 0xFF, as on a bus with nothing there.
#include <algorithm>
#include <array>
#include <cstddef>

#include "pc/backend.h"
#include "pc/pc.h"

namespace pc {
namespace {

std::array<uint8_t, mono_memory_bytes> mono_memory;
std::array<uint8_t, color_memory_bytes> color_memory;

// The rows of each memory's page on display stored into since the backend
// last asked, bit r for row r: what it must compare again.
constexpr uint32_t page_bytes = screen_rows * screen_columns * 2;
constexpr uint32_t row_bytes = screen_columns * 2;
constexpr uint32_t every_row = (uint32_t{1} << screen_rows) - 1;
uint32_t mono_written = every_row;
uint32_t color_written = every_row;

void note_written(uint32_t& written, uint32_t offset, uint32_t length) {
  if (offset >= page_bytes || length == 0) return;
  const uint32_t first = offset / row_bytes;
  const uint32_t last = (std::min(offset + length, page_bytes) - 1) / row_bytes;
  written |= (uint32_t{2} << last) - (uint32_t{1} << first);  // rows first to last
}

// The memory behind a segment and the rows written of its page, or none.
// Only offsets from the start of a video segment are mapped; a segment
// inside one (B800h + n) is not.
struct Memory {
  uint8_t* bytes;
  uint32_t size;
  uint32_t* written;
};
Memory memory_of(uint16_t seg) {
  switch (seg) {
    case segment::mono:
      return {mono_memory.data(), mono_memory.size(), &mono_written};
    case segment::color:
      return {color_memory.data(), color_memory.size(), &color_written};
    default:
      return {nullptr, 0, nullptr};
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
  const Memory memory = memory_of(seg);
  if (memory.bytes == nullptr || offset >= memory.size) return 0xFF;
  return memory.bytes[offset];
}

void poke(uint16_t seg, uint16_t offset, uint8_t value) {
  const Memory memory = memory_of(seg);
  if (memory.bytes == nullptr || offset >= memory.size) return;
  memory.bytes[offset] = value;
  note_written(*memory.written, offset, 1);
}

uint8_t* memory_run(uint16_t seg, uint16_t offset, uint32_t length) {
  const Memory memory = memory_of(seg);
  if (memory.bytes == nullptr || length > memory.size || offset > memory.size - length)
    return nullptr;
  note_written(*memory.written, offset, length);
  return memory.bytes + offset;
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
  return memory_of(screen_segment()).bytes;  // both memories hold a whole page
}

uint32_t screen_take_written_rows() {
  uint32_t& written = screen_segment() == segment::mono ? mono_written : color_written;
  const uint32_t rows = written;
  written = 0;
  return rows;
}

namespace detail {
void reset_video_memory() {
  blank(mono_memory);
  blank(color_memory);
  mono_written = color_written = every_row;
}
}  // namespace detail

}  // namespace pc
