// memory.cpp - global memory blocks on Windows: the GlobalAlloc family
// itself, with the failure-injection points of the platform layer.
#include <atomic>

#include "platform/win32/win32.h"

namespace molva::platform {
namespace {

using win32::FromGlobal;
using win32::ToGlobal;

// Blocks made by MemAlloc and not yet freed by MemFree (for leak checks in
// tests; wraps harmlessly when a caller's own block is freed here).
std::atomic<uint32_t> g_live_blocks{0};

}  // namespace

MemBlock MemAlloc(uint32_t flags, uint32_t size) {
  if (inject::ShouldFail(inject::Point::kAlloc)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  MemBlock block = FromGlobal(GlobalAlloc(flags, size));
  if (block != 0) g_live_blocks.fetch_add(1);
  return block;
}

MemBlock MemAllocSparse(uint32_t size) { return MemAlloc(kMemDefault, size); }

void* MemLock(MemBlock block) {
  if (inject::ShouldFail(inject::Point::kLock)) {
    SetLastError(ERROR_NOT_LOCKED);
    return nullptr;
  }
  return GlobalLock(ToGlobal(block));
}

bool MemUnlock(MemBlock block) { return GlobalUnlock(ToGlobal(block)) != FALSE; }

uint32_t MemSize(MemBlock block) { return static_cast<uint32_t>(GlobalSize(ToGlobal(block))); }

MemBlock MemReAlloc(MemBlock block, uint32_t size, uint32_t flags) {
  // As on POSIX, only a request that grows the block can run out of memory.
  if (size > MemSize(block) && inject::ShouldFail(inject::Point::kAlloc)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  return FromGlobal(GlobalReAlloc(ToGlobal(block), size, flags));
}

MemBlock MemFree(MemBlock block) {
  MemBlock result = FromGlobal(GlobalFree(ToGlobal(block)));
  if (block != 0 && result == 0) g_live_blocks.fetch_sub(1);
  return result;
}

uint32_t MemLiveBlocks() { return g_live_blocks.load(); }

}  // namespace molva::platform
