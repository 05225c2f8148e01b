// The checking allocator: allocation entries that frame every block with
// guard bytes, track up to 850 blocks and log every call to the file "vmalloc".
#pragma once

#include <cstddef>
#include <cstdint>

// A block of s caller bytes is laid out as: two hidden bytes of 0 (so that a
// byte dump may start two bytes in front of the block without leaving memory
// the allocator owns), then the block itself: two leading guard bytes, the s
// caller bytes, two trailing guard bytes. A block is known by the address of
// its first leading guard byte; the caller's pointer is that address plus 2.
inline constexpr unsigned char vguard = 170;
inline constexpr int16_t vmax_blocks = 850;
// The size and the four guard bytes must fit in an unsigned 16-bit count.
inline constexpr std::size_t vmax_size = 65531;

struct VBlock {
  unsigned char* addr = nullptr;  // first leading guard byte; null when the entry is free
  uint16_t size = 0;              // the caller's bytes, guards not counted
};

// 1: the entries check, track and log; any non-zero value turns the dumps on.
// The program itself never sets it: the setup flow does not allocate through
// this module, so it is left for a developer to set from a test or a debugger.
extern int16_t vdebug;
extern VBlock vblocks[vmax_blocks];
// Entries 0 to vcount - 1 are searched and checked; every later entry is free.
extern int16_t vcount;

// s zero bytes, or null when the memory is exhausted or s is above vmax_size.
void* vmalloc(const char* file, int16_t line, std::size_t size);
// vmalloc of count * size, the product cut to 16 bits as the 16-bit
// allocator that this one stands in for did.
void* vcalloc(const char* file, int16_t line, std::size_t count, std::size_t size);
void vfree(const char* file, int16_t line, void* ptr);
// The block resized to size bytes, its first bytes kept; null when it cannot
// be resized, and then the old block stands as it was.
void* vrealloc(const char* file, int16_t line, void* ptr, std::size_t size);

// Log every tracked block with a byte dump, or only its address and size.
void vdump(const char* title);
void vsummary(const char* title);

// Ends the program with exit code 1 when a guard byte of a tracked block is
// damaged; name is the entry that was called.
void vcheck(const char* name, const char* file, int16_t line);
// Logs the block of entry index byte by byte.
void vdumpblock(int16_t index);
// Appends one line to the log; the first line of a run starts a new log.
void vlog(const char* line);

// The entries as a caller uses them, with its own file name and line number.
#define VMALLOC(size) vmalloc(__FILE__, __LINE__, (size))
#define VCALLOC(count, size) vcalloc(__FILE__, __LINE__, (count), (size))
#define VFREE(ptr) vfree(__FILE__, __LINE__, (ptr))
#define VREALLOC(ptr, size) vrealloc(__FILE__, __LINE__, (ptr), (size))
