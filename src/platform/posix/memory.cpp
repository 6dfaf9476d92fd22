// memory.cpp - global memory blocks for POSIX: a thread-safe table of 32-bit
// handles with the GlobalAlloc semantics the library relies on.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/platform.h"

namespace molva::platform {
namespace {

// Bytes that the caller did not ask to be zeroed get this value, so that
// code relying on zero-filled memory it did not ask for shows up in tests.
constexpr unsigned char kGarbage = 0xCD;

struct Block {
  unsigned char* bytes = nullptr;  // at least one byte
  uint32_t size = 0;
  uint32_t locks = 0;
  size_t mapped = 0;  // a block of MemAllocSparse: the length of its own mapping (else 0, from the heap)
};

// An anonymous mapping of at least one byte: zero pages the system
// provides when they are first touched. Null when there is none.
unsigned char* MapZeroPages(size_t bytes) {
  void* p =
      ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
}

void Release(const Block& b) {
  if (b.mapped != 0) {
    ::munmap(b.bytes, b.mapped);
  } else {
    std::free(b.bytes);
  }
}

struct Table {
  std::mutex mutex;
  std::unordered_map<uint32_t, Block> blocks;
  uint32_t next = 1;

  // Caller holds the mutex. Handles count up and skip 0 and live handles,
  // so a handle is never reused while it is live and not soon after a free.
  uint32_t NewHandle() {
    for (;;) {
      uint32_t h = next++;
      if (h != 0 && blocks.find(h) == blocks.end()) return h;
    }
  }
};

Table& TheTable() {
  static Table* table = new Table;  // never destroyed: callers may free late
  return *table;
}

// Large blocks (whole files, decoded pictures, rasters) are filled once from
// end to end; with the system's small pages that costs one page fault per
// 4 KB, which took a third of a 3264 x 2448 decode. Where the system offers
// large pages on request (Linux's transparent huge pages in "madvise"
// mode), such a block asks for them. Only a hint: the system may decline.
void AskForLargePages(void* bytes, size_t size) {
#if defined(MADV_HUGEPAGE)
  constexpr size_t kLarge = size_t{4} << 20;
  if (size < kLarge) return;
  static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = (reinterpret_cast<uintptr_t>(bytes) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes) + size) & ~(page - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)bytes;
  (void)size;
#endif
}

// A new handle for the block; 0 (the block released) when the table
// cannot take it: a failed allocation like any other, never an exception
// into the C caller.
MemBlock Enter(const Block& block) {
  try {
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    uint32_t h = t.NewHandle();
    t.blocks.emplace(h, block);
    return h;
  } catch (...) {
    Release(block);
    return 0;
  }
}

}  // namespace

MemBlock MemAlloc(uint32_t flags, uint32_t size) {
  if (inject::ShouldFail(inject::Point::kAlloc)) return 0;
  const size_t bytes_wanted = size == 0 ? 1 : size;
  // calloc knows when fresh memory from the system is zero already (large
  // blocks), which spares a pass over a whole loaded file.
  auto* bytes = static_cast<unsigned char*>((flags & kMemZeroInit) ? std::calloc(bytes_wanted, 1)
                                                                   : std::malloc(bytes_wanted));
  if (bytes == nullptr) return 0;
  AskForLargePages(bytes, bytes_wanted);
  if ((flags & kMemZeroInit) == 0) std::memset(bytes, kGarbage, bytes_wanted);
  return Enter(Block{bytes, size, 0, 0});
}

MemBlock MemAllocSparse(uint32_t size) {
  if (inject::ShouldFail(inject::Point::kAlloc)) return 0;
  const size_t bytes_wanted = size == 0 ? 1 : size;
  unsigned char* bytes = MapZeroPages(bytes_wanted);
  if (bytes == nullptr) return 0;
  return Enter(Block{bytes, size, 0, bytes_wanted});
}

void* MemLock(MemBlock block) {
  if (inject::ShouldFail(inject::Point::kLock)) return nullptr;
  Table& t = TheTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.blocks.find(block);
  // A block of size 0 has no bytes to lock, as a discarded Win32 block.
  if (it == t.blocks.end() || it->second.size == 0) return nullptr;
  ++it->second.locks;
  return it->second.bytes;
}

bool MemUnlock(MemBlock block) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.blocks.find(block);
  if (it == t.blocks.end() || it->second.locks == 0) return false;
  return --it->second.locks != 0;
}

uint32_t MemSize(MemBlock block) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.blocks.find(block);
  return it == t.blocks.end() ? 0 : it->second.size;
}

MemBlock MemReAlloc(MemBlock block, uint32_t size, uint32_t flags) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.blocks.find(block);
  if (it == t.blocks.end()) return 0;
  Block& b = it->second;
  if (size <= b.size) {  // shrinking never moves the bytes
    b.size = size;
    return block;
  }
  if (b.locks != 0) return 0;  // a locked block cannot move
  if (inject::ShouldFail(inject::Point::kAlloc)) return 0;
  if (b.mapped != 0) {
    // A sparse block grows into the heap: its bytes are copied (a grown
    // block is written whole anyway).
    auto* bytes = static_cast<unsigned char*>(std::malloc(size));
    if (bytes == nullptr) return 0;
    std::memcpy(bytes, b.bytes, b.size);
    ::munmap(b.bytes, b.mapped);
    b.bytes = bytes;
    b.mapped = 0;
  } else {
    auto* bytes = static_cast<unsigned char*>(std::realloc(b.bytes, size));
    if (bytes == nullptr) return 0;
    b.bytes = bytes;
  }
  std::memset(b.bytes + b.size, (flags & kMemZeroInit) ? 0 : kGarbage, size - b.size);
  b.size = size;
  return block;
}

MemBlock MemFree(MemBlock block) {
  Table& t = TheTable();
  Block freed;
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.blocks.find(block);
    if (it == t.blocks.end()) return block;
    freed = it->second;  // a locked block is freed too, as GlobalFree does
    t.blocks.erase(it);
  }
  // Outside the table's lock: a free or an unmapping of megabytes keeps no
  // other thread from its blocks.
  Release(freed);
  return 0;
}

uint32_t MemLiveBlocks() {
  Table& t = TheTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  return static_cast<uint32_t>(t.blocks.size());
}

}  // namespace molva::platform
