// The checking allocator: guards, the table of tracked blocks, the checks
// that end the program on misuse, and the heap log with its dumps.
#include "heapcheck/vmalloc.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int16_t vdebug = 0;
VBlock vblocks[vmax_blocks];
int16_t vcount = 0;

namespace {

// 1 until the first line of the run is logged, which starts a new log.
int16_t vfresh = 1;

constexpr const char* log_name = "vmalloc";

// Bytes in front of a block that the allocator obtains but does not count:
// a byte dump starts there, and it must read memory the allocator owns.
constexpr std::size_t hidden_bytes = 2;
// Bytes obtained for a block of s caller bytes: hidden bytes and guards.
constexpr std::size_t overhead = hidden_bytes + 4;

// A log line of any length, so that long file names widen it rather than
// being cut; the line is only ever written out as plain text.
__attribute__((format(printf, 1, 2))) std::string format_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length));
    std::vsnprintf(text.data(), text.size() + 1, format, args);
  }
  va_end(args);
  return text;
}

void* address(const unsigned char* byte) {
  return const_cast<unsigned char*>(byte);
}

// The address a caller's pointer would have as a block, for a pointer that
// need not point into any block, so no pointer arithmetic is done on it.
void* block_address_of(const void* ptr) {
  return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(ptr) - 2);
}

// The first entry among the counted ones that holds the block of the caller's
// pointer, or vcount when none does.
int16_t find_entry(const void* ptr) {
  int16_t i = 0;
  while (i < vcount && (vblocks[i].addr == nullptr || vblocks[i].addr + 2 != ptr)) ++i;
  return i;
}

void set_trailing_guard(unsigned char* block, std::size_t size, unsigned char value) {
  block[size + 2] = value;
  block[size + 3] = value;
}

[[noreturn]] void fail(const std::string& error) {
  std::fputs(error.c_str(), stderr);
  vlog(error.c_str());
  std::exit(1);
}

void dump_heap(const char* title, bool bytes) {
  if (vdebug == 0) return;
  vlog(format_line("======== Dump of malloc heap (%s) ========\n", title).c_str());
  for (int16_t i = 0; i < vcount; ++i) {
    const VBlock& entry = vblocks[i];
    if (entry.addr == nullptr) continue;
    vlog(format_line("===== Malloc buffer addr:%p\n", address(entry.addr)).c_str());
    vlog(format_line("===== Malloc buffer size:%ld\n", static_cast<long>(entry.size) + 4).c_str());
    if (bytes) vdumpblock(i);
  }
}

}  // namespace

void vlog(const char* line) {
  if (vfresh == 1) {
    std::remove(log_name);  // a missing log is no error
    vfresh = 0;
  }
  // Opened and closed for every line, so that the log is complete on disk
  // whenever the program ends, however it ends.
  std::FILE* log = std::fopen(log_name, "a");
  if (log != nullptr) {
    std::fputs(line, log);
    std::fclose(log);
    return;
  }
  std::fputs(line, stderr);
  const std::string with_message = std::string(line) + "Error: Open of vmalloc file failed\n";
  std::fputs(with_message.c_str(), stderr);
  std::exit(1);
}

void vcheck(const char* name, const char* file, int16_t line) {
  if (vdebug == 0) return;
  for (int16_t i = 0; i < vcount; ++i) {
    const VBlock& entry = vblocks[i];
    if (entry.addr == nullptr) continue;
    for (std::size_t k = 0; k < 2; ++k) {
      if (entry.addr[k] == vguard && entry.addr[entry.size + 2 + k] == vguard) continue;
      const std::string error = format_line(
          "ERROR: FILE=%-21s:LINE=%5d:X=%3d Malloc Area Corrupted (%s)\n", file, line, i, name);
      vlog(error.c_str());
      std::fputs(error.c_str(), stderr);
      vdumpblock(i);
      std::exit(1);
    }
  }
}

void vdumpblock(int16_t index) {
  if (vdebug == 0) return;
  if (index < 0 || index >= vmax_blocks || vblocks[index].addr == nullptr) return;
  const VBlock& entry = vblocks[index];
  const unsigned char* first = entry.addr - hidden_bytes;
  const std::size_t length = entry.size + overhead;
  for (std::size_t k = 0; k < length; ++k) {
    const unsigned char* byte = first + k;
    std::string text = format_line("%p : %02x : ", address(byte), static_cast<unsigned>(*byte));
    // A zero byte shows no character; it must not end the line early.
    if (*byte != 0) text += static_cast<char>(*byte);
    if (byte == entry.addr) text += "<= leading known pattern";
    if (byte == entry.addr + 2) text += "<= address of malloc buffer";
    if (byte == entry.addr + entry.size + 2) text += "<= trailing known pattern";
    text += '\n';
    vlog(text.c_str());
  }
}

void* vmalloc(const char* file, int16_t line, std::size_t size) {
  if (vdebug == 1) vcheck("vmalloc", file, line);
  // A size beyond the 16-bit count is refused as exhausted memory would be.
  if (size > vmax_size) return nullptr;
  auto* obtained = static_cast<unsigned char*>(std::calloc(size + overhead, 1));
  if (obtained == nullptr) return nullptr;
  unsigned char* block = obtained + hidden_bytes;
  if (vdebug == 1) {
    int16_t i = 0;
    while (i < vmax_blocks && vblocks[i].addr != nullptr) ++i;
    vlog(format_line("vmalloc  addr=%p:size=%5ld:FILE=%-21s:LINE=%5d:X=%3d\n", address(block),
                     static_cast<long>(size), file, line, i)
             .c_str());
    if (i == vmax_blocks) {
      fail(format_line("ERROR: too many mallocs:FILE=%s:LINE=%d:X=%d\n", file, line, vmax_blocks));
    }
    vblocks[i] = {block, static_cast<uint16_t>(size)};
    if (i == vcount) ++vcount;
    block[0] = vguard;
    block[1] = vguard;
    set_trailing_guard(block, size, vguard);
  }
  return block + 2;
}

void* vcalloc(const char* file, int16_t line, std::size_t count, std::size_t size) {
  return vmalloc(file, line, (count * size) & 0xFFFF);
}

void vfree(const char* file, int16_t line, void* ptr) {
  if (vdebug != 1) {
    // The standard free's answer to null, rather than an address in front of it.
    if (ptr != nullptr) std::free(static_cast<unsigned char*>(ptr) - 2 - hidden_bytes);
    return;
  }
  vcheck("vfree", file, line);
  const int16_t i = find_entry(ptr);
  if (i == vcount) {
    fail(format_line("ERROR: location to free is not in list:FILE=%s:LINE=%d:X=%d:ADDR=%p\n", file,
                     line, vcount, block_address_of(ptr)));
  }
  VBlock& entry = vblocks[i];
  vlog(format_line("vfree    addr=%p:size=%5ld:FILE=%-21s:LINE=%5d:X=%3d\n", address(entry.addr),
                   static_cast<long>(entry.size), file, line, i)
           .c_str());
  std::free(entry.addr - hidden_bytes);
  entry = {};
  // Only the last entry leaves the counted part; free entries below it stay.
  if (i == vcount - 1) --vcount;
}

void* vrealloc(const char* file, int16_t line, void* ptr, std::size_t size) {
  if (vdebug != 1) {
    // The standard realloc's answer to null: a new block.
    if (ptr == nullptr) return vmalloc(file, line, size);
    if (size > vmax_size) return nullptr;
    unsigned char* obtained = static_cast<unsigned char*>(ptr) - 2 - hidden_bytes;
    auto* moved = static_cast<unsigned char*>(std::realloc(obtained, size + overhead));
    return moved == nullptr ? nullptr : moved + hidden_bytes + 2;
  }
  vcheck("vrealloc", file, line);
  const int16_t i = find_entry(ptr);
  if (i == vcount) {
    fail(format_line("ERROR: location to realloc is not in list:FILE=%s:LINE=%d\n", file, line));
  }
  // A size the block layout cannot hold is refused as exhausted memory is:
  // nothing logged, nothing changed.
  if (size > vmax_size) return nullptr;
  VBlock& entry = vblocks[i];
  unsigned char* old_block = entry.addr;
  const std::size_t old_size = entry.size;
  vlog(format_line("vrealloc addr=%p:size=%5ld:FILE=%-21s:LINE=%5d:X=%3d\n", address(old_block),
                   static_cast<long>(size), file, line, i)
           .c_str());
  // The old trailing guard becomes caller's bytes when the block grows.
  set_trailing_guard(old_block, old_size, 0);
  auto* moved =
      static_cast<unsigned char*>(std::realloc(old_block - hidden_bytes, size + overhead));
  if (moved == nullptr) {
    // As the standard realloc leaves a block it cannot resize: untouched.
    set_trailing_guard(old_block, old_size, vguard);
    return nullptr;
  }
  unsigned char* block = moved + hidden_bytes;
  // Bytes added behind the old end are zeroed, so that a dump never reads
  // bytes that were never written.
  if (size > old_size) std::memset(block + old_size + 4, 0, size - old_size);
  entry = {block, static_cast<uint16_t>(size)};
  set_trailing_guard(block, size, vguard);
  return block + 2;
}

void vdump(const char* title) {
  dump_heap(title, true);
}

void vsummary(const char* title) {
  dump_heap(title, false);
}
